#pragma once
// Moving values between R-mode vectors and the columns of a frame, and the pieces of a frame
// that verbs evaluate over.

#include <set>
#include <string>
#include <vector>

#include "frame/group.h"
#include "rlang/nodes.h"
#include "rlang/values.h"

namespace quobel::rlang {

// A vector as a frame column: a logical or integer vector with NA becomes an object column of
// its values and missing cells (the frame's own kinds hold no NA of their own).
Column frame_column(Vector vector);

// A value stored as a column of `rows` rows: a single value fills every row, a vector or a
// c() list must have one element per row (or exactly one, which repeats).
Column column_for_rows(Value value, size_t rows);

// The bare names an expression reads (the columns a piece of the frame must keep).
std::set<std::string> names_read(const Node& node);

// The given rows of the frame, keeping only the columns in `names` that the frame has.
FramePtr rows_of(const Frame& frame, const int64_t* rows, size_t count,
                 const std::set<std::string>& names);

// Single values, one per group, as one column.
Column column_of_values(const std::vector<Value>& values);

}  // namespace quobel::rlang
