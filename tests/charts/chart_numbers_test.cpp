// The numbers behind the histogram and the density charts against numpy 1.24
// (fixtures/make_chart_reference.py): bin edges and counts with and without weights, the
// default bin counts for 1 to 12,000 values, bandwidths, grids, kernel sums and medians,
// least-squares lines and box quartiles.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "charts/builders.h"
#include "charts/density.h"
#include "estimation/sample_grid.h"
#include "io/json/json_parse.h"

namespace quobel::charts {
namespace {

using io::json::Value;

// The parser keeps integers and floating-point numbers apart, so an array such as [1, 2.5] holds
// both kinds and each item is widened on its own. An item that is neither makes std::get throw,
// which fails the test.
std::vector<double> numbers(const Value& value) {
    std::vector<double> out;
    for (const Value& item : value.array())
        out.push_back(item.is_float() ? std::get<double>(item.data)
                                      : static_cast<double>(std::get<int64_t>(item.data)));
    return out;
}

// Scans linearly and returns the first match by reference, so the object passed in must outlive
// the result. A missing key throws, so a misspelt name can't pass as a default value.
const Value& member(const Value& object, std::string_view key) {
    for (const auto& m : object.object())
        if (m.key == key) return m.value;
    throw std::out_of_range(std::string(key));
}

// Reads and parses the fixture again on every call and returns copies, which stay valid after the
// parsed document is gone. An unknown kind gives an empty vector, which is why callers check the
// size or use at().
std::vector<Value> cases_of(std::string_view kind) {
    std::ifstream in(std::string(QUOBEL_TEST_DATA) + "/charts/fixtures/chart_reference.json");
    std::stringstream text;
    text << in.rdbuf();
    const Value all = io::json::parse(text.str());
    std::vector<Value> found;
    for (const Value& c : member(all, "cases").array())
        if (member(c, "kind").string() == kind) found.push_back(c);
    return found;
}

// The tolerance is relative above magnitude 1 and absolute below it: an expected 250 allows
// 2.5e-10, an expected 0.001 allows 1e-12.
void expect_all_close(const std::vector<double>& expected, const std::vector<double>& actual,
                      const std::string& what) {
    // Guards the indexing below. ASSERT_EQ returns from this helper only, so the calling test
    // carries on with its next check.
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12 * std::max(1.0, std::fabs(expected[i])))
            << what << " [" << i << "]";
}

TEST(ChartNumbers, HistogramBinsAgreeWithNumpy) {
    const auto cases = cases_of("histogram");
    // Without the exact count, a fixture with no matching cases would skip the loop and pass.
    ASSERT_EQ(cases.size(), 5u);
    for (const Value& c : cases) {
        const std::string name = member(c, "name").string();
        const std::vector<double> values = numbers(member(c, "values"));
        // A null in the fixture marks an unweighted case and becomes an empty vector.
        const std::vector<double> weights =
            member(c, "weights").is_null() ? std::vector<double>{} : numbers(member(c, "weights"));
        const auto k = static_cast<size_t>(std::get<int64_t>(member(c, "bins").data));
        const estimation::Histogram bins = estimation::histogram(values, k, weights);
        expect_all_close(numbers(member(c, "edges")), bins.edges, name + " edges");
        expect_all_close(numbers(member(c, "counts")), bins.counts, name + " counts");
    }
}

TEST(ChartNumbers, DefaultBinCountsFromOneTo12000Values) {
    // The temporary vector of cases lives until the end of this statement, by which time numbers()
    // has copied the values out.
    const std::vector<double> counts = numbers(member(cases_of("bin counts").at(0), "counts"));
    ASSERT_EQ(counts.size(), 12000u);
    // Entry n - 1 holds the bin count for n values, so counts[0] belongs to a single value. ASSERT
    // stops at the first wrong n instead of reporting thousands.
    for (size_t n = 1; n <= counts.size(); ++n)
        ASSERT_EQ(default_bin_count(n), static_cast<size_t>(counts[n - 1])) << n;
}

TEST(ChartNumbers, DensityAgreesWithADirectKernelSum) {
    const auto cases = cases_of("density");
    ASSERT_EQ(cases.size(), 4u);
    for (const Value& c : cases) {
        const std::string name = member(c, "name").string();
        const std::vector<double> values = numbers(member(c, "values"));
        const std::vector<double> weights =
            member(c, "weights").is_null() ? std::vector<double>{} : numbers(member(c, "weights"));
        // The bandwidth comes from the values alone, even in the weighted cases; the weights enter
        // only in the kernel sum.
        const double width = stata_bandwidth(values);
        EXPECT_NEAR(width, std::get<double>(member(c, "width").data), 1e-13) << name;
        const std::vector<double> grid = _density_grid(values, width);
        expect_all_close(numbers(member(c, "grid")), grid, name + " grid");
        const std::vector<double> density = epanechnikov_density(values, weights, grid, width);
        for (size_t i = 0; i < density.size(); ++i)
            EXPECT_NEAR(density[i], numbers(member(c, "density"))[i], 1e-13) << name << " " << i;
        // A Riemann sum using the first grid step for every point, so it relies on an even grid
        // with at least two points. The looser 1e-3 leaves room for the error of the sum itself.
        double area = 0.0;
        for (double d : density) area += d * (grid[1] - grid[0]);
        EXPECT_NEAR(area, 1.0, 1e-3) << name;
    }
}

TEST(ChartNumbers, BandwidthsOfTheWorkedExamples) {
    const std::vector<double> one_to_ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_DOUBLE_EQ(stata_bandwidth(one_to_ten), 1.7192864046922829);
    // Equal values have no spread, yet the bandwidth must still be positive.
    const std::vector<double> equal = {4.0, 4.0};
    EXPECT_DOUBLE_EQ(stata_bandwidth(equal), 0.7834955069665117);
    const std::vector<double> grid = _density_grid(equal, 0.7834955069665117);
    // The grid starts sqrt(5) widths below the smallest value: 2.2360680 * 0.7834955 = 1.7519492.
    EXPECT_DOUBLE_EQ(4.0 - grid.front(), 1.7519492136427803);
    // A grid point exactly sqrt(5) widths away gets nothing from the value.
    const std::vector<double> point = {0.0};
    const std::vector<double> at_reach = {2.23606797749979};
    // With a width of 1 the distance is the grid point itself. The comparison is exact, so even a
    // rounding residue at the kernel's edge would fail.
    EXPECT_EQ(epanechnikov_density(point, {}, at_reach, 1.0)[0], 0.0);
}

double number(const Value& object, std::string_view key) {
    const Value& value = member(object, key);
    return value.is_float() ? std::get<double>(value.data)
                            : static_cast<double>(std::get<int64_t>(value.data));
}

void expect_close(double expected, double actual, const std::string& what) {
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

TEST(ChartNumbers, StraightLinesAgreeWithPolyfit) {
    const auto cases = cases_of("fit");
    ASSERT_EQ(cases.size(), 3u);
    for (const Value& c : cases) {
        const std::string name = member(c, "name").string();
        const std::vector<double> x = numbers(member(c, "x")), y = numbers(member(c, "y"));
        const std::optional<io::json::Object> fit = _straight_line(x, y);
        // Stops before the empty optional would be dereferenced below.
        ASSERT_TRUE(fit) << name;
        // Wrapped in a Value so that number() reads the result the same way as the fixture.
        const Value line(*fit);
        expect_close(number(c, "a"), number(line, "a"), name + " a");
        expect_close(number(c, "b"), number(line, "b"), name + " b");
        expect_close(number(c, "r2"), number(line, "r2"), name + " r2");
        // The line's ends must be the extreme x values themselves, so they are compared without a
        // tolerance.
        EXPECT_EQ(number(line, "x0"), *std::min_element(x.begin(), x.end())) << name;
        EXPECT_EQ(number(line, "x1"), *std::max_element(x.begin(), x.end())) << name;
    }
}

TEST(ChartNumbers, BoxesAgreeWithPercentile) {
    const auto cases = cases_of("box");
    ASSERT_EQ(cases.size(), 8u);
    for (const Value& c : cases) {
        const std::string name = member(c, "name").string();
        std::vector<double> values = numbers(member(c, "values"));
        const BoxSummary box = box_summary(values);
        EXPECT_EQ(box.n, static_cast<int64_t>(values.size())) << name;
        expect_close(number(c, "q1"), box.q1, name + " q1");
        expect_close(number(c, "med"), box.med, name + " med");
        expect_close(number(c, "q3"), box.q3, name + " q3");
        // Unlike the quartiles, which get a tolerance, both ends must match exactly.
        EXPECT_EQ(number(c, "lo"), box.lo) << name;
        EXPECT_EQ(number(c, "hi"), box.hi) << name;
        // Vector equality also checks the order and number of the listed values.
        EXPECT_EQ(numbers(member(c, "out")), box.out) << name;
        EXPECT_EQ(number(c, "outTotal"), static_cast<double>(box.out_total)) << name;
    }
}

}  // namespace
}  // namespace quobel::charts
