// The sums of summarize: pairwise summation over the whole column to the bit, whether a long
// column is summed on one thread or split over several, integers read in place as their
// doubles, and the extremes one pass in row order gives, signed zeros included.
#include "estimation/pairwise_sum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace quobel::estimation {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The extremes as one pass in row order finds them: a value replaces the extreme only when it
// lies strictly beyond it.
std::pair<double, double> one_pass_extremes(const std::vector<double>& values) {
    double low = __builtin_inf(), high = -__builtin_inf();
    for (double v : values) {
        if (v < low) low = v;
        if (v > high) high = v;
    }
    return {low, high};
}

TEST(PairwiseSum, GivesTheWholeColumnTreeToTheBitOnOneThreadOrSeveral) {
    // i = np.arange(1000003); v = ((i * 2654435761) % 10007) / 100.0; v[i % 97 == 5] = nan:
    // numpy's pairwise tree (blocks of 128 in eight lanes, halves rounded down to eights) laid
    // over the whole column, missing values as 0, gives 49514327.65 (Python, the tree written
    // out; numpy 1.24's own nansum adds stretches of 8192 values in turn and gives
    // 49514327.649999976) over 989693 values; the whole numbers h - 5000 sum to 3003093.
    const size_t n = 1000003;
    std::vector<double> v(n);
    std::vector<int32_t> w(n);
    for (size_t i = 0; i < n; ++i) {
        const auto h = static_cast<int64_t>((i * 2654435761ULL) % 10007);
        v[i] = i % 97 == 5 ? NaN : static_cast<double>(h) / 100.0;
        w[i] = static_cast<int32_t>(h) - 5000;
    }
    const Totals threaded = present_totals(std::span<const double>(v));
    EXPECT_EQ(threaded.sum, 49514327.65);
    EXPECT_EQ(threaded.count, 989693);
    const Totals alone = pairwise::totals_of(std::span<const double>(v), 0);
    EXPECT_EQ(alone.sum, threaded.sum);
    EXPECT_EQ(present_totals(std::span<const int32_t>(w)).sum, 3003093.0);
    const auto squares = [](double x) { return std::isnan(x) ? 0.0 : x * x; };
    EXPECT_EQ(pairwise_sum(std::span<const double>(v), squares),
              pairwise::sum_of(std::span<const double>(v), squares, 0));
}

TEST(PairwiseSum, ExtremesAreThoseOfOnePassInRowOrder) {
    struct Case {
        const char* what;
        std::vector<double> values;
    };
    std::vector<Case> cases = {
        {"a negative zero after a zero", {3, 0.0, 5, -0.0, 2, 7, 1, 4, 9, 6}},
        {"a zero after a negative zero", {3, -0.0, 5, 0.0, 2, 7, 1, 4, 9, 6}},
        {"zeros only, the first negative", {-0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
        {"negative numbers, a zero the largest", {-3, -1, 0.0, -2, -0.0, -5, -4, -6, -7}},
        {"missing values", {NaN, 2, NaN, -1, NaN, 8, NaN, 3, NaN}},
        {"every value missing", {NaN, NaN, NaN}},
    };
    // Long enough for several leaves and several threads, zeros of both signs spread about.
    std::vector<double> many(700000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = i % 1000 == 3 ? -0.0 : i % 1000 == 7 ? 0.0 : static_cast<double>(i % 13) + 1;
    cases.push_back({"many rows", many});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Totals totals = present_totals(std::span<const double>(c.values));
        const auto [low, high] = one_pass_extremes(c.values);
        EXPECT_EQ(std::signbit(totals.low), std::signbit(low));
        EXPECT_EQ(std::signbit(totals.high), std::signbit(high));
        EXPECT_TRUE(totals.low == low || (std::isinf(low) && std::isinf(totals.low)));
        EXPECT_TRUE(totals.high == high || (std::isinf(high) && std::isinf(totals.high)));
    }
}

}  // namespace
}  // namespace quobel::estimation
