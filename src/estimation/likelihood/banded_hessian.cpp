#include "estimation/likelihood/banded_hessian.h"

#include <algorithm>
#include <cmath>

namespace quobel::estimation {

namespace {

// The LDLᵀ factors of the tridiagonal matrix T = -(cut-point block) + ridge·I: T = L D Lᵀ with
// L unit lower bidiagonal (multipliers `lower`) and D diagonal (`pivots`).
struct Tridiagonal {
    Eigen::VectorXd pivots;
    Eigen::VectorXd lower;

    // Nothing when a pivot is not positive (T is not positive definite).
    static std::optional<Tridiagonal> factor(const BandedHessian& h, double ridge) {
        const Eigen::Index m = h.diagonal.size();
        Tridiagonal t;
        t.pivots.resize(m);
        t.lower.resize(std::max<Eigen::Index>(m - 1, 0));
        for (Eigen::Index j = 0; j < m; ++j) {
            double pivot = -h.diagonal[j] + ridge;
            if (j > 0) {
                const double e = -h.off[j - 1];
                pivot -= t.lower[j - 1] * e;
            }
            if (!(pivot > 0)) return std::nullopt;
            t.pivots[j] = pivot;
            if (j + 1 < m) t.lower[j] = -h.off[j] / pivot;
        }
        return t;
    }

    // Solves T x = b in place, for every column of b.
    template <class Matrix>
    void solve(Matrix& b) const {
        const Eigen::Index m = pivots.size();
        for (Eigen::Index j = 1; j < m; ++j) b.row(j) -= lower[j - 1] * b.row(j - 1);
        for (Eigen::Index j = 0; j < m; ++j) b.row(j) /= pivots[j];
        for (Eigen::Index j = m - 2; j >= 0; --j) b.row(j) -= lower[j] * b.row(j + 1);
    }
};

// The factors of -H + ridge·I by blocks: T's, T⁻¹Bᵀ, and the Cholesky factor of the Schur
// complement S = A - B T⁻¹ Bᵀ (A = -dense + ridge·I, B = -border).
struct BlockFactors {
    Tridiagonal t;
    Eigen::MatrixXd t_inverse_bt;  // m x k
    Eigen::LLT<Eigen::MatrixXd> schur;
};

std::optional<BlockFactors> factor(const BandedHessian& h, double ridge) {
    std::optional<Tridiagonal> t = Tridiagonal::factor(h, ridge);
    if (!t) return std::nullopt;
    BlockFactors out{std::move(*t), {}, {}};
    const Eigen::Index k = h.dense.rows();
    out.t_inverse_bt = -h.border.transpose();
    out.t.solve(out.t_inverse_bt);
    Eigen::MatrixXd s = -h.dense;
    s.diagonal().array() += ridge;
    s.noalias() += h.border * out.t_inverse_bt;  // A - B T⁻¹ Bᵀ with B = -border
    if (k > 0) {
        out.schur.compute(s);
        if (out.schur.info() != Eigen::Success) return std::nullopt;
    }
    return out;
}

}  // namespace

void BandedHessian::set_zero(Eigen::Index k, Eigen::Index m) {
    dense.setZero(k, k);
    border.setZero(k, m);
    diagonal.setZero(m);
    off.setZero(std::max<Eigen::Index>(m - 1, 0));
}

bool BandedHessian::all_finite() const {
    return dense.allFinite() && border.allFinite() && diagonal.allFinite() && off.allFinite();
}

double BandedHessian::largest_diagonal() const {
    double out = 0;
    if (dense.size()) out = dense.diagonal().cwiseAbs().maxCoeff();
    if (diagonal.size()) out = std::max(out, diagonal.cwiseAbs().maxCoeff());
    return out;
}

Eigen::MatrixXd to_dense(const BandedHessian& hessian) {
    const Eigen::Index k = hessian.dense.rows();
    const Eigen::Index m = hessian.diagonal.size();
    Eigen::MatrixXd out = Eigen::MatrixXd::Zero(k + m, k + m);
    out.topLeftCorner(k, k) = hessian.dense;
    out.topRightCorner(k, m) = hessian.border;
    out.bottomLeftCorner(m, k) = hessian.border.transpose();
    out.bottomRightCorner(m, m).diagonal() = hessian.diagonal;
    for (Eigen::Index j = 0; j + 1 < m; ++j)
        out(k + j, k + j + 1) = out(k + j + 1, k + j) = hessian.off[j];
    return out;
}

std::optional<Eigen::VectorXd> newton_solve(const BandedHessian& hessian,
                                            const Eigen::VectorXd& gradient, double ridge) {
    const std::optional<BlockFactors> f = factor(hessian, ridge);
    if (!f) return std::nullopt;
    const Eigen::Index k = hessian.dense.rows();
    const Eigen::Index m = hessian.diagonal.size();
    // [A B; Bᵀ T][x; y] = [g; h]: S x = g - B T⁻¹ h, then y = T⁻¹ h - T⁻¹Bᵀ x.
    Eigen::VectorXd t_inverse_h = gradient.tail(m);
    f->t.solve(t_inverse_h);
    Eigen::VectorXd out(k + m);
    if (k > 0) {
        const Eigen::VectorXd right = gradient.head(k) + hessian.border * t_inverse_h;
        out.head(k) = f->schur.solve(right);
        out.tail(m) = t_inverse_h - f->t_inverse_bt * out.head(k);
    } else {
        out.tail(m) = t_inverse_h;
    }
    return out;
}

std::optional<Eigen::MatrixXd> coefficient_covariance(const BandedHessian& hessian) {
    const std::optional<BlockFactors> f = factor(hessian, 0);
    if (!f) return std::nullopt;
    const Eigen::Index k = hessian.dense.rows();
    if (k == 0) return Eigen::MatrixXd(0, 0);
    return f->schur.solve(Eigen::MatrixXd::Identity(k, k));
}

}  // namespace quobel::estimation
