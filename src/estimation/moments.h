#pragma once
// Means and central moments that keep their digits when the values sit on a large offset
// (1e12 + noise): every sum is pairwise, and the mean is held as a double m plus a small
// correction c, the mean of the deviations from m found in a second pass. The deviations
// (x - m) - c keep digits that x minus the rounded mean would lose, since m + c itself cannot
// be held more finely than the offset's last place.

#include <array>
#include <cmath>
#include <span>

namespace quobel::estimation {

struct SplitMean {
    double base = NAN;
    double correction = 0;
    double value() const { return base + correction; }
};

// The mean of the values: the pairwise sum over n, with the mean of the deviations from it as
// the correction. NaN for no values.
SplitMean split_mean(std::span<const double> values);
double accurate_mean(std::span<const double> values);

// Σ w·x / Σ w the same way, corrected by Σ w·(x - m) / Σ w. NaN when the weights sum to 0.
SplitMean split_weighted_mean(std::span<const double> values, std::span<const double> weights);
double accurate_weighted_mean(std::span<const double> values, std::span<const double> weights);

// Σ w (pairwise).
double weight_total(std::span<const double> weights);

// Σ d^2, Σ d^3 and Σ d^4 with d = (x - m) - c, pairwise.
std::array<double, 3> central_sums(std::span<const double> values, const SplitMean& mean);

// Σ w·d^2 with d = (x - m) - c, pairwise.
double weighted_squares(std::span<const double> values, std::span<const double> weights,
                        const SplitMean& mean);

}  // namespace quobel::estimation
