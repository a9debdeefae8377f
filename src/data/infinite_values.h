#pragma once
// The one rule for infinite values: no statistic is worked out from a variable that holds one.
// Estimators, descriptive commands and collapse refuse such a variable by name, rather than
// show a mean of inf, a standard deviation of missing or a group turned missing.

#include <span>
#include <string>
#include <vector>

#include "frame/frame.h"

namespace quobel::data {

// True when the column holds an infinite value, in any row or in one of `rows`. Integers,
// true/false and texts hold none.
bool has_infinity(const Column& column);
bool has_infinity(const Column& column, std::span<const size_t> rows);

// StataError "x holds infinite values" for the first of `names` (numeric columns; text columns
// are passed over) with an infinite value in one of `rows`, or in any row when `rows` is absent.
void refuse_infinite(const Frame& frame, const std::vector<std::string>& names,
                     std::span<const size_t> rows);
void refuse_infinite(const Frame& frame, const std::vector<std::string>& names);

}  // namespace quobel::data
