#pragma once
// The statistics of collapse, worked out for every group of rows in one pass over a column.
// Every statistic skips missing values.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "frame/column.h"
#include "frame/group.h"

namespace quobel::data {

enum class CollapseStatistic { Mean, Sum, Count, Max, Min, Sd, Median, First, Last, RawSum };

// The statistic a collapse word names (a key of COLLAPSE_STATISTICS), or nothing.
std::optional<CollapseStatistic> collapse_statistic_named(std::string_view word);

// count, first and last take a column of any kind; the others take numbers only.
bool takes_any_kind(CollapseStatistic statistic);

// The groups of the rows a statistic runs over, in one of three forms:
// - ids: ids[i] is the group of row i, from 0 to count - 1;
// - key: a whole-number key column read as slots, the group of row i being its value less
//   `key_min` (a missing value of a float64 key takes the last slot, count - 1); slots that no
//   row holds are groups without rows;
// - neither: every row belongs to the one group 0 (and count is 1).
struct StatisticGroups {
    const std::vector<int64_t>* ids = nullptr;
    const Column* key = nullptr;
    int64_t key_min = 0;
    size_t rows = 0;
    size_t count = 1;
    bool missing_slot = false;  // a float64 key holds missing values
};

// The slots of a key column whose values are whole numbers over a short range: integer
// columns, and float64 columns whose values are whole or missing. Nothing when the range is
// too wide for a table of slots or the column is of another kind.
std::optional<StatisticGroups> key_slots(const Column& key);

// The number of rows of each group.
std::vector<int64_t> group_sizes(const StatisticGroups& groups);

// The group (slot) of every row.
std::vector<int64_t> row_slots(const StatisticGroups& groups);

// The rows of every slot that holds any, slots in ascending order and each slot's rows in row
// order (the order a stable sort by the key gives).
GroupMembers slot_members(const StatisticGroups& groups);

// The key values of the given slots of key_slots' groups, in the key column's kind.
Column slot_keys(const StatisticGroups& groups, const std::vector<int64_t>& slots);

// One value per group, in group order:
// - mean, sd (divisor n - 1) and median as float64; missing without a value (sd: under two);
// - sum and rawsum as int64 for integer and true/false columns (float64 when the total leaves
//   the int64 range), float64 otherwise; 0 without a value;
// - count as int64 (an empty text is a value);
// - max, min, first and last in the column's own kind (able to hold missing values when a
//   group has no value); first and last in the order of the rows.
// The column must be numeric unless takes_any_kind(statistic).
Column collapse_column(const Column& values, const StatisticGroups& groups,
                       CollapseStatistic statistic);

// collapse_column, with each group's number of rows (what group_sizes gives) put in sizes,
// counted in the statistic's own pass over the rows when it makes one that can (the mean over
// a few thousand groups at most).
Column collapse_column(const Column& values, const StatisticGroups& groups,
                       CollapseStatistic statistic, std::vector<int64_t>& sizes);

// The weighted sum (of value times weight) or mean (that sum over the sum of the weights) per
// group, over the rows whose value and weight are both present; zero and negative weights are
// used as they are. The sum of a group without such rows is 0; the mean is missing when the
// weights sum to 0. float64.
Column weighted_collapse_column(const Column& values, const std::vector<double>& weights,
                                const StatisticGroups& groups, CollapseStatistic statistic);

}  // namespace quobel::data
