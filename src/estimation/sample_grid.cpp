#include "estimation/sample_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace quobel::estimation {

double linear_percentile(std::span<const double> sorted, double q) {
    if (sorted.empty() || !(q >= 0 && q <= 1)) return std::numeric_limits<double>::quiet_NaN();
    const double position = static_cast<double>(sorted.size() - 1) * q;
    const double below = std::floor(position);
    const auto lower = static_cast<size_t>(below);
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
        out[i] = (step == 0 ? index / divisions * delta : index * step) + a;
    }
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
    if (first == last) {
        first -= 0.5;
        last += 0.5;
    }
    Histogram out{linspace(first, last, k + 1), std::vector<double>(k, 0.0)};
    const double span = last - first;
    const auto bins = static_cast<double>(k);
    for (size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        auto index = static_cast<size_t>((v - first) / span * bins);
        if (index == k) --index;
        // The division can land one bin off near an edge; the edges decide.
        if (v < out.edges[index]) --index;
        if (v >= out.edges[index + 1] && index != k - 1) ++index;
        out.counts[index] += weights.empty() ? 1.0 : weights[i];
    }
    return out;
}

}  // namespace quobel::estimation
