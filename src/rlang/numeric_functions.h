#pragma once
// The numeric functions of R mode: round, the element-wise functions (log with an optional
// base, log10, exp, sqrt, abs, floor, ceiling) and as.numeric.

#include <string>

#include "rlang/functions.h"

namespace quobel::rlang {

// Halves go to the even neighbour at the place rounded to; a finite number never rounds to
// not-a-number or an infinity.
Value round_values(const std::vector<Value>& args, const NamedValues& named, size_t rows);
// `name` is one of "log", "log10", "exp", "sqrt", "abs", "floor", "ceiling".
FunctionEntry maths_entry(std::string name);
Value as_numeric(const std::vector<Value>& args, const NamedValues& named, size_t rows);

// round() of one number to `digits` decimals (negative digits round to tens, hundreds, ...).
double round_half_even(double value, int64_t digits);

}  // namespace quobel::rlang
