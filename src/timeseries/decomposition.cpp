#include "timeseries/decomposition.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace quobel::timeseries {

namespace {

const double kMissing = std::numeric_limits<double>::quiet_NaN();

// A sum kept with Neumaier's compensation, so that a running sum over a million steps, adding
// a value and taking one away at each, stays as exact as one summed afresh.
class CompensatedSum {
  public:
    void add(double x) {
        const double t = sum_ + x;
        carry_ += std::fabs(sum_) >= std::fabs(x) ? (sum_ - t) + x : (x - t) + sum_;
        sum_ = t;
    }
    double value() const { return sum_ + carry_; }

  private:
    double sum_ = 0.0;
    double carry_ = 0.0;
};

// The weights of the centred moving average: 1/period each for an odd period; for an even one
// period + 1 weights, the two ends halved.
std::vector<double> trend_weights(size_t period) {
    std::vector<double> weights;
    if (period % 2 == 1) {
        weights.assign(period, 1.0 / static_cast<double>(period));
    } else {
        weights.assign(period + 1, 1.0 / static_cast<double>(period));
        weights.front() = weights.back() = 0.5 / static_cast<double>(period);
    }
    return weights;
}

// Up to this period the moving average is summed weight by weight for every value, as
// statsmodels' filter sums it, so that its figures agree to the last digit; past it, along the
// series, whose cost does not grow with the period.
constexpr size_t kWeightedPeriods = 64;

std::vector<double> weighted_trend(std::span<const double> values, size_t period) {
    const std::vector<double> weights = trend_weights(period);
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

// The sum of the window's full-weight values runs along the series, a value in and a value out
// at each step, with the halved ends of an even period added to it.
std::vector<double> running_trend(std::span<const double> values, size_t period) {
    const bool odd = period % 2 == 1;
    const size_t half = period / 2;
    const size_t n = values.size();
    const size_t inner = odd ? period : period - 1;  // the values of full weight
    std::vector<double> trend(n, kMissing);
    if (n < 2 * half + 1) return trend;
    CompensatedSum sum;
    const size_t first = odd ? 0 : 1;  // where the first window's full-weight values start
    for (size_t j = first; j < first + inner; ++j) sum.add(values[j]);
    for (size_t i = half; i + half < n; ++i) {
        const size_t start = i - half + first;
        if (i > half) {
            sum.add(values[start + inner - 1]);
            sum.add(-values[start - 1]);
        }
        const double ends = odd ? 0.0 : 0.5 * (values[i - half] + values[i + half]);
        trend[i] = (sum.value() + ends) / static_cast<double>(period);
    }
    return trend;
}

// The centred moving average of the series.
std::vector<double> centred_trend(std::span<const double> values, size_t period) {
    return period <= kWeightedPeriods ? weighted_trend(values, period)
                                      : running_trend(values, period);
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
