#pragma once
// Pairwise summation as the numeric library does it: blocks of 128 values summed with eight
// running sums, blocks combined pairwise, so a long column loses only O(log n) roundings.
// The term of each value comes from `term` (NaN-free by the caller's choice: return 0 to skip).

#include <cstddef>
#include <span>

namespace quobel::estimation {

template <class Term>
double pairwise_sum(std::span<const double> values, const Term& term) {
    const size_t n = values.size();
    if (n < 8) {
        double sum = 0;
        for (double v : values) sum += term(v);
        return sum;
    }
    if (n <= 128) {
        double r[8];
        for (size_t k = 0; k < 8; ++k) r[k] = term(values[k]);
        size_t i = 8;
        for (; i + 8 <= n; i += 8)
            for (size_t k = 0; k < 8; ++k) r[k] += term(values[i + k]);
        double sum = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i) sum += term(values[i]);
        return sum;
    }
    size_t half = n / 2;
    half -= half % 8;
    return pairwise_sum(values.first(half), term) + pairwise_sum(values.subspan(half), term);
}

// The count, pairwise sum, smallest and largest of the values that are not NaN, in one pass.
struct Totals {
    long long count = 0;
    double sum = 0;
    double low = __builtin_inf();
    double high = -__builtin_inf();
};

inline Totals present_totals(std::span<const double> values) {
    if (values.size() > 128) {
        size_t half = values.size() / 2;
        half -= half % 8;
        const Totals a = present_totals(values.first(half));
        const Totals b = present_totals(values.subspan(half));
        return {a.count + b.count, a.sum + b.sum, a.low < b.low ? a.low : b.low,
                a.high > b.high ? a.high : b.high};
    }
    Totals out;
    double r[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    size_t i = 0;
    for (; i + 8 <= values.size(); i += 8) {
        for (size_t k = 0; k < 8; ++k) {
            const double v = values[i + k];
            const bool present = v == v;
            r[k] += present ? v : 0.0;
            out.count += present;
            out.low = v < out.low ? v : out.low;  // NaN compares false
            out.high = v > out.high ? v : out.high;
        }
    }
    out.sum = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
    for (; i < values.size(); ++i) {
        const double v = values[i];
        if (v != v) continue;
        out.sum += v;
        ++out.count;
        out.low = v < out.low ? v : out.low;
        out.high = v > out.high ? v : out.high;
    }
    return out;
}

}  // namespace quobel::estimation
