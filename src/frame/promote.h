#pragma once
// Storage promotion: which kind a column takes when a missing value enters it, which kind two
// columns share when they are put together, and the conversions between them.

#include <cstdint>
#include <optional>
#include <vector>

#include "frame/column.h"

namespace quobel {

// The kind that can hold a missing value: integers and bool become float64 (true/false as the
// numbers 1 and 0, the one kind a true/false column with missing values has); every other kind
// already holds missing values and stays as it is.
Kind kind_with_missing(Kind kind);

// The column in the kind of kind_with_missing, with the same values.
Column with_missing(const Column& column);
// The same, then every cell where mask is nonzero set missing (mask has one entry per row).
Column with_missing(const Column& column, const std::vector<uint8_t>& mask);

// The kind two columns share when they are concatenated, merged or chosen between:
// - equal kinds stay (two categories stay category only when their categories agree:
//   concat_columns checks that; here Category with Category is Category);
// - integers take the wider integer; an integer with float64 is float64; float32 stays
//   float32 with int8 and int16 and widens to float64 with int32 and int64;
// - bool with any other kind, and text, date-time or category with any other kind, is object.
Kind common_kind(Kind a, Kind b);

// The column converted to the kind target, value by value. Allowed: any numeric kind to a
// numeric kind that holds its values (integers to wider integers or floats, floats to
// float64, bool to integers or floats as 0/1), any kind to object (numbers become number
// cells, date-times their nanoseconds as integer cells, categories their values), and a
// category to the kind of its categories (or any kind that kind converts to).
// Throws std::invalid_argument for any other pair.
Column convert_column(const Column& column, Kind target);

// The values in the integer kind `kind` when each one (each of the rows of mask, when a mask
// is given) is a whole number that kind holds exactly: a true/false, an integer within its
// range, a float without a fraction within its range, never a missing value. Rows outside the
// mask hold 0. None when a value does not fit, or when the values are not numeric.
std::optional<Column> in_integer_kind(const Column& values, Kind kind,
                                      const std::vector<uint8_t>* mask = nullptr);

// A column that takes the place of `old` (handed back by Python or R mode) in the old
// column's kind, where its values allow it: floating-point whole numbers (and, with
// `other_integers`, integers of another width) that the old integer kind holds exactly in that
// kind, date-times without a display format with the old one's. None when the values stay as
// they came (pandas' own integer kinds and true/false among them).
std::optional<Column> in_kind_of(const Column& old, const Column& values,
                                 bool other_integers = false);

}  // namespace quobel
