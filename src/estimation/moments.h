#pragma once
// Means and central moments that keep their digits when the values sit on a large offset
// (1e12 + noise): every sum is pairwise, the mean is corrected by a second pass over the
// deviations from a first estimate, and the moments are sums of powers of the deviations from
// that mean.

#include <array>
#include <span>

namespace quobel::estimation {

// The mean of the values: the pairwise sum over n, plus the mean of the deviations from it.
// NaN for no values.
double accurate_mean(std::span<const double> values);

// Σ w·x / Σ w the same way, corrected by Σ w·(x - m) / Σ w. NaN when the weights sum to 0.
double accurate_weighted_mean(std::span<const double> values, std::span<const double> weights);

// Σ w (pairwise).
double weight_total(std::span<const double> weights);

// Σ (x - mean)^2, Σ (x - mean)^3 and Σ (x - mean)^4, pairwise.
std::array<double, 3> central_sums(std::span<const double> values, double mean);

// Σ w·(x - mean)^2, pairwise.
double weighted_squares(std::span<const double> values, std::span<const double> weights,
                        double mean);

}  // namespace quobel::estimation
