// The banded Hessian of the ordered models: its block solve against the whole matrix, and an
// ordered fit with many cut points through it against the same fit through the dense solve.
#include "estimation/likelihood/banded_hessian.h"

#include <gtest/gtest.h>

#include <cmath>

#include "estimation/likelihood/likelihoods.h"
#include "estimation/likelihood/newton.h"

namespace quobel::estimation {
namespace {

// A Hessian whose negative is positive definite: a dense block and a border from a few
// pseudo-random numbers, a tridiagonal block that dominates its diagonal.
BandedHessian example(Eigen::Index k, Eigen::Index m) {
    BandedHessian h;
    h.set_zero(k, m);
    auto value = [state = 12345u]() mutable {
        state = state * 1103515245u + 12345u;
        return double(state >> 16 & 0x7fff) / 32768.0 - 0.5;
    };
    Eigen::MatrixXd g(k, k);
    for (Eigen::Index i = 0; i < k; ++i)
        for (Eigen::Index j = 0; j < k; ++j) g(i, j) = value();
    h.dense = -(g.transpose() * g + double(k) * Eigen::MatrixXd::Identity(k, k));
    for (Eigen::Index i = 0; i < k; ++i)
        for (Eigen::Index j = 0; j < m; ++j) h.border(i, j) = 0.2 * value();
    for (Eigen::Index j = 0; j < m; ++j) h.diagonal[j] = -(3.0 + value());
    for (Eigen::Index j = 0; j + 1 < m; ++j) h.off[j] = value();
    return h;
}

TEST(BandedHessian, SolvesAsTheWholeMatrixDoes) {
    for (const auto& [k, m] : {std::pair<Eigen::Index, Eigen::Index>{3, 7}, {0, 5}, {4, 1}}) {
        SCOPED_TRACE(std::to_string(k) + " coefficients, " + std::to_string(m) + " cut points");
        const BandedHessian h = example(k, m);
        const Eigen::MatrixXd whole = to_dense(h);
        const Eigen::VectorXd g = Eigen::VectorXd::LinSpaced(k + m, -1.0, 2.0);
        for (const double ridge : {0.0, 0.5}) {
            Eigen::MatrixXd shifted = -whole;
            shifted.diagonal().array() += ridge;
            const Eigen::VectorXd expected = shifted.llt().solve(g);
            const std::optional<Eigen::VectorXd> d = newton_solve(h, g, ridge);
            ASSERT_TRUE(d);
            EXPECT_LE((*d - expected).norm(), 1e-12 * expected.norm());
        }
        const std::optional<Eigen::MatrixXd> v = coefficient_covariance(h);
        ASSERT_TRUE(v);
        const Eigen::MatrixXd inverse = (-whole).inverse();
        EXPECT_LE((*v - inverse.topLeftCorner(k, k)).norm(), 1e-12 * (1 + inverse.norm()));
    }
}

TEST(BandedHessian, RefusesWhatIsNotNegativeDefinite) {
    BandedHessian h = example(2, 4);
    h.diagonal[2] = 5.0;  // a cut point whose curvature has the wrong sign
    const Eigen::VectorXd g = Eigen::VectorXd::Ones(6);
    EXPECT_FALSE(newton_solve(h, g));
    EXPECT_FALSE(coefficient_covariance(h));
    EXPECT_TRUE(newton_solve(h, g, 20.0));  // a ridge large enough restores it
    BandedHessian dense_fault = example(2, 4);
    dense_fault.dense(1, 1) = 10.0;
    EXPECT_FALSE(newton_solve(dense_fault, g));
}

TEST(BandedHessian, ManyCutPointsFitAsTheDenseSolveFits) {
    // 120 outcome levels over 600 rows, two regressors.
    const Eigen::Index n = 600;
    const int levels = 120;
    Eigen::MatrixXd x(n, 2);
    std::vector<int> outcome(static_cast<size_t>(n));
    for (Eigen::Index i = 0; i < n; ++i) {
        x(i, 0) = std::sin(double(i)) * 2.0;
        x(i, 1) = double(i % 7) - 3.0;
        const double latent = 0.8 * x(i, 0) - 0.3 * x(i, 1) + std::cos(double(i) * 1.7) * 2.5;
        const int level = int(std::floor((latent + 6.0) / 12.0 * levels));
        outcome[static_cast<size_t>(i)] = std::clamp(level, 0, levels - 1);
    }
    // Every level must occur for the codes to be 0..levels-1 in order.
    std::vector<int> present(levels, 0);
    for (int j : outcome) present[static_cast<size_t>(j)] = 1;
    std::vector<int> code(levels, 0);
    int next = 0;
    for (int j = 0; j < levels; ++j)
        if (present[static_cast<size_t>(j)]) code[static_cast<size_t>(j)] = next++;
    for (int& j : outcome) j = code[static_cast<size_t>(j)];
    ASSERT_GT(next, 60);

    for (const OrderedLink link : {OrderedLink::Logit, OrderedLink::Probit}) {
        Eigen::VectorXd start = Eigen::VectorXd::Zero(2 + next - 1);
        start.tail(next - 1) = ordered_start(outcome, next, link);
        const BandedLogLikelihood banded = ordered_likelihood(x, outcome, next, link);
        const LogLikelihood dense = [&](const Eigen::VectorXd& b, Eigen::VectorXd* g,
                                        Eigen::MatrixXd* h) {
            BandedHessian parts;
            const double ll = banded(b, g, h ? &parts : nullptr);
            if (h) *h = to_dense(parts);
            return ll;
        };
        const auto fast = maximise(banded, start);
        const NewtonResult slow = maximise(dense, start);
        EXPECT_LE((fast.b - slow.b).cwiseAbs().maxCoeff(), 1e-8);
        EXPECT_NEAR(fast.log_likelihood, slow.log_likelihood, 1e-9 * std::abs(slow.log_likelihood));
        const Eigen::MatrixXd v = covariance_of(slow.hessian);
        EXPECT_LE((*coefficient_covariance(fast.hessian) - v.topLeftCorner(2, 2)).norm(),
                  1e-8 * v.topLeftCorner(2, 2).norm());
    }
}

}  // namespace
}  // namespace quobel::estimation
