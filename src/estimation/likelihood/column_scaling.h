#pragma once
// Regressors fitted in units where each column's largest absolute value is 1, so that Newton's
// start and its steps do not hang on the units a regressor is recorded in (a salary in dollars
// beside a count of years). The estimates found on the scaled columns are turned back: with
// x̃_j = x_j / s_j, b_j = b̃_j / s_j, the Hessian in b is D H̃ D and the covariance D⁻¹ Ṽ D⁻¹,
// D = diag(s). The log likelihood is the same.

#include <Eigen/Dense>

namespace quobel::estimation {

class ColumnScaling {
  public:
    explicit ColumnScaling(const Eigen::MatrixXd& x);

    const Eigen::MatrixXd& scaled() const { return scaled_; }

    // For parameters made of `repeats` blocks of one coefficient per column (an equation
    // each), followed by parameters with no column of their own (cut points, ln alpha), which
    // are left as they are.
    Eigen::VectorXd estimates(const Eigen::VectorXd& scaled_estimates, int repeats = 1) const;
    // The other way: estimates in the data's units as the scaled columns take them (a start).
    Eigen::VectorXd scaled_estimates(const Eigen::VectorXd& estimates, int repeats = 1) const;
    Eigen::MatrixXd hessian(const Eigen::MatrixXd& scaled_hessian, int repeats = 1) const;
    Eigen::MatrixXd covariance(const Eigen::MatrixXd& scaled_covariance, int repeats = 1) const;

  private:
    // 1 / s_j for the coefficients, 1 for the parameters without a column.
    Eigen::VectorXd factors(Eigen::Index size, int repeats) const;
    Eigen::MatrixXd scaled_;
    Eigen::VectorXd scale_;
};

}  // namespace quobel::estimation
