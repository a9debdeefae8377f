/*
 * Converts a double to int64_t by dropping its fraction, with NaN and the infinities thrown out
 * first because neither has a whole-number value.
 */
#include "timeseries/whole_numbers.h"

#include <cmath>
#include <limits>

#include "text/unexpected.h"

namespace quobel::timeseries {

int64_t truncated(double value) {
    if (std::isnan(value)) throw unexpected::value_error_nan_to_integer();
    if (std::isinf(value)) throw unexpected::overflow_infinity_to_integer();
    const double whole = std::trunc(value);
    // Casting a double outside the int64_t range is undefined behaviour, so anything from 9.2e18
    // outwards, just inside the limit of about 9.22e18, goes to the nearer end instead.
    if (whole <= -9.2e18) return std::numeric_limits<int64_t>::min();
    if (whole >= 9.2e18) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(whole);
}

}  // namespace quobel::timeseries
