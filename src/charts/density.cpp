/*
 * Estimates smoothed density curves, one for the whole variable or one per group. _density_series
 * drives the work: it reads the numbers, splits the rows into groups, drops rows without a value
 * or a usable weight, checks the number of groups, and only then computes. For each group the
 * values are sorted once; the bandwidth comes from the option or from the data, the grid follows
 * from the bandwidth, and the curve from both, so that order is fixed.
 */
#include "charts/density.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <thread>

#include "charts/data_helpers.h"
#include "core/errors.h"
#include "estimation/sample_grid.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "frame/parallel.h"
#include "frame/sort.h"

namespace quobel::charts {

namespace {

// The kernel is zero from this many bandwidths away from its centre, so it sets both the reach of
// the sums and the margin of the grid.
constexpr double kSqrt5 = 2.23606797749979;
constexpr double kKernelScale = 0.33541019662496846;  // 0.75 / sqrt(5)

double sample_sd(std::span<const double> values) {
    const size_t n = values.size();
    // A single value would divide by zero below; no spread is reported instead.
    if (n <= 1) return 0.0;
    double mean = 0.0;
    for (double v : values) mean += v;
    mean /= static_cast<double>(n);
    double squares = 0.0;
    for (double v : values) squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<double>(n - 1));
}

double median_of_sorted(const std::vector<double>& sorted) {
    const size_t n = sorted.size();
    // Needs at least one value: an empty vector would be read before its start.
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

// The bandwidth of values already in ascending order.
double bandwidth_of_sorted(std::span<const double> sorted) {
    const size_t n = sorted.size();
    const double sd = sample_sd(sorted);
    const double q75 = estimation::linear_percentile(sorted, 0.75);
    const double q25 = estimation::linear_percentile(sorted, 0.25);
    // The smaller of the two spreads is used, so a few far values that swell the standard
    // deviation do not flatten the curve. With a deviation of 2, quartiles 1.349 apart and 32
    // values, the spread is 1, 32 to the power 0.2 is 2, and the bandwidth is 0.45. When the
    // quartiles coincide, the deviation stands alone.
    double spread = q75 > q25 ? std::min(sd, (q75 - q25) / 1.349) : sd;
    // Values that are all equal have no spread; 1 stands in so that the bandwidth stays above
    // zero.
    if (!(spread > 0.0)) spread = sd != 0.0 ? sd : 1.0;
    return 0.9 * spread / std::pow(static_cast<double>(n), 0.2);
}

}  // namespace

double stata_bandwidth(std::span<const double> values) {
    // Works on a copy, so the caller's values keep their order.
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    return bandwidth_of_sorted(sorted);
}

// Gives the height of the curve at each grid point. Empty weights count as 1 for each value;
// otherwise there must be one weight per value. The width and the total of the weights must be
// above zero, as both divide the result.
std::vector<double> epanechnikov_density(std::span<const double> values,
                                         std::span<const double> weights,
                                         std::span<const double> grid, double width) {
    // Sorted once, so each grid point sums only the values within reach of the kernel.
    std::vector<size_t> order(values.size());
    // The order is sorted rather than the values, so that each weight moves with its value. Values
    // already ascending, as _density_series passes them, keep the identity order and skip the
    // sort.
    std::iota(order.begin(), order.end(), size_t{0});
    if (!std::is_sorted(values.begin(), values.end()))
        std::stable_sort(order.begin(), order.end(),
                         [&values](size_t a, size_t b) { return values[a] < values[b]; });
    std::vector<double> x(values.size()), w(values.size());
    double total = 0.0;
    for (size_t i = 0; i < order.size(); ++i) {
        x[i] = values[order[i]];
        w[i] = weights.empty() ? 1.0 : weights[order[i]];
        total += w[i];
    }
    const double reach = kSqrt5 * width;
    std::vector<double> density(grid.size());
    // Small jobs, under four million pairs of value and grid point, run as one chunk. Larger ones
    // use up to eight; hardware_concurrency may answer 0, hence the floor of 1.
    const size_t chunks =
        values.size() * grid.size() < 4'000'000
            ? 1
            : std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency()));
    parallel_chunks(grid.size(), chunks, [&](size_t, size_t begin, size_t end) {
        // Each chunk writes only its own stretch of density and just reads x and w, so no lock is
        // needed.
        for (size_t p = begin; p < end; ++p) {
            const double g = grid[p];
            // The values are ascending, so the sum starts at the first one inside the reach and
            // stops at the first one past it.
            auto first = std::upper_bound(x.begin(), x.end(), g - reach);
            double sum = 0.0;
            for (auto it = first; it != x.end() && *it < g + reach; ++it) {
                const double z = (g - *it) / width;
                // Rounding in g - reach and g + reach can let in a value right at the edge, where
                // the kernel's term could turn slightly negative.
                if (std::fabs(z) < kSqrt5)
                    sum +=
                        w[static_cast<size_t>(it - x.begin())] * kKernelScale * (1.0 - z * z / 5.0);
            }
            // The total covers all the weights, not just those within reach, which makes the area
            // under the curve 1. A lone value of weight 1 with width 2 peaks at 0.3354 / 2, about
            // 0.168.
            density[p] = sum / (width * total);
        }
    });
    return density;
}

std::vector<double> _density_grid(std::span<const double> values, double width) {
    // The values must not be empty, as both ends are dereferenced. The margin lets the curve come
    // down to zero at both ends: values from 1 to 10 with width 2 give a grid from about -3.47 to
    // 14.47.
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const double reach = kSqrt5 * width;
    return estimation::linspace(*low - reach, *high + reach, KDE_POINTS);
}

std::vector<DensitySeries> _density_series(const Session& session, const Frame& frame,
                                           const std::string& variable,
                                           const std::optional<std::string>& by,
                                           const Weights& weights, const Command& command,
                                           bool violins) {
    const std::vector<double> numbers = _numeric(frame, variable);
    // An infinite value would make the grid's ends infinite, so it is refused before any grouping.
    refuse_infinite(numbers, variable);
    struct Piece {
        std::string name;
        std::vector<int64_t> rows;
    };
    std::vector<Piece> pieces;
    if (by) {
        const Column& column = frame.column(*by);
        const Groups groups = group_columns({&column}, GroupOrder::Sorted);
        const GroupMembers members = group_members(groups);
        std::vector<int64_t> firsts;
        for (size_t g = 0; g < groups.count(); ++g) firsts.push_back(groups.first_row[g]);
        // Names are made for every group, the missing one included, so that names[g] matches group
        // g; the missing group is skipped afterwards.
        const std::vector<std::string> names = _labels(session, *by, take(column, firsts));
        for (size_t g = 0; g < groups.count(); ++g) {
            if (column.is_missing(static_cast<size_t>(groups.first_row[g]))) continue;
            pieces.push_back(
                {names[g], std::vector<int64_t>(members.rows.begin() + members.offsets[g],
                                                members.rows.begin() + members.offsets[g + 1])});
        }
    } else {
        Piece all{variable, std::vector<int64_t>(frame.nrows())};
        std::iota(all.rows.begin(), all.rows.end(), int64_t{0});
        pieces.push_back(std::move(all));
    }
    const std::optional<double> chosen_width = bandwidth_option(command);

    // The kept values of each group, counted before any curve is estimated.
    struct Kept {
        std::string name;
        std::vector<double> values, weights;
    };
    std::vector<Kept> usable;
    for (const Piece& piece : pieces) {
        Kept kept{piece.name, {}, {}};
        for (int64_t row : piece.rows) {
            const size_t r = static_cast<size_t>(row);
            // The value and its weight are kept or dropped together, so the two lists stay in
            // step.
            if (std::isnan(numbers[r]) || !usable_weight(weights, r)) continue;
            kept.values.push_back(numbers[r]);
            if (weights) kept.weights.push_back((*weights)[r]);
        }
        // A group with fewer than two usable values is left out without an error, and does not
        // count towards the limits below. Only when no group is left does the chart fail.
        if (kept.values.size() >= 2) usable.push_back(std::move(kept));
    }
    if (usable.empty()) throw StataError("not enough observations to estimate a density");
    if (violins && usable.size() > static_cast<size_t>(MAX_VIOLINS))
        throw StataError(std::to_string(usable.size()) +
                         " groups are more violins than fit side by side (" +
                         std::to_string(MAX_VIOLINS) + "); filter with `if`");
    if (!violins && usable.size() > static_cast<size_t>(MAX_SERIES))
        throw StataError(std::to_string(usable.size()) + " groups is more than the " +
                         std::to_string(MAX_SERIES) +
                         " colours a chart can tell apart; filter with `if`");

    std::vector<DensitySeries> found;
    for (const Kept& kept : usable) {
        // In ascending order once, for the bandwidth, the median and the kernel sums alike.
        const Column kept_column(kept.values);
        // Sorting gives row positions, so the weights can be put in the same order as the values.
        // Without weights sorted_weights stays empty, which epanechnikov_density reads as equal
        // weights.
        const std::vector<int64_t> order = sort_order({ColumnSortKey{&kept_column, true}});
        std::vector<double> sorted(kept.values.size()), sorted_weights(kept.weights.size());
        for (size_t i = 0; i < order.size(); ++i) {
            sorted[i] = kept.values[static_cast<size_t>(order[i])];
            if (weights) sorted_weights[i] = kept.weights[static_cast<size_t>(order[i])];
        }
        DensitySeries series;
        series.name = kept.name;
        // A width from bwidth() applies to each group alike; otherwise each group gets its own.
        // The weights shape only the curve: this bandwidth, the median and n are taken from the
        // plain values.
        series.width = chosen_width ? *chosen_width : bandwidth_of_sorted(sorted);
        series.grid = _density_grid(sorted, series.width);
        series.density = epanechnikov_density(sorted, sorted_weights, series.grid, series.width);
        series.median = median_of_sorted(sorted);
        series.n = static_cast<int64_t>(kept.values.size());
        found.push_back(std::move(series));
    }
    return found;
}

}  // namespace quobel::charts
