/*
 * Checks the solvers, inverses and rank functions on small matrices whose answers are known
 * beforehand. The cases run from exactly singular, which must throw, through badly conditioned,
 * which must still be solved, to rank deficient, where least squares has to choose among many
 * solutions.
 */
#include "estimation/linear_algebra.h"

#include <gtest/gtest.h>

namespace quobel::estimation {
namespace {

Eigen::MatrixXd hilbert(int n) {
    Eigen::MatrixXd h(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) h(i, j) = 1.0 / (i + j + 1);
    return h;
}

TEST(LinearAlgebra, SingularSolvesAndInversesAreRefused) {
    Eigen::MatrixXd singular(3, 3);
    singular << 1, 2, 3, 2, 4, 6, 0, 1, 1;  // the second row is twice the first
    const Eigen::VectorXd b = Eigen::VectorXd::Ones(3);
    EXPECT_THROW(solve(singular, b), SingularMatrix);
    EXPECT_THROW(inverse(singular), SingularMatrix);
    EXPECT_THROW(inverse(Eigen::MatrixXd::Zero(2, 2)), SingularMatrix);
    // EXPECT_THROW checks only the type, so the exception is caught again to read its texts.
    try {
        inverse(singular);
    } catch (const SingularMatrix& e) {
        EXPECT_STREQ(e.what(), "Singular matrix");
        EXPECT_STREQ(e.type_name(), "LinAlgError");
    }
}

TEST(LinearAlgebra, IllConditionedSolvesGoThrough) {
    // The 8×8 Hilbert matrix has a condition number near 1e10: solved, not refused.
    const Eigen::MatrixXd h = hilbert(8);
    const Eigen::VectorXd x = Eigen::VectorXd::LinSpaced(8, 1, 8);
    // The right-hand side is built from a known x. Rounding near 1e-16 times the condition number
    // gives errors around 1e-6, within the 1e-4 allowed.
    const Eigen::VectorXd solved = solve(h, Eigen::VectorXd(h * x));
    EXPECT_LT((solved - x).norm() / x.norm(), 1e-4);
    const Eigen::MatrixXd product = h * inverse(h);
    EXPECT_LT((product - Eigen::MatrixXd::Identity(8, 8)).norm(), 1e-4);
}

TEST(LinearAlgebra, SolveMatchesAKnownSystem) {
    Eigen::MatrixXd a(2, 2);
    a << 0, 2, 3, 1;  // needs a row exchange
    Eigen::VectorXd b(2);
    b << 4, 5;
    const Eigen::VectorXd x = solve(a, b);
    EXPECT_DOUBLE_EQ(x(0), 1.0);
    EXPECT_DOUBLE_EQ(x(1), 2.0);
}

TEST(LinearAlgebra, LeastSquaresGivesTheMinimumNormSolution) {
    // Two equal columns: rank 1, the weight shared equally between them.
    Eigen::MatrixXd a(3, 2);
    a << 1, 1, 2, 2, 3, 3;
    Eigen::VectorXd b(3);
    b << 2, 4, 6;
    // Any weights summing to 2 fit exactly; (1, 1) has norm √2, against 2 for (2, 0).
    const LeastSquares fit = lstsq(a, b);
    EXPECT_EQ(fit.rank, 1);
    EXPECT_NEAR(fit.x(0), 1.0, 1e-14);
    EXPECT_NEAR(fit.x(1), 1.0, 1e-14);
    const Eigen::MatrixXd p = pinv(a);
    EXPECT_LT((p * b - fit.x).norm(), 1e-14);
    EXPECT_EQ(matrix_rank(a), 1);
    // Poorly conditioned but of full rank: too coarse a rank tolerance would report fewer than 6.
    EXPECT_EQ(matrix_rank(hilbert(6)), 6);
}

}  // namespace
}  // namespace quobel::estimation
