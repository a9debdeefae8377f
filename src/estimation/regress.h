#pragma once
// regress: ordinary or weighted least squares with the default or the HC1 covariance, and the
// pieces svy: regress shares with it (the model rows, the display order, the notes).

#include <string>
#include <vector>

#include "estimation/formula/design_matrix.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::estimation {

std::string do_regress(Session& session, const Command& command);

// The dependent variable and the columns the terms name, each once, in order of appearance.
std::vector<std::string> model_variables(const std::string& dependent,
                                         const std::vector<std::string>& terms);

// StataError "variable X not found" for the first name that is not a column, and
// "X is not numeric" when the dependent variable holds text.
void check_model_columns(const Frame& df, const std::vector<std::string>& needed);

// The formula of the notes as a Python string literal in double quotes.
std::string formula_literal(const std::string& dependent, const std::vector<std::string>& terms);

// The displayed names of the coefficients ("Intercept" becomes "_cons") and the order they are
// shown in: every other term in model order, then the constant.
struct DisplayOrder {
    std::vector<std::string> names;  // per coefficient, in model order
    std::vector<size_t> order;       // positions into names
};
DisplayOrder display_order(const std::vector<std::string>& raw, const Session& session);

}  // namespace quobel::estimation
