#pragma once
// Kernel density estimates: the default bandwidth (0.9 min(sd, IQR/1.349) n^-1/5), the
// Epanechnikov kernel of unit variance, the grid a curve is drawn on, and one curve per group.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "charts/catalogue.h"

namespace quobel::charts {

struct DensitySeries {
    std::string name;
    std::vector<double> grid;
    std::vector<double> density;
    double median = 0.0;  // of the kept values, unweighted
    int64_t n = 0;
    double width = 0.0;
};

double stata_bandwidth(std::span<const double> values);

// The density at each grid point: sum of w K((g - x) / width) over width * sum of w. No
// weights means every weight is 1.
std::vector<double> epanechnikov_density(std::span<const double> values,
                                         std::span<const double> weights,
                                         std::span<const double> grid, double width);

// KDE_POINTS points from min - sqrt(5) width to max + sqrt(5) width.
std::vector<double> _density_grid(std::span<const double> values, double width);

// One curve per group of `by` (ascending stored value; missing values in no group), or one
// for all rows; groups with fewer than 2 kept rows are left out. Curves are told apart by
// colour (at most MAX_SERIES) unless they are violins, which stand side by side in one colour
// (at most MAX_VIOLINS).
std::vector<DensitySeries> _density_series(const Session& session, const Frame& frame,
                                           const std::string& variable,
                                           const std::optional<std::string>& by,
                                           const Weights& weights, const Command& command,
                                           bool violins = false);

}  // namespace quobel::charts
