// The Wald statistic of tested coefficients: given on a covariance of full rank whatever the
// coefficients' units, refused on a singular one, including the near-singular covariance a
// robust fit leaves when a direction of its scores is zero (rounding noise in that direction).
#include <gtest/gtest.h>

#include <cmath>

#include "estimation/wald_test.h"

namespace quobel::estimation {
namespace {

struct Case {
    const char* what;
    Eigen::VectorXd b;
    Eigen::MatrixXd v;
    Eigen::Index rank;
    double value;  // NaN when no statistic is given
};

Eigen::MatrixXd matrix(std::initializer_list<std::initializer_list<double>> rows) {
    Eigen::MatrixXd out(Eigen::Index(rows.size()), Eigen::Index(rows.begin()->size()));
    Eigen::Index i = 0;
    for (const auto& row : rows) {
        Eigen::Index j = 0;
        for (double x : row) out(i, j++) = x;
        ++i;
    }
    return out;
}

TEST(WaldStatistic, FullRankGivenSingularRefused) {
    // A covariance of rank 2 in three coefficients, then the same with noise of the size a
    // sandwich product leaves in its null direction.
    Eigen::Vector3d u(1, 2, 3), w(0.5, -1, 2);
    const Eigen::Matrix3d rank_two = u * u.transpose() + w * w.transpose();
    Eigen::Matrix3d noisy = rank_two;
    noisy(0, 0) += 3e-16;
    noisy(2, 2) -= 2e-16;
    // Units of 1e-10 and 1e10 with correlation 0.5: b' V⁻¹ b = (1 + 1 - 0.5·2·1·1) / 0.75 = 4/3.
    const double small = 1e-10, large = 1e10;
    const Case cases[] = {
        {"diagonal", Eigen::Vector2d(2, 3), matrix({{4, 0}, {0, 9}}), 2, 2.0},
        {"one coefficient", Eigen::VectorXd::Constant(1, 3.0), matrix({{4}}), 1, 2.25},
        {"units far apart", Eigen::Vector2d(small, large),
         matrix({{small * small, 0.5 * small * large}, {0.5 * small * large, large * large}}), 2,
         4.0 / 3.0},
        {"rank two of three", Eigen::Vector3d(1, 1, 1), rank_two, 2, NAN},
        {"rank two of three with noise", Eigen::Vector3d(1, 1, 1), noisy, 2, NAN},
        {"no variance", Eigen::VectorXd::Constant(1, 3.0), matrix({{0}}), 0, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WaldStatistic wald = wald_statistic(c.b, c.v);
        EXPECT_EQ(wald.tested, c.b.size());
        EXPECT_EQ(wald.rank, c.rank);
        if (std::isnan(c.value)) {
            EXPECT_FALSE(wald.value.has_value());
        } else {
            ASSERT_TRUE(wald.value.has_value());
            EXPECT_NEAR(*wald.value, c.value, 1e-12 * c.value);
        }
    }
}

TEST(WaldStatistic, NoteSaysWhyTheTestIsMissing) {
    EXPECT_EQ(
        singular_wald_note({std::nullopt, 4, 3}),
        "note: F not shown: the covariance of the 4 tested coefficients is singular (rank 3)");
    EXPECT_EQ(singular_wald_note({std::nullopt, 1, 0}),
              "note: F not shown: the tested coefficient has no variance");
}

}  // namespace
}  // namespace quobel::estimation
