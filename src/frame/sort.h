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

// Puts the frame's own rows in sorted order (attributes kept), in place where it can: a column
// that no other frame shares is sorted in its own memory (a key column read off its sorted
// codes; another gathered through work space the size of the row order and copied back; plain
// texts moved), while one another frame shares is replaced by a sorted copy, the sharer
// keeping its values. Everything it needs is allocated before the first column changes, so a
// failure (an unknown column, no memory) leaves the frame as it was. Throws std::out_of_range
// for an unknown column.
void sort_frame(Frame& frame, const std::vector<SortKey>& keys);

}  // namespace quobel
