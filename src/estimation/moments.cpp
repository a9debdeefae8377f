/*
 * Computes means and central moments through one recursive pairwise summer. The mean functions sum
 * once for a base and again for the deviations from it; the moment functions then subtract the two
 * parts separately, so the SplitMean they get must come from the same values. Weighted functions
 * index both spans by the length of the values, so the weights must be at least as long.
 */
#include "estimation/moments.h"

#include <cmath>
#include <cstddef>

namespace quobel::estimation {

namespace {

// Σ term(i) for i in [first, last): blocks of up to 64 terms added in order, blocks combined
// pairwise, so the rounding grows with log n rather than n.
template <size_t Width, class Term>
std::array<double, Width> sums_of(size_t first, size_t last, const Term& term) {
    std::array<double, Width> out{};
    if (last - first <= 64) {
        for (size_t i = first; i < last; ++i) {
            const std::array<double, Width> t = term(i);
            for (size_t k = 0; k < Width; ++k) out[k] += t[k];
        }
        return out;
    }
    // More than 64 terms remain, so both halves are non-empty and the recursion ends: 100 terms
    // become 50 and 50.
    const size_t middle = first + (last - first) / 2;
    const std::array<double, Width> a = sums_of<Width>(first, middle, term);
    const std::array<double, Width> b = sums_of<Width>(middle, last, term);
    for (size_t k = 0; k < Width; ++k) out[k] = a[k] + b[k];
    return out;
}

template <class Term>
double sum_of(size_t n, const Term& term) {
    return sums_of<1>(0, n, [&](size_t i) { return std::array<double, 1>{term(i)}; })[0];
}

}  // namespace

SplitMean split_mean(std::span<const double> values) {
    const size_t n = values.size();
    if (n == 0) return {};
    SplitMean out;
    out.base = sum_of(n, [&](size_t i) { return values[i]; }) / static_cast<double>(n);
    // With an infinite base the second pass could compute inf - inf; stopping here leaves the
    // correction at 0, so value() stays infinite.
    if (!std::isfinite(out.base)) return out;
    out.correction =
        sum_of(n, [&](size_t i) { return values[i] - out.base; }) / static_cast<double>(n);
    return out;
}

double accurate_mean(std::span<const double> values) {
    return split_mean(values).value();
}

double weight_total(std::span<const double> weights) {
    return sum_of(weights.size(), [&](size_t i) { return weights[i]; });
}

SplitMean split_weighted_mean(std::span<const double> values, std::span<const double> weights) {
    const size_t n = values.size();
    const double total = weight_total(weights);
    // Only a zero total is caught here; a NaN total goes on to make a NaN base and returns below.
    if (!(total != 0)) return {};
    SplitMean out;
    out.base = sum_of(n, [&](size_t i) { return weights[i] * values[i]; }) / total;
    if (!std::isfinite(out.base)) return out;
    out.correction =
        sum_of(n, [&](size_t i) { return weights[i] * (values[i] - out.base); }) / total;
    return out;
}

double accurate_weighted_mean(std::span<const double> values, std::span<const double> weights) {
    return split_weighted_mean(values, weights).value();
}

std::array<double, 3> central_sums(std::span<const double> values, const SplitMean& mean) {
    return sums_of<3>(0, values.size(), [&](size_t i) {
        // Adding the correction to the base first would round it away: near 1e12 doubles are about
        // 0.00012 apart.
        const double d = (values[i] - mean.base) - mean.correction, d2 = d * d;
        return std::array<double, 3>{d2, d2 * d, d2 * d2};
    });
}

double weighted_squares(std::span<const double> values, std::span<const double> weights,
                        const SplitMean& mean) {
    return sum_of(values.size(), [&](size_t i) {
        const double d = (values[i] - mean.base) - mean.correction;
        return weights[i] * d * d;
    });
}

}  // namespace quobel::estimation
