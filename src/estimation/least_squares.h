#pragma once
// Exact weighted least squares for regress and svy: regress: Householder QR of the weighted,
// column-scaled design, with the rank decided column by column in model order (a column whose
// part outside the span of the columns kept before it is below a relative 1e-10 of its length
// about its mean, or 1e-12 of its whole length, is dropped as collinear; the mean is taken
// when the first column is a constant), then iterative refinement of coefficients and residuals together on
// the augmented system, reusing the factorisation, with residuals summed in extended precision.

#include <Eigen/Dense>
#include <vector>

namespace quobel::estimation {

struct LeastSquaresFit {
    std::vector<Eigen::Index> kept;  // the columns of X kept, in order
    std::vector<Eigen::Index> dropped;
    Eigen::VectorXd b;             // one per kept column
    Eigen::VectorXd residuals;     // y - X b, unweighted, one per row
    Eigen::MatrixXd xtwx_inverse;  // (X'WX)^-1 over the kept columns
};

// Weights empty: every row weighs 1. Weights must be positive.
LeastSquaresFit weighted_least_squares(const Eigen::MatrixXd& x, const Eigen::VectorXd& y,
                                       const Eigen::VectorXd& weights = {});

}  // namespace quobel::estimation
