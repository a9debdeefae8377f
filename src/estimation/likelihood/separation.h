#pragma once
// Coefficients the data push to infinity. When some rows are predicted perfectly (a level that
// only ever shows one outcome, or a regressor that splits the outcomes), the likelihood keeps
// rising as a coefficient grows, and a fit stops only where its score underflows: the estimate
// and its standard error are then numbers of no meaning (odds ratios of 1e15 with errors of
// 1e23). Such a coefficient moves the linear predictor across its column's range by more than
// the model's probabilities can show, and so does its standard error.

#include <Eigen/Dense>
#include <optional>
#include <vector>

namespace quobel::estimation {

// The range (largest less smallest value) of each column: 0 for a constant column, whose
// coefficient is never judged.
std::vector<double> column_spreads(const Eigen::MatrixXd& x);

// How far the linear predictor may move across a column's range before the probabilities it
// gives are 0 or 1 within double precision: e^20 on the odds scale of the logistic models
// and of the Cox model, 12 units of the probit index.
inline constexpr double kLogisticBound = 20;
inline constexpr double kProbitBound = 12;

// The position of the coefficient that has run off furthest: |b_j|·spread_j and se_j·spread_j
// both beyond `bound`, with se from the inverse of `information` (every se infinite when it is
// not positive definite). Nothing when every coefficient is finite.
std::optional<Eigen::Index> infinite_coefficient(const Eigen::VectorXd& b,
                                                 const Eigen::MatrixXd& information,
                                                 const std::vector<double>& spreads, double bound);

}  // namespace quobel::estimation
