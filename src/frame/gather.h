#pragma once
// Row selection: gather rows by position, or keep the rows a true/false mask marks.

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
