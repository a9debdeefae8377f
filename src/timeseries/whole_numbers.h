#pragma once
// Numbers typed in options (delta, window, period) truncated towards zero to whole numbers,
// failing as Python's int() does on a non-finite value rather than turning it into one.

#include <cstdint>

namespace quobel::timeseries {

// UnexpectedError ValueError for NaN and OverflowError for an infinity; values beyond the
// 64-bit range are held at its ends.
int64_t truncated(double value);

}  // namespace quobel::timeseries
