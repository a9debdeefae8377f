#pragma once
// The Hessian of the ordered models: k coefficients followed by m cut points, where each row of
// data touches at most two neighbouring cut points. Its cut-point block is tridiagonal, so the
// Newton step is solved through that block (the Schur complement of the coefficients), in time
// and memory linear in the number of cut points.

#include <Eigen/Dense>
#include <optional>

namespace quobel::estimation {

struct BandedHessian {
    Eigen::MatrixXd dense;     // k x k: coefficient by coefficient
    Eigen::MatrixXd border;    // k x m: coefficient by cut point
    Eigen::VectorXd diagonal;  // m: cut point by itself
    Eigen::VectorXd off;       // m - 1: cut point j by cut point j + 1

    void set_zero(Eigen::Index k, Eigen::Index m);
    bool all_finite() const;
    // The largest diagonal entry in absolute value (the scale of a ridge).
    double largest_diagonal() const;
};

// The whole matrix, for small models and checks.
Eigen::MatrixXd to_dense(const BandedHessian& hessian);

// d with (-H + ridge·I) d = g, or nothing when -H + ridge·I is not positive definite.
std::optional<Eigen::VectorXd> newton_solve(const BandedHessian& hessian,
                                            const Eigen::VectorXd& gradient, double ridge = 0);

// The covariance of the coefficients alone: the k x k block of (-H)⁻¹, the inverse of the Schur
// complement. Nothing when -H is not positive definite.
std::optional<Eigen::MatrixXd> coefficient_covariance(const BandedHessian& hessian);

}  // namespace quobel::estimation
