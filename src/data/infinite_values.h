#pragma once
// The one rule for infinite values: no statistic is worked out from a variable that holds one.
// Estimators, descriptive commands and collapse refuse such a variable by name, rather than
// show a mean of inf, a standard deviation of missing or a group turned missing.

#include <span>
#include <string>
#include <string_view>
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

// The same rule for the weights of the selected rows: StataError "w holds infinite values" when
// the weight is a column of `frame`, else "the weight w*2 holds infinite values".
void refuse_infinite_weights(std::span<const double> weights, std::string_view weight_exp,
                             const Frame& frame);

}  // namespace quobel::data
