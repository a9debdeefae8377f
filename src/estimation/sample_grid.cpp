/*
 * Turns numbers into percentiles, evenly spaced points and bin counts, with no state kept between
 * calls. The histogram takes its edges from the grid function and then uses those stored edges,
 * not the arithmetic alone, to settle which bin a value belongs to. Large unweighted inputs are
 * counted on several threads into separate tallies that are added at the end, while other inputs
 * are counted in one loop.
 */
#include "estimation/sample_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "frame/parallel.h"

namespace quobel::estimation {

double linear_percentile(std::span<const double> sorted, double q) {
    // Written as a negated range test so that a NaN q also gives NaN instead of reaching the cast
    // to an index.
    if (sorted.empty() || !(q >= 0 && q <= 1)) return std::numeric_limits<double>::quiet_NaN();
    const double position = static_cast<double>(sorted.size() - 1) * q;
    const double below = std::floor(position);
    const auto lower = static_cast<size_t>(below);
    // At q = 1 the lower index is already the last one, so the upper index is held there and the
    // step becomes zero.
    const size_t upper = std::min(lower + 1, sorted.size() - 1);
    const double t = position - below;
    const double a = sorted[lower];
    const double b = sorted[upper];
    const double step = b - a;
    // Interpolates from the nearer neighbour, as the numeric library does.
    return t >= 0.5 ? b - step * (1 - t) : a + step * t;
}

std::vector<double> linspace(double a, double b, size_t n) {
    std::vector<double> out(n);
    if (n == 0) return out;
    if (n == 1) {
        out[0] = a;
        return out;
    }
    const double divisions = static_cast<double>(n - 1);
    const double delta = b - a;
    const double step = delta / divisions;
    for (size_t i = 0; i < n; ++i) {
        const double index = static_cast<double>(i);
        // A range so small that its step rounds to zero would collapse every point onto a, so
        // there the index is divided before it is multiplied by the range.
        out[i] = (step == 0 ? index / divisions * delta : index * step) + a;
    }
    // Rounding in the loop can leave the last point slightly off b, and the histogram needs its
    // last edge to equal the upper bound.
    out[n - 1] = b;
    return out;
}

Histogram histogram(std::span<const double> values, size_t k, std::span<const double> weights) {
    if (k == 0) throw std::invalid_argument("histogram: at least one bin");
    if (values.empty()) throw std::invalid_argument("histogram: no values");
    if (!weights.empty() && weights.size() != values.size())
        throw std::invalid_argument("histogram: weights do not match the values");
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    double first = *low;
    double last = *high;
    if (!std::isfinite(first) || !std::isfinite(last))
        throw std::invalid_argument("histogram: the values must be finite");
    // Equal values would make the span zero and the bin index a division by zero; three values of
    // 4 get the range 3.5 to 4.5 instead.
    if (first == last) {
        first -= 0.5;
        last += 0.5;
    }
    Histogram out{linspace(first, last, k + 1), std::vector<double>(k, 0.0)};
    const double span = last - first;
    const auto bins = static_cast<double>(k);
    auto bin_of = [&](double v) {
        auto index = static_cast<size_t>((v - first) / span * bins);
        // The largest value maps to exactly k, one past the end, and belongs in the last bin.
        if (index == k) --index;
        // The division can land one bin off near an edge; the edges decide.
        if (v < out.edges[index]) --index;
        // The last bin is exempt because the maximum equals its right edge and must stay in it.
        if (v >= out.edges[index + 1] && index != k - 1) ++index;
        return index;
    };
    // Sums of fractional weights depend on the order of addition, so weighted input stays in this
    // single loop whatever its size.
    if (!weights.empty() || values.size() < (size_t{1} << 21)) {
        for (size_t i = 0; i < values.size(); ++i)
            out.counts[bin_of(values[i])] += weights.empty() ? 1.0 : weights[i];
        return out;
    }
    // Counts of many values are whole numbers, so adding them up chunk by chunk on several
    // threads gives exactly the same counts.
    const size_t chunks = std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency()));
    // One tally per chunk, so the threads share no counter and need no lock.
    std::vector<std::vector<int64_t>> partial(chunks, std::vector<int64_t>(k, 0));
    parallel_chunks(values.size(), chunks, [&](size_t chunk, size_t begin, size_t end) {
        std::vector<int64_t>& counts = partial[chunk];
        for (size_t i = begin; i < end; ++i) ++counts[bin_of(values[i])];
    });
    for (const std::vector<int64_t>& counts : partial)
        for (size_t b = 0; b < k; ++b) out.counts[b] += static_cast<double>(counts[b]);
    return out;
}

}  // namespace quobel::estimation
