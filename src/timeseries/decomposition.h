#pragma once
// Classical seasonal decomposition with a two-sided centred moving average: the trend, the
// seasonal pattern (the mean by season of what the trend leaves, centred on 0 or scaled to
// mean 1) and the remainder. The trend and remainder are missing on the first and last
// period / 2 values, as the filter does not reach past the ends.

#include <cstdint>
#include <span>
#include <vector>

namespace quobel::timeseries {

enum class DecompositionModel { Additive, Multiplicative };

struct Decomposition {
    std::vector<double> trend;
    std::vector<double> seasonal;
    std::vector<double> resid;
};

// period >= 2 and values.size() >= 2 * period.
Decomposition seasonal_decompose(std::span<const double> values, int64_t period,
                                 DecompositionModel model);

}  // namespace quobel::timeseries
