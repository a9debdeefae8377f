#pragma once
// Pairwise summation as the numeric library does it, over the whole column: blocks of 128
// values summed with eight running sums, blocks combined pairwise, so a long column loses only
// O(log n) roundings.
// The term of each value comes from `term` (NaN-free by the caller's choice: return 0 to skip).
// Values of any numeric type are read as doubles where they lie, without a converted copy. On
// long columns the halves at the top of the tree are summed on several threads and combined in
// the same order, so the sums are the same to the bit as on one thread.

#include <cstddef>
#include <span>
#include <thread>
#include <type_traits>

namespace quobel::estimation {

namespace pairwise {

// Halves of at least this many values go to threads of their own, down to kThreadLevels
// levels of the tree (eight parts).
inline constexpr size_t kThreadedValues = size_t{1} << 18;
inline constexpr int kThreadLevels = 3;

inline size_t half_of(size_t n) {
    size_t half = n / 2;
    return half - half % 8;
}

// f(first half) and f(second half), the first on a thread of its own when the values are many
// and levels remain; combine(a, b) of the two.
template <class V, class F, class Combine>
auto split(std::span<const V> values, int levels, const F& f, const Combine& combine) {
    const size_t half = half_of(values.size());
    if (levels <= 0 || values.size() < 2 * kThreadedValues) {
        const auto a = f(values.first(half), 0);
        const auto b = f(values.subspan(half), 0);
        return combine(a, b);
    }
    decltype(f(values.first(half), 0)) a{};
    std::thread first([&] { a = f(values.first(half), levels - 1); });
    const auto b = f(values.subspan(half), levels - 1);
    first.join();
    return combine(a, b);
}

template <class V, class Term>
double sum_of(std::span<const V> values, const Term& term, int levels) {
    const size_t n = values.size();
    if (n < 8) {
        double sum = 0;
        for (V v : values) sum += term(static_cast<double>(v));
        return sum;
    }
    if (n <= 128) {
        double r[8];
        for (size_t k = 0; k < 8; ++k) r[k] = term(static_cast<double>(values[k]));
        size_t i = 8;
        for (; i + 8 <= n; i += 8)
            for (size_t k = 0; k < 8; ++k) r[k] += term(static_cast<double>(values[i + k]));
        double sum = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i) sum += term(static_cast<double>(values[i]));
        return sum;
    }
    return split(
        values, levels, [&](std::span<const V> part, int left) { return sum_of(part, term, left); },
        [](double a, double b) { return a + b; });
}

}  // namespace pairwise

template <class V, class Term>
double pairwise_sum(std::span<const V> values, const Term& term) {
    return pairwise::sum_of(values, term, pairwise::kThreadLevels);
}

// The count, pairwise sum, smallest and largest of the values that are not NaN, in one pass.
struct Totals {
    long long count = 0;
    double sum = 0;
    double low = __builtin_inf();
    double high = -__builtin_inf();
};

namespace pairwise {

template <class V>
Totals totals_of(std::span<const V> values, int levels) {
    if (values.size() > 128)
        return split(
            values, levels, [](std::span<const V> part, int left) { return totals_of(part, left); },
            [](const Totals& a, const Totals& b) {
                return Totals{a.count + b.count, a.sum + b.sum, a.low < b.low ? a.low : b.low,
                              a.high > b.high ? a.high : b.high};
            });
    // Eight running sums (named, so that they stay in registers) and two lanes of extremes.
    Totals out;
    double r0 = 0, r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0, r6 = 0, r7 = 0;
    double low0 = __builtin_inf(), low1 = low0, high0 = -low0, high1 = high0;
    long long count = 0;
    auto take = [&count](double& r, double& low, double& high, V value) {
        const double v = static_cast<double>(value);
        const bool present = v == v;
        r += present ? v : 0.0;
        count += present;
        low = v < low ? v : low;  // NaN compares false
        high = v > high ? v : high;
    };
    const V* p = values.data();
    size_t i = 0;
    for (; i + 8 <= values.size(); i += 8) {
        take(r0, low0, high0, p[i]);
        take(r1, low1, high1, p[i + 1]);
        take(r2, low0, high0, p[i + 2]);
        take(r3, low1, high1, p[i + 3]);
        take(r4, low0, high0, p[i + 4]);
        take(r5, low1, high1, p[i + 5]);
        take(r6, low0, high0, p[i + 6]);
        take(r7, low1, high1, p[i + 7]);
    }
    out.sum = ((r0 + r1) + (r2 + r3)) + ((r4 + r5) + (r6 + r7));
    out.count = count;
    out.low = low1 < low0 ? low1 : low0;
    out.high = high1 > high0 ? high1 : high0;
    for (; i < values.size(); ++i) {
        const double v = static_cast<double>(values[i]);
        if (v != v) continue;
        out.sum += v;
        ++out.count;
        out.low = v < out.low ? v : out.low;
        out.high = v > out.high ? v : out.high;
    }
    // Read in turn, an extreme of 0 is the first zero met (a later -0.0 or 0.0 does not
    // compare below it), whichever lane found one: the same sign as one pass would give.
    if constexpr (std::is_floating_point_v<V>) {
        if (out.low == 0 || out.high == 0) {
            for (V v : values)
                if (v == 0) {
                    if (out.low == 0) out.low = static_cast<double>(v);
                    if (out.high == 0) out.high = static_cast<double>(v);
                    break;
                }
        }
    }
    return out;
}

}  // namespace pairwise

template <class V>
Totals present_totals(std::span<const V> values) {
    return pairwise::totals_of(values, pairwise::kThreadLevels);
}

}  // namespace quobel::estimation
