/*
 * Solves, inverts and ranks dense matrices by two routes. The square solves and the inverse share
 * one checked LU factorisation, which throws before any result is computed from a singular matrix.
 * The least-squares solution and the pseudo-inverse share one thin SVD with its small singular
 * values dropped, so they also take non-square and rank-deficient input. The rank needs singular
 * values alone and finds them without that shared step. No state is kept between calls.
 */
#include "estimation/linear_algebra.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace quobel::estimation {

namespace {

Eigen::PartialPivLU<Eigen::MatrixXd> factorise(const Eigen::MatrixXd& a) {
    if (a.rows() != a.cols()) throw std::invalid_argument("a solve needs a square matrix");
    Eigen::PartialPivLU<Eigen::MatrixXd> lu(a);
    // Eigen goes on past a zero pivot without saying so; the diagonal of U shows it.
    const auto diagonal = lu.matrixLU().diagonal();
    // A NaN or infinite pivot is refused with the same error as a zero one; a tiny but nonzero
    // pivot passes.
    for (Eigen::Index i = 0; i < diagonal.size(); ++i)
        if (diagonal(i) == 0.0 || !std::isfinite(diagonal(i))) throw SingularMatrix();
    return lu;
}

double cut_off(double rcond, const Eigen::MatrixXd& a) {
    if (rcond >= 0) return rcond;
    return std::numeric_limits<double>::epsilon() *
           static_cast<double>(std::max(a.rows(), a.cols()));
}

// U·diag(1/s)·Vᵀ parts of the SVD, with the small singular values dropped.
struct Svd {
    Eigen::MatrixXd u;
    Eigen::VectorXd s;
    Eigen::MatrixXd v;
    Eigen::VectorXd s_inverse;
    Eigen::Index rank = 0;
};

Svd decompose(const Eigen::MatrixXd& a, double cut) {
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    Svd out{svd.matrixU(), svd.singularValues(), svd.matrixV(), {}, 0};
    out.s_inverse = Eigen::VectorXd::Zero(out.s.size());
    const double largest = out.s.size() ? out.s.maxCoeff() : 0.0;
    for (Eigen::Index i = 0; i < out.s.size(); ++i) {
        // The comparison is strict, so a matrix of zeros keeps no value and gets rank 0, with no
        // division by zero.
        if (out.s(i) > cut * largest) {
            out.s_inverse(i) = 1.0 / out.s(i);
            ++out.rank;
        }
    }
    return out;
}

}  // namespace

Eigen::VectorXd solve(const Eigen::MatrixXd& a, const Eigen::VectorXd& b) {
    return factorise(a).solve(b);
}

Eigen::MatrixXd solve(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
    return factorise(a).solve(b);
}

Eigen::MatrixXd inverse(const Eigen::MatrixXd& a) {
    return factorise(a).inverse();
}

LeastSquares lstsq(const Eigen::MatrixXd& a, const Eigen::VectorXd& b, double rcond) {
    if (b.size() != a.rows()) throw std::invalid_argument("lstsq: b does not match A's rows");
    const Svd svd = decompose(a, cut_off(rcond, a));
    LeastSquares out;
    // A dropped direction has 0 in s_inverse and adds nothing to x, which gives the minimum norm.
    out.x = svd.v * (svd.s_inverse.asDiagonal() * (svd.u.transpose() * b));
    out.rank = svd.rank;
    out.singular_values = svd.s;
    return out;
}

Eigen::MatrixXd pinv(const Eigen::MatrixXd& a, double rcond) {
    const Svd svd = decompose(a, rcond);
    return svd.v * svd.s_inverse.asDiagonal() * svd.u.transpose();
}

Eigen::Index matrix_rank(const Eigen::MatrixXd& a) {
    if (a.size() == 0) return 0;
    // A tall matrix has the singular values of the triangle of its QR factors, which are far
    // cheaper to find than those of the whole matrix.
    Eigen::VectorXd s;
    if (a.rows() > 2 * a.cols()) {
        const Eigen::HouseholderQR<Eigen::MatrixXd> qr(a);
        // Below its diagonal matrixQR holds the Householder vectors, so only the upper triangle is
        // R.
        const Eigen::MatrixXd r = qr.matrixQR().topRows(a.cols()).triangularView<Eigen::Upper>();
        s = Eigen::JacobiSVD<Eigen::MatrixXd>(r).singularValues();
    } else {
        s = Eigen::JacobiSVD<Eigen::MatrixXd>(a).singularValues();
    }
    // The dimensions are those of `a`, not of the triangle, so both paths apply the same cut.
    const double tolerance = s.maxCoeff() * static_cast<double>(std::max(a.rows(), a.cols())) *
                             std::numeric_limits<double>::epsilon();
    return (s.array() > tolerance).count();
}

}  // namespace quobel::estimation
