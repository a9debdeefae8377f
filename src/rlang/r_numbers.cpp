#include "rlang/r_numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace quobel::rlang {

namespace {

// What R's layout needs to know of one finite number written with `digits` significant digits:
// its sign, the power of ten of its leading digit, and how many significant digits are left
// once trailing zeros are dropped.
struct Digits {
    bool negative = false;
    int power = 0;
    int significant = 1;
    // Rounding to `digits` carries into a new leading digit that fixed notation would not show
    // (9996 with three digits is 1e+04 but stays 9996 in fixed notation).
    bool rounding_widens = false;
};

long double power_of_ten(int exponent) {
    return std::pow(10.0L, static_cast<long double>(exponent));
}

Digits digits_of(double x, int digits) {
    Digits out;
    if (x == 0) return out;
    out.negative = x < 0;
    const long double r = std::fabs(static_cast<long double>(x));
    int kp = static_cast<int>(std::floor(std::log10(r))) - digits + 1;
    long double scaled = r / power_of_ten(kp);
    if (scaled < power_of_ten(digits - 1)) {
        scaled *= 10;
        --kp;
    }
    long double alpha = std::nearbyint(scaled);
    out.significant = digits;
    for (int j = 1; j <= digits; ++j) {
        alpha /= 10;
        if (alpha != std::floor(alpha)) break;
        --out.significant;
    }
    if (out.significant == 0) {
        out.significant = 1;
        ++kp;
    }
    out.power = kp + digits - 1;
    const int right = std::clamp(digits - out.power, 0, 22);
    const long double fuzz = 0.5L / power_of_ten(right);
    out.rounding_widens = out.power > 0 && out.power <= 22 && r < power_of_ten(out.power) - fuzz;
    return out;
}

// The common layout of a set of numbers: fixed with `decimals`, or exponent form with
// `decimals` digits after the mantissa's point; `width` fits every finite one.
struct Layout {
    bool exponent = false;
    int decimals = 0;
    int width = 0;
};

Layout layout_of(const std::vector<double>& values, int digits) {
    bool negative = false, any = false;
    int right_most = INT_MIN, left_most = INT_MIN, left_least = INT_MAX, signed_left = INT_MIN;
    int significant = INT_MIN;
    for (double v : values) {
        if (!std::isfinite(v)) continue;
        any = true;
        const Digits d = digits_of(v, digits);
        int left = d.power + 1;
        if (d.rounding_widens) --left;
        const int sleft = (d.negative ? 1 : 0) + (left <= 0 ? 1 : left);
        negative = negative || d.negative;
        right_most = std::max(right_most, d.significant - left);
        left_most = std::max(left_most, left);
        left_least = std::min(left_least, left);
        signed_left = std::max(signed_left, sleft);
        significant = std::max(significant, d.significant);
    }
    Layout layout;
    if (!any) return layout;
    if (left_most < 0) signed_left = 1 + (negative ? 1 : 0);
    const int rgt = std::max(right_most, 0);
    const int fixed_width = signed_left + rgt + (rgt != 0 ? 1 : 0);
    const int exponent_digits = (left_most > 100 || left_least <= -99) ? 2 : 1;
    const int mantissa_decimals = significant - 1;
    const int exponent_width = (negative ? 1 : 0) + (mantissa_decimals > 0 ? 1 : 0) +
                               mantissa_decimals + 4 + exponent_digits;
    if (fixed_width <= exponent_width) {
        layout.decimals = rgt;
        layout.width = fixed_width;
    } else {
        layout.exponent = true;
        layout.decimals = mantissa_decimals;
        layout.width = exponent_width;
    }
    return layout;
}

std::string written(double v, const Layout& layout) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    if (v == 0) v = 0.0;  // no "-0"
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, layout.exponent ? "%.*e" : "%.*f", layout.decimals, v);
    return buffer;
}

constexpr uint64_t kRNaNBits = 0x7ff8'0000'0000'0a0eULL;

}  // namespace

double r_nan() {
    double value;
    std::memcpy(&value, &kRNaNBits, sizeof value);
    return value;
}

bool is_r_nan(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & ~(uint64_t{1} << 63)) == kRNaNBits;
}

std::string r_number_text(double value) {
    return written(value, layout_of({value}, 15));
}

std::vector<std::string> r_printed_numbers(const std::vector<double>& values) {
    const Layout layout = layout_of(values, 7);
    std::vector<std::string> cells;
    size_t width = static_cast<size_t>(layout.width);
    for (double v : values) {
        cells.push_back(std::isnan(v) && !is_r_nan(v) ? "NA" : written(v, layout));
        width = std::max(width, cells.back().size());
    }
    for (std::string& cell : cells) cell.insert(0, width - cell.size(), ' ');
    return cells;
}

}  // namespace quobel::rlang
