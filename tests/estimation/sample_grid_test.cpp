#include "estimation/sample_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "fixture_tables.h"

namespace quobel::estimation {
namespace {

using fixtures::close_to;
using fixtures::number;

std::vector<double> numbers(const std::vector<std::string>& fields, size_t from, size_t to) {
    std::vector<double> out;
    for (size_t i = from; i < to; ++i) out.push_back(number(fields[i]));
    return out;
}

TEST(SampleGrid, AgreesWithNumpy) {
    const auto rows = fixtures::read_fixture("grids.tsv");
    std::vector<double> values = numbers(rows[0], 1, rows[0].size());
    const std::vector<double> weights = numbers(rows[1], 1, rows[1].size());
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    int checked = 0;
    for (const auto& row : rows) {
        if (row[0] == "percentile") {
            EXPECT_TRUE(close_to(number(row[2]), linear_percentile(sorted, number(row[1])), 1e-15))
                << "q " << row[1];
        } else if (row[0] == "linspace") {
            const auto n = static_cast<size_t>(std::stoul(row[3]));
            const auto expected = numbers(row, 4, row.size());
            const auto got = linspace(number(row[1]), number(row[2]), n);
            ASSERT_EQ(got.size(), expected.size());
            for (size_t i = 0; i < n; ++i) EXPECT_EQ(got[i], expected[i]) << row[1] << " " << i;
        } else if (row[0] == "histogram" || row[0] == "constant") {
            const bool constant = row[0] == "constant";
            const auto k = static_cast<size_t>(std::stoul(row[1]));
            const size_t first = constant ? 2 : 3;
            const size_t bar = std::find(row.begin(), row.end(), "|") - row.begin();
            const std::vector<double> data = constant ? std::vector<double>{2, 2, 2} : values;
            const bool weighted = !constant && row[2] == "1";
            const Histogram got = histogram(
                data, k, weighted ? std::span<const double>(weights) : std::span<const double>());
            EXPECT_EQ(got.edges, numbers(row, first, bar)) << "k " << k;
            EXPECT_EQ(got.counts, numbers(row, bar + 1, row.size())) << "k " << k;
        } else {
            continue;
        }
        ++checked;
    }
    EXPECT_GE(checked, 20);
}

TEST(SampleGrid, EdgeCases) {
    EXPECT_TRUE(std::isnan(linear_percentile({}, 0.5)));
    const std::vector<double> one{4.0};
    EXPECT_EQ(linear_percentile(one, 0.99), 4.0);
    EXPECT_TRUE(linspace(0, 1, 0).empty());
    // A value exactly on the last edge falls in the last bin.
    const std::vector<double> edge_values{0.0, 1.0, 2.0, 3.0};
    EXPECT_EQ(histogram(edge_values, 3).counts, (std::vector<double>{1, 1, 2}));
    const std::vector<double> with_nan{1.0, std::nan("")};
    EXPECT_THROW(histogram(with_nan, 2), std::invalid_argument);
    EXPECT_THROW(histogram(edge_values, 0), std::invalid_argument);
}

}  // namespace
}  // namespace quobel::estimation
