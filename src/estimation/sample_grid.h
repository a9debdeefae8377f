#pragma once
// Percentiles, evenly spaced grids and histogram bins with the numeric library's rules, so that
// quantiles, density grids and bin counts agree with the peers value for value.

#include <span>
#include <vector>

namespace quobel::estimation {

// The linear-interpolation percentile of sorted values at fraction q (0..1): position
// (n − 1)·q between neighbours. NaN for no values or a q outside 0..1.
double linear_percentile(std::span<const double> sorted, double q);

// n evenly spaced points from a to b, both included: a + i·(b − a)/(n − 1), the last exactly b.
std::vector<double> linspace(double a, double b, size_t n);

// k equal bins over the range of the values (widened by 0.5 on each side when all are equal);
// each value counts (or adds its weight) in the bin it falls in, the last bin closed on the
// right. The values must be finite and there must be at least one; k at least 1.
struct Histogram {
    std::vector<double> edges;   // k + 1 edges
    std::vector<double> counts;  // k counts or sums of weights
};
Histogram histogram(std::span<const double> values, size_t k, std::span<const double> weights = {});

}  // namespace quobel::estimation
