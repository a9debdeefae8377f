#pragma once
// Dense solves, inverses and SVD least squares with the numerical rules of the numeric library
// the statistics are checked against: an LU solve refuses only an exactly zero pivot, so a
// singular matrix is refused and an ill-conditioned one is solved.

#include <Eigen/Dense>

#include "core/errors.h"

namespace quobel::estimation {

// A solve or an inverse met a singular matrix. Reported like the numeric library's failure.
class SingularMatrix : public Error {
  public:
    SingularMatrix() : Error("Singular matrix") {}
    const char* type_name() const noexcept override { return "LinAlgError"; }
};

// A·x = b by LU with partial pivoting; SingularMatrix on an exactly zero pivot. A must be square.
Eigen::VectorXd solve(const Eigen::MatrixXd& a, const Eigen::VectorXd& b);
Eigen::MatrixXd solve(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b);
// A⁻¹ by the same LU; SingularMatrix on an exactly zero pivot.
Eigen::MatrixXd inverse(const Eigen::MatrixXd& a);

// The least-squares solution of minimum norm by SVD: singular values at or below
// rcond·(largest singular value) count as zero. A negative rcond means the numeric library's
// default, machine epsilon times the larger dimension of A.
struct LeastSquares {
    Eigen::VectorXd x;
    Eigen::Index rank = 0;
    Eigen::VectorXd singular_values;
};
LeastSquares lstsq(const Eigen::MatrixXd& a, const Eigen::VectorXd& b, double rcond = -1);

// The pseudo-inverse by SVD with the same cut-off rule (1e-15 as the regression fits use it).
Eigen::MatrixXd pinv(const Eigen::MatrixXd& a, double rcond = 1e-15);

// The rank: singular values above (largest)·max(rows, cols)·epsilon.
Eigen::Index matrix_rank(const Eigen::MatrixXd& a);

}  // namespace quobel::estimation
