#pragma once
// Row selection: gather rows by position, or keep the rows a true/false mask marks.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "frame/column.h"
#include "frame/frame.h"

namespace quobel {

// The cells at the given positions, in that order; a position may repeat. -1 means "no row"
// and gives a missing cell, promoting the column (with_missing) when its kind holds none.
// Throws std::out_of_range for a position outside the column.
Column take(const Column& column, std::span<const int64_t> rows);

// The same for positions that are all present (an order of rows): never promotes.
Column take(const Column& column, std::span<const uint32_t> rows);
Column take(const Column& column, std::span<const uint64_t> rows);

// The width of one value of a column of a fixed-width kind (every kind but object, whose cells
// are texts): a category's code, a date-time's nanoseconds; 0 for an object column.
size_t value_bytes(const Column& column);

// Puts a column of a fixed-width kind in the order of `rows` (each of its positions once) in
// place: its values are gathered into the pieces of `scratch` in turn, which together must hold
// at least the column's values, and then copied back. Allocates nothing and, given enough work
// space, cannot fail once it starts; an object column is left as it is (false).
// Throws std::invalid_argument, before changing anything, when rows or scratch are too short.
bool gather_in_place(Column& column, std::span<const uint32_t> rows,
                     std::span<const std::span<std::byte>> scratch);
bool gather_in_place(Column& column, std::span<const uint64_t> rows,
                     std::span<const std::span<std::byte>> scratch);

// Positions checked once for several columns of one length (a join's rows taken from every
// column of one side): take_checked_rows gives what take gives, without checking again.
// Throws as take does; take_checked_rows throws std::invalid_argument for a column of another
// length than the one checked.
struct CheckedRows {
    std::span<const int64_t> rows;
    size_t column_size = 0;
    bool any_absent = false;
};
CheckedRows check_rows(std::span<const int64_t> rows, size_t column_size);
Column take_checked_rows(const Column& column, const CheckedRows& rows);

// The cells where mask is nonzero, in order. Throws std::invalid_argument when the mask's
// length is not the column's.
Column filter(const Column& column, const std::vector<uint8_t>& mask);

// The same for every column of a frame; the result keeps the names and the attributes.
Frame take_rows(const Frame& frame, std::span<const int64_t> rows);
Frame filter_rows(const Frame& frame, const std::vector<uint8_t>& mask);

}  // namespace quobel
