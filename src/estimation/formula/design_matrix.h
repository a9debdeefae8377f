#pragma once
// The design matrix of a model, built from the parsed terms of factor-variable notation (never
// from formula text, so a column named "a+b" is one variable). Columns, their order, coding and
// names follow the formula library the models are checked against:
// - an "Intercept" column first; i. variables, text columns and true/false columns are
//   categorical, other numeric columns numeric; a numeric variable repeated in an interaction
//   multiplies (c.x#c.x is x squared, named "x:x");
// - terms are grouped by their numeric factors (the group without any first, the others in the
//   order met), and within a group ordered by their number of factors;
// - a categorical factor is coded by treatment contrasts against its lowest level
//   ("C(sex)[T.2]") or, where an interaction needs it to avoid redundancy, in full rank
//   ("C(sex)[1]"); levels are the distinct values sorted (false before true);
// - within an interaction the first factor varies fastest; parts are joined with ":".

#include <Eigen/Dense>
#include <string>
#include <vector>

#include "frame/frame.h"

namespace quobel::estimation {

struct DesignMatrix {
    std::vector<std::string> names;
    Eigen::MatrixXd matrix;  // one row per row used, one column per name
    std::vector<std::string> repeated;  // term words that add nothing the model does not hold
};

// Over every row of the frame, or over the rows given (positions in the frame). The variables
// must be columns of the frame with no missing value in the rows used (callers check and drop
// rows first). StataError for terms check_factor_terms refuses, a variable whose kind a model
// cannot use or c. on a text variable, and a design too large for the machine's memory ("i.id
// has 20,000 levels: the design would need 160 GB"), checked before its columns are allocated.
DesignMatrix build_design(const Frame& frame, const std::vector<std::string>& terms);
DesignMatrix build_design(const Frame& frame, const std::vector<std::string>& terms,
                          const std::vector<size_t>& rows);

}  // namespace quobel::estimation
