#pragma once
// Exact weighted least squares for regress and svy: regress: Householder QR of the weighted,
// column-scaled design, with the rank decided column by column in model order (a column whose
// part outside the span of the columns kept before it is below a relative 1e-10 of its length
// about its mean, or 1e-12 of its whole length, is dropped as collinear; the mean is taken
// when the first column is a constant), then iterative refinement of coefficients and residuals
// together on the augmented system, reusing the factorisation, with residuals summed in extended
// precision.

#include <Eigen/Dense>
#include <functional>
#include <vector>

namespace quobel::estimation {

struct LeastSquaresFit {
    std::vector<Eigen::Index> kept;  // the columns of X kept, in order
    std::vector<Eigen::Index> dropped;
    Eigen::VectorXd b;             // one per kept column
    Eigen::VectorXd residuals;     // y - X b, unweighted, one per row
    Eigen::MatrixXd xtwx_inverse;  // (X'WX)^-1 over the kept columns
};

// The design as the fit reads it: rows x cols, any block of rows filled on demand into the first
// rows of `out` (which has every column). The fit keeps one weighted, scaled copy of the design,
// which becomes its Householder factors, and reads the design again by blocks where it needs
// the original values (the refinement and the residuals), so it holds no second n x k copy.
struct DesignRows {
    Eigen::Index rows = 0;
    Eigen::Index cols = 0;
    std::function<void(Eigen::Index first, Eigen::Index count, Eigen::Ref<Eigen::MatrixXd> out)>
        fill;
};

// Weights empty: every row weighs 1. Weights must be positive.
LeastSquaresFit weighted_least_squares(const DesignRows& x,
                                       const Eigen::Ref<const Eigen::VectorXd>& y,
                                       const Eigen::VectorXd& weights = {});
LeastSquaresFit weighted_least_squares(const Eigen::MatrixXd& x, const Eigen::VectorXd& y,
                                       const Eigen::VectorXd& weights = {});

}  // namespace quobel::estimation
