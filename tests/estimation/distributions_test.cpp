/*
 * Compares the quantile, tail and density functions with tabulated values, then pins what they
 * return at and beyond the edges of their domains. In the first test each fixture row names a
 * function, which is looked up in a map of callables and run on the arguments in that row.
 */
#include "estimation/distributions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "fixture_tables.h"

namespace quobel::estimation {
namespace {

using fixtures::close_to;
using fixtures::number;

// The reference is SciPy's value, or for the t quantile a 40-digit root (SciPy's t.ppf is off
// by up to 4e-10 relative there): see fixtures/make_distributions.py.
TEST(Distributions, AgreeWithTheReferenceToTwelveDigits) {
    // The wrappers give functions of one to three arguments a common signature. Each reads a fixed
    // number of entries, so a fixture row must supply at least that many; a name missing from the
    // map makes at() throw.
    const std::map<std::string, std::function<double(const std::vector<double>&)>> functions = {
        {"t_quantile", [](const auto& a) { return t_quantile(a[0], a[1]); }},
        {"t_sf", [](const auto& a) { return t_sf(a[0], a[1]); }},
        {"normal_quantile", [](const auto& a) { return normal_quantile(a[0]); }},
        {"normal_cdf", [](const auto& a) { return normal_cdf(a[0]); }},
        {"normal_sf", [](const auto& a) { return normal_sf(a[0]); }},
        {"normal_pdf", [](const auto& a) { return normal_pdf(a[0]); }},
        {"f_sf", [](const auto& a) { return f_sf(a[0], a[1], a[2]); }},
        {"chi2_sf", [](const auto& a) { return chi2_sf(a[0], a[1]); }},
    };
    const auto rows = fixtures::read_fixture("distributions.tsv");
    // Guards against a fixture that is missing or cut short, which would leave the loop with
    // little or nothing to check.
    ASSERT_GE(rows.size(), 25u);
    for (const auto& row : rows) {
        std::vector<double> arguments;
        // The last two fields are expected values, so a row of five fields gives the arguments 1
        // and 2. Writing i + 2 on the left avoids an unsigned wrap on very short rows.
        for (size_t i = 1; i + 2 < row.size(); ++i) arguments.push_back(number(row[i]));
        const double got = functions.at(row[0])(arguments);
        // The last field is the reference and must agree to 1e-12. The field before it is SciPy's
        // own value, held to the looser 1e-9 because its t quantile is less exact.
        EXPECT_TRUE(close_to(number(row.back()), got, 1e-12)) << row[0] << " " << row[1];
        EXPECT_TRUE(close_to(number(row[row.size() - 2]), got, 1e-9)) << "scipy " << row[0];
    }
}

TEST(Distributions, OutsideTheDomainGiveNaNOrTheLimits) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(f_sf(2.0, 3, 0)));  // a zero denominator degree of freedom
    EXPECT_TRUE(std::isnan(t_quantile(0.975, 0)));
    EXPECT_TRUE(std::isnan(t_sf(1.0, -2)));
    EXPECT_TRUE(std::isnan(chi2_sf(1.0, 0)));
    // A probability above 1 has no quantile, while the end points 0 and 1 give the infinite limits
    // below.
    EXPECT_TRUE(std::isnan(t_quantile(1.5, 4)));
    EXPECT_TRUE(std::isnan(f_sf(std::nan(""), 1, 2)));
    EXPECT_EQ(t_quantile(1.0, 3), inf);
    EXPECT_EQ(normal_quantile(0.0), -inf);
    // The upper tail beyond infinity is empty, and the one from a negative point holds the whole
    // distribution, as an F variable is never negative.
    EXPECT_EQ(f_sf(inf, 2, 5), 0.0);
    EXPECT_EQ(f_sf(-1.0, 2, 5), 1.0);
    EXPECT_EQ(chi2_sf(0.0, 3), 1.0);
    EXPECT_EQ(t_sf(inf, 3), 0.0);
    // Infinitely many degrees of freedom is the normal.
    EXPECT_DOUBLE_EQ(t_quantile(0.975, inf), normal_quantile(0.975));
}

}  // namespace
}  // namespace quobel::estimation
