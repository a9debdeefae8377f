#pragma once
// Stable sorting by several keys, each ascending or descending. Missing values come after
// every other value in both directions; numbers compare numerically, texts by code point,
// categories in their category order; in an object column numbers (true as 1, false as 0)
// come before texts ascending and after them descending.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/column.h"
#include "frame/frame.h"

namespace quobel {

struct SortKey {
    std::string name;
    bool ascending = true;
};

struct ColumnSortKey {
    const Column* column;
    bool ascending = true;
};

// The row positions in sorted order; rows with equal keys keep their order.
// Throws std::out_of_range for an unknown column.
std::vector<int64_t> sort_order(const Frame& frame, const std::vector<SortKey>& keys);
// The same for columns of equal length (throws std::invalid_argument otherwise).
std::vector<int64_t> sort_order(const std::vector<ColumnSortKey>& keys);

// The order, with the key columns in that order for the keys whose sorted column the sort
// could read off its own codes, which is cheaper than gathering it (keys[k] belongs to the
// k-th sort key; empty for the others).
struct SortedColumns {
    std::vector<int64_t> order;
    std::vector<std::optional<Column>> keys;
};
SortedColumns sort_order_and_keys(const std::vector<ColumnSortKey>& keys);
SortedColumns sort_order_and_keys(const Frame& frame, const std::vector<SortKey>& keys);

// The frame's rows in sorted order (attributes kept).
Frame sort_rows(const Frame& frame, const std::vector<SortKey>& keys);

}  // namespace quobel
