#pragma once
// Statistics of the values of each group of rows, as pandas' groupby aggregations give them:
// missing values are skipped; a group without values has the sum 0, the count 0 and a missing
// mean, median, largest and smallest value; the standard deviation has divisor n - 1 and is
// missing below two values; the median of an even count is the mean of the middle two.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quobel::data {

enum class Statistic { Mean, Sum, Count, Max, Min, Std, Median };

// The statistic of an aggregation name ("mean", "sum", "count", "max", "min", "std",
// "median"); nothing for any other name.
std::optional<Statistic> statistic_named(std::string_view aggregation);

// Rows are assigned to groups by `groups` (0 .. count - 1; a negative entry puts the row in no
// group). The result has one entry per group.
struct RowGroups {
    std::span<const int64_t> ids;
    size_t count = 0;
};

std::vector<double> group_statistic(Statistic statistic, std::span<const double> values,
                                    RowGroups groups);

// The sums of whole numbers, exactly; nothing when a sum leaves the int64 range.
std::optional<std::vector<int64_t>> group_whole_sums(std::span<const int64_t> values,
                                                     RowGroups groups);

// The largest (or smallest) whole number of each group; a group without rows gets 0.
std::vector<int64_t> group_whole_extremes(std::span<const int64_t> values, RowGroups groups,
                                          bool largest);

}  // namespace quobel::data
