#pragma once
// The printed form of an R-mode value: a frame as a tibble (its size, a groups line for a
// grouped frame, then its first rows), a vector as one "[1] " line, a single value as R's
// console shows it.

#include <string>

#include "rlang/values.h"

namespace quobel::rlang {

std::string show(const Value& value);

// The row block of a frame: the first SHOWN_ROWS rows as a right-justified text table (column
// names, then one line per row; numeric columns' names have a blank in front; missing cells
// are NA), then "# ... <n> more rows" when rows were left out. A frame without rows gives the
// line of column names.
std::string rows_text(const Frame& frame);

}  // namespace quobel::rlang
