#include "estimation/least_squares.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quobel::estimation {

namespace {

// A column is collinear when its part outside the span of the columns kept before it is at most
// kCollinear of its centred length (its length about its mean, when the model has a constant),
// or at most kResolution of its whole length, below which double precision cannot tell its
// variation from rounding. Centred lengths keep a polynomial such as NIST's Filip (x to x^10,
// whose x^10 leaves 6e-8 of its centred length outside the lower powers) full rank, while a
// repeated column or a full set of indicators beside the constant leaves only rounding (1e-15).
constexpr double kCollinear = 1e-10;
constexpr double kResolution = 1e-12;

// Rows of the design read at a time where the fit reads it again (refinement, residuals).
constexpr Eigen::Index kBlockRows = 4096;

// The square root of each row's weight; every root is 1 without weights (then `values` is
// empty and nothing the size of the data is held).
struct Roots {
    Eigen::VectorXd values;
    double operator()(Eigen::Index i) const { return values.size() ? values(i) : 1.0; }
};

// The length of each weighted column about its weighted mean relative to its whole length,
// when the first column is a constant (the model's intercept); 1 for every column otherwise.
std::vector<double> centred_share(const Eigen::MatrixXd& x, const Roots& root) {
    const Eigen::Index n = x.rows();
    const Eigen::Index k = x.cols();
    std::vector<double> share(static_cast<size_t>(k), 1.0);
    if (k == 0 || n == 0 || x(0, 0) == 0 || !(x.col(0).array() == x(0, 0)).all()) return share;
    long double total_weight = 0;
    for (Eigen::Index i = 0; i < n; ++i) total_weight += (long double)root(i) * root(i);
    for (Eigen::Index j = 1; j < k; ++j) {
        long double mean = 0, whole = 0, centred = 0;
        for (Eigen::Index i = 0; i < n; ++i) mean += (long double)root(i) * root(i) * x(i, j);
        mean /= total_weight;
        for (Eigen::Index i = 0; i < n; ++i) {
            const long double v = (long double)root(i) * x(i, j);
            const long double d = (long double)root(i) * (x(i, j) - mean);
            whole += v * v;
            centred += d * d;
        }
        share[size_t(j)] = whole > 0 ? double(std::sqrt(centred / whole)) : 0.0;
    }
    return share;
}

// The Householder factorisation of the kept columns, held in the work matrix itself: reflector
// j acts on rows j..n-1 with the vector stored in rows j.. of kept column j, and factor tau_j.
struct Householder {
    const Eigen::MatrixXd& work;
    const std::vector<Eigen::Index>& kept;
    Eigen::VectorXd tau;  // r
    Eigen::MatrixXd r;    // r x r upper triangular

    auto reflector(Eigen::Index j) const { return work.col(kept[size_t(j)]).tail(work.rows() - j); }
    void apply_transpose(Eigen::VectorXd& z) const {
        for (Eigen::Index j = 0; j < tau.size(); ++j) {
            const auto tail = reflector(j);
            const double s = tau(j) * tail.dot(z.tail(z.size() - j));
            z.tail(z.size() - j) -= s * tail;
        }
    }
    void apply(Eigen::VectorXd& z) const {
        for (Eigen::Index j = tau.size() - 1; j >= 0; --j) {
            const auto tail = reflector(j);
            const double s = tau(j) * tail.dot(z.tail(z.size() - j));
            z.tail(z.size() - j) -= s * tail;
        }
    }
};

// The residuals of the augmented system, from the original data in extended precision: the
// scaled, weighted design is a_ij = root_i x_ij / scale_j, never rounded to double. The design
// is read again a block of rows at a time.
struct Augmented {
    const DesignRows& x;
    const Eigen::Ref<const Eigen::VectorXd>& y;
    const Roots& root;
    std::vector<long double> scale;     // per kept column
    std::vector<Eigen::Index> columns;  // the kept columns of x

    // In one pass: f = root·y - r - A s and g = -A' r.
    void residuals(const Eigen::VectorXd& s, const Eigen::VectorXd& r, Eigen::VectorXd& f,
                   Eigen::VectorXd& g, Eigen::MatrixXd& block) const {
        const size_t k = columns.size();
        std::vector<long double> step(k), sums(k, 0.0L);
        for (size_t c = 0; c < k; ++c)
            step[c] = static_cast<long double>(s(Eigen::Index(c))) / scale[c];
        f.resize(y.size());
        for (Eigen::Index first = 0; first < y.size(); first += kBlockRows) {
            const Eigen::Index count = std::min(kBlockRows, y.size() - first);
            x.fill(first, count, block);
            for (Eigen::Index b = 0; b < count; ++b) {
                const Eigen::Index i = first + b;
                const long double weight = root(i);
                const long double weighted_r = weight * r(i);
                long double fitted = 0;
                for (size_t c = 0; c < k; ++c) {
                    const long double xi = block(b, columns[c]);
                    fitted += xi * step[c];
                    sums[c] += xi * weighted_r;
                }
                f(i) = static_cast<double>(weight * y(i) - r(i) - weight * fitted);
            }
        }
        g.resize(Eigen::Index(k));
        for (size_t c = 0; c < k; ++c)
            g(Eigen::Index(c)) = static_cast<double>(-sums[c] / scale[c]);
    }
};

}  // namespace

LeastSquaresFit weighted_least_squares(const DesignRows& x,
                                       const Eigen::Ref<const Eigen::VectorXd>& y,
                                       const Eigen::VectorXd& weights) {
    const Eigen::Index n = x.rows;
    const Eigen::Index k = x.cols;
    Roots root;
    if (weights.size()) root.values = weights.cwiseSqrt();
    // The work matrix: the design, then weighted and column-scaled in place (each column of
    // unit length), then the Householder vectors of its kept columns. It is the fit's only
    // copy of the design.
    Eigen::MatrixXd work(n, k);
    x.fill(0, n, work);
    const std::vector<double> share = centred_share(work, root);
    if (root.values.size()) work.array().colwise() *= root.values.array();
    Eigen::VectorXd scale(k);
    std::vector<double> length(static_cast<size_t>(k));  // 1, or 0 for a column of zeros
    for (Eigen::Index j = 0; j < k; ++j) {
        const double norm = work.col(j).stableNorm();
        scale(j) = norm > 0 ? norm : 1.0;
        length[size_t(j)] = norm > 0 ? 1.0 : 0.0;
        work.col(j) /= scale(j);
    }

    LeastSquaresFit fit;
    Eigen::VectorXd tau = Eigen::VectorXd::Zero(std::min(n, k));
    std::vector<double> diagonal;  // R's diagonal, where the kept columns hold their reflectors
    // One vector of n serves the reflector being formed, then the refinement's steps.
    Eigen::VectorXd buffer(n);
    Eigen::Index rank = 0;
    for (Eigen::Index j = 0; j < k; ++j) {
        const double original = length[size_t(j)];
        const double rest = rank < n ? work.col(j).tail(n - rank).stableNorm() : 0.0;
        const double bound = std::max(kCollinear * share[size_t(j)], kResolution) * original;
        if (rank >= n || !(rest > bound)) {
            fit.dropped.push_back(j);
            continue;
        }
        // Reflector that maps work(rank.., j) onto a multiple of the first unit vector.
        const Eigen::Index m = n - rank;
        auto column = work.col(j).tail(m);
        const double alpha = column(0) >= 0 ? -rest : rest;
        auto v = buffer.head(m);
        v = column;
        v(0) -= alpha;
        const double vv = v.squaredNorm();
        const double t = vv > 0 ? 2.0 / vv : 0.0;
        tau(rank) = t;
        diagonal.push_back(column(0) - t * v.dot(column) * v(0));
        for (Eigen::Index c = j + 1; c < k; ++c) {
            auto tail = work.col(c).tail(m);
            const double s = t * v.dot(tail);
            tail -= s * v;
        }
        column = v;
        fit.kept.push_back(j);
        ++rank;
    }
    tau.conservativeResize(rank);
    Householder h{work, fit.kept, std::move(tau), Eigen::MatrixXd::Zero(rank, rank)};
    for (Eigen::Index c = 0; c < rank; ++c) {
        h.r.col(c).head(c) = work.col(fit.kept[size_t(c)]).head(c);
        h.r(c, c) = diagonal[size_t(c)];
    }

    Augmented augmented{x, y, root, {}, fit.kept};
    for (Eigen::Index c = 0; c < rank; ++c) augmented.scale.push_back(scale(fit.kept[size_t(c)]));
    Eigen::MatrixXd block(std::min(kBlockRows, n), k);

    // Refinement on [I A; A' 0][r; x] = [b; 0], starting from zero. The buffer holds f, then
    // Q'f, then the step in r.
    Eigen::VectorXd solution = Eigen::VectorXd::Zero(rank);
    Eigen::VectorXd residual = Eigen::VectorXd::Zero(n);
    const Eigen::MatrixXd& r_factor = h.r;
    const auto upper = r_factor.triangularView<Eigen::Upper>();
    Eigen::VectorXd g;
    for (int step = 0; step < 6; ++step) {
        augmented.residuals(solution, residual, buffer, g, block);
        // R' h = g; d = Q' f; dx = R^-1 (d1 - h); dr = Q [h; d2].
        const Eigen::VectorXd hv = r_factor.transpose().triangularView<Eigen::Lower>().solve(g);
        h.apply_transpose(buffer);
        const Eigen::VectorXd dx = upper.solve(buffer.head(rank) - hv);
        buffer.head(rank) = hv;
        h.apply(buffer);
        solution += dx;
        residual += buffer;
        if (step > 0 && dx.norm() <= 1e-15 * solution.norm()) break;
    }

    fit.b.resize(rank);
    Eigen::VectorXd column_scale(rank);
    for (Eigen::Index c = 0; c < rank; ++c) {
        column_scale(c) = scale(fit.kept[size_t(c)]);
        fit.b(c) = solution(c) / column_scale(c);
    }
    // y - X b in extended precision, on the original columns, into the buffer.
    residual.resize(0);
    for (Eigen::Index first = 0; first < n; first += kBlockRows) {
        const Eigen::Index count = std::min(kBlockRows, n - first);
        x.fill(first, count, block);
        for (Eigen::Index b = 0; b < count; ++b) {
            long double s = y(first + b);
            for (Eigen::Index c = 0; c < rank; ++c)
                s -= static_cast<long double>(block(b, fit.kept[size_t(c)])) * fit.b(c);
            buffer(first + b) = static_cast<double>(s);
        }
    }
    fit.residuals = std::move(buffer);
    const Eigen::MatrixXd r_inverse = upper.solve(Eigen::MatrixXd::Identity(rank, rank));
    const Eigen::MatrixXd unscaled = r_inverse * r_inverse.transpose();
    fit.xtwx_inverse = column_scale.cwiseInverse().asDiagonal() * unscaled *
                       column_scale.cwiseInverse().asDiagonal();
    return fit;
}

LeastSquaresFit weighted_least_squares(const Eigen::MatrixXd& x, const Eigen::VectorXd& y,
                                       const Eigen::VectorXd& weights) {
    const DesignRows rows{
        x.rows(), x.cols(),
        [&x](Eigen::Index first, Eigen::Index count, Eigen::Ref<Eigen::MatrixXd> out) {
            out.topRows(count) = x.middleRows(first, count);
        }};
    return weighted_least_squares(rows, y, weights);
}

}  // namespace quobel::estimation
