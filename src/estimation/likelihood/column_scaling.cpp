/*
 * Brings each regressor column to a largest absolute value of 1 and carries results between the
 * two sets of units. The constructor fixes the divisors, and the later conversions read them
 * through one vector of factors.
 */
#include "estimation/likelihood/column_scaling.h"

#include <algorithm>
#include <cmath>

namespace quobel::estimation {

ColumnScaling::ColumnScaling(const Eigen::MatrixXd& x) : scaled_(x), scale_(x.cols()) {
    for (Eigen::Index j = 0; j < x.cols(); ++j) {
        const double largest = x.rows() ? x.col(j).cwiseAbs().maxCoeff() : 0.0;
        // An all-zero column, or one whose largest value is infinite, keeps the divisor 1. A
        // column holding 2 and -4 gets 4 and becomes 0.5 and -1.
        scale_[j] = largest > 0 && std::isfinite(largest) ? largest : 1.0;
        if (scale_[j] != 1.0) scaled_.col(j) /= scale_[j];
    }
}

Eigen::VectorXd ColumnScaling::factors(Eigen::Index size, int repeats) const {
    const Eigen::Index k = scale_.size();
    Eigen::VectorXd out = Eigen::VectorXd::Ones(size);
    // With two columns, two repeats and size 5, entries 0 to 3 take 1/s_0, 1/s_1, 1/s_0, 1/s_1 and
    // entry 4 stays 1.
    for (Eigen::Index v = 0; v < std::min(size, k * repeats); ++v) out[v] = 1.0 / scale_[v % k];
    return out;
}

Eigen::VectorXd ColumnScaling::estimates(const Eigen::VectorXd& scaled_estimates,
                                         int repeats) const {
    return scaled_estimates.cwiseProduct(factors(scaled_estimates.size(), repeats));
}

Eigen::VectorXd ColumnScaling::scaled_estimates(const Eigen::VectorXd& estimates,
                                                int repeats) const {
    return estimates.cwiseQuotient(factors(estimates.size(), repeats));
}

Eigen::MatrixXd ColumnScaling::hessian(const Eigen::MatrixXd& scaled_hessian, int repeats) const {
    const Eigen::VectorXd s = factors(scaled_hessian.rows(), repeats).cwiseInverse();
    return s.asDiagonal() * scaled_hessian * s.asDiagonal();
}

Eigen::MatrixXd ColumnScaling::covariance(const Eigen::MatrixXd& scaled_covariance,
                                          int repeats) const {
    const Eigen::VectorXd f = factors(scaled_covariance.rows(), repeats);
    return f.asDiagonal() * scaled_covariance * f.asDiagonal();
}

}  // namespace quobel::estimation
