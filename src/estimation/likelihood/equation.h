#pragma once
// The equation of a model command: the checks and the estimation sample that every likelihood
// model shares, and its design matrix with collinear columns dropped.

#include <Eigen/Dense>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::estimation {

struct Equation {
    Frame frame;  // the needed columns, the selected rows with no missing value among them
    std::string dependent;
    std::vector<std::string> regressors;  // the terms as typed
    std::string formula;  // for the notes: "dependent ~ right-hand side" as a Python literal
};

// StataError for a short varlist, a missing variable, a weight, or an empty sample; `what` is
// the command word the messages name.
Equation _prepare_equation(Session& session, const Command& command, std::string_view what);

// The design matrix with "Intercept" first. A column that is constant or a combination of
// earlier columns is dropped, the later one first; `notes` holds one line per dropped column,
// "note: <name> omitted because of collinearity".
struct EquationDesign {
    std::vector<std::string> names;   // as the design builder names them
    std::vector<std::string> labels;  // what each coefficient is shown as (DesignMatrix::labels)
    Eigen::MatrixXd matrix;
    std::vector<std::string> notes;
};
EquationDesign equation_design(const Session& session, const Equation& equation);

// The columns of x that add to the span of the columns before them, in model order: a column
// whose part outside that span is below a relative 1e-7 of its length is collinear. (regress
// judges on centred columns with a finer tolerance: its refined least squares keeps its digits
// where a likelihood's Newton steps in double precision would not.)
std::vector<Eigen::Index> independent_columns(const Eigen::MatrixXd& x);

// The collinearity notes as lines above a model's header ("" when there are none).
std::string note_lines(const std::vector<std::string>& notes);

// StataError y + " is predicted perfectly by the regressors; the estimates do not exist": every
// row's outcome is predicted with certainty.
[[noreturn]] void perfectly_predicted(const std::string& dependent);

// StataError "gear=5 predicts am perfectly; the coefficient is infinite" for the design column
// `raw` (the design builder's name) of a model of `dependent`.
[[noreturn]] void infinite_coefficient_error(const std::string& raw, const std::string& dependent,
                                             const Session& session);

// Refuses a design whose outcome groups the data separate (outcomes coded 0 to levels - 1, one
// per row of the design): perfectly_predicted when every row is predicted, else
// infinite_coefficient_error naming the level or cell without an outcome, or else the column
// that moves furthest along the direction in which the likelihood still rises. Returns when the
// outcome groups overlap.
void refuse_separated(const Session& session, const Equation& equation,
                      const EquationDesign& design, const std::vector<int>& outcome, int levels);

// StataError y + " is not numeric" for a text dependent variable.
void require_numeric_outcome(const Equation& equation);

// The dependent variable as numbers (bool as 0/1).
Eigen::VectorXd outcome_values(const Equation& equation);

}  // namespace quobel::estimation
