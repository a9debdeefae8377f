#include "timeseries/decomposition.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace quobel::timeseries {

namespace {

const double kMissing = std::numeric_limits<double>::quiet_NaN();

// The centred moving average: period weights of 1/period for an odd period; for an even one
// period + 1 weights, the two ends halved.
std::vector<double> centred_trend(std::span<const double> values, size_t period) {
    std::vector<double> weights;
    if (period % 2 == 1) {
        weights.assign(period, 1.0 / static_cast<double>(period));
    } else {
        weights.assign(period + 1, 1.0 / static_cast<double>(period));
        weights.front() = weights.back() = 0.5 / static_cast<double>(period);
    }
    const size_t half = weights.size() / 2;
    const size_t n = values.size();
    std::vector<double> trend(n, kMissing);
    for (size_t i = half; i + half < n; ++i) {
        double sum = 0.0;
        for (size_t j = 0; j < weights.size(); ++j) sum += weights[j] * values[i - half + j];
        trend[i] = sum;
    }
    return trend;
}

}  // namespace

Decomposition seasonal_decompose(std::span<const double> values, int64_t period,
                                 DecompositionModel model) {
    if (period < 2 || values.size() < 2 * static_cast<size_t>(period))
        throw std::invalid_argument("seasonal_decompose: too few values for the period");
    const size_t m = static_cast<size_t>(period);
    const size_t n = values.size();
    const bool additive = model == DecompositionModel::Additive;
    Decomposition parts;
    parts.trend = centred_trend(values, m);

    std::vector<double> detrended(n);
    for (size_t i = 0; i < n; ++i)
        detrended[i] = additive ? values[i] - parts.trend[i] : values[i] / parts.trend[i];
    std::vector<double> pattern(m, 0.0);
    for (size_t s = 0; s < m; ++s) {
        double sum = 0.0;
        size_t count = 0;
        for (size_t i = s; i < n; i += m)
            if (!std::isnan(detrended[i])) {
                sum += detrended[i];
                ++count;
            }
        pattern[s] = count ? sum / static_cast<double>(count) : kMissing;
    }
    double mean = 0.0;
    for (double p : pattern) mean += p;
    mean /= static_cast<double>(m);
    for (double& p : pattern) p = additive ? p - mean : p / mean;

    parts.seasonal.resize(n);
    parts.resid.resize(n);
    for (size_t i = 0; i < n; ++i) {
        parts.seasonal[i] = pattern[i % m];
        parts.resid[i] =
            additive ? detrended[i] - parts.seasonal[i] : detrended[i] / parts.seasonal[i];
    }
    return parts;
}

}  // namespace quobel::timeseries
