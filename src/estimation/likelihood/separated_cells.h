#pragma once
// The level or cell that a separated design owes its fault to. A level of a categorical
// regressor, or a cell of an interaction of categorical regressors, whose rows lack an outcome
// (a 0/1 outcome that is all 0 or all 1 there, a Cox cell without a failure) pushes its
// coefficient to infinity whenever the design can single the cell out, that is whenever the
// cell's indicator lies in the span of the design's columns.

#include <Eigen/Dense>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "estimation/formula/design_matrix.h"
#include "frame/frame.h"

namespace quobel::estimation {

// Says whether the outcomes of the rows given (positions among the rows used) leave the cell
// on one side.
using OneSided = std::function<bool(const std::vector<Eigen::Index>& rows)>;

// The first such level or cell: single variables first, then pairs and so on, each in the
// order the terms name them, levels in ascending order with the first variable's level varying
// fastest, as in the design's columns. Its name as the design builder would write its column
// ("C(g)[T.3]", "C(a)[T.4]:C(b)[T.1]", "sex[T.male]"), for clean_coefficient_name. `x` is the
// design over the rows used; `add_constant` puts a constant beside it (a Cox design has none of its
// own).
std::optional<std::string> separated_cell(const Frame& frame, const std::vector<std::string>& terms,
                                          RowList rows, const Eigen::MatrixXd& x, bool add_constant,
                                          const OneSided& one_sided);

}  // namespace quobel::estimation
