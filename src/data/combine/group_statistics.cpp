/*
 * Computes one number per group from a list of values and a parallel list of group numbers. A
 * caller turns an aggregation name into a Statistic, and group_statistic sends that to the helper
 * that does the work, with sums, means and standard deviations sharing one compensated
 * accumulator. The helpers for doubles pass over rows with a negative group number and rows whose
 * value is NaN, while the two functions for whole numbers test only the group number. The caller
 * must supply a group number for each value, and each one that is not negative must be below
 * groups.count, because it is used directly as an index.
 */
#include "data/combine/group_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "frame/column.h"

namespace quobel::data {

namespace {

// Compensated (Neumaier) sums per group, so that long groups of decimals add up as closely as
// pandas' own sums do.
struct Sums {
    std::vector<double> sum;
    // The low-order digits that rounding cut from sum, kept apart because adding them back at once
    // would lose them again.
    std::vector<double> compensation;
    // How many values were added, which is the divisor of the mean and tells an empty group from
    // one that adds up to 0.
    std::vector<int64_t> count;

    explicit Sums(size_t groups) : sum(groups, 0.0), compensation(groups, 0.0), count(groups, 0) {}
    void add(size_t g, double value) {
        const double total = sum[g] + value;
        // The smaller operand is the one that loses digits, so the rounding error is recovered
        // from the larger one. Adding 1 to 1e16 leaves the total at 1e16, and (1e16 - 1e16) + 1
        // puts the lost 1 into compensation; after adding -1e16, value() gives 1 and not 0. A
        // build that lets the compiler reorder floating-point arithmetic would cancel the
        // correction.
        if (std::abs(sum[g]) >= std::abs(value))
            compensation[g] += (sum[g] - total) + value;
        else
            compensation[g] += (value - total) + sum[g];
        // Must follow the correction above, which needs the sum from before this value.
        sum[g] = total;
        ++count[g];
    }
    double value(size_t g) const { return sum[g] + compensation[g]; }
};

Sums sums_of(std::span<const double> values, RowGroups groups) {
    Sums sums(groups.count);
    for (size_t i = 0; i < values.size(); ++i) {
        const int64_t g = groups.ids[i];
        if (g < 0 || std::isnan(values[i])) continue;
        sums.add(static_cast<size_t>(g), values[i]);
    }
    return sums;
}

// A group without values keeps the NaN it starts with, so nothing is divided by zero.
std::vector<double> means(const Sums& sums) {
    std::vector<double> out(sums.count.size(), kNaN);
    for (size_t g = 0; g < out.size(); ++g)
        if (sums.count[g] > 0) out[g] = sums.value(g) / static_cast<double>(sums.count[g]);
    return out;
}

// Takes two passes: the first finds the group means, the second adds up squared distances from
// them. For 2, 4 and 9 the mean is 5, the squares 9 + 1 + 16 make 26, and the result is the square
// root of 26 / 2, about 3.61.
std::vector<double> standard_deviations(std::span<const double> values, RowGroups groups) {
    const Sums sums = sums_of(values, groups);
    const std::vector<double> centre = means(sums);
    Sums squares(groups.count);
    for (size_t i = 0; i < values.size(); ++i) {
        const int64_t g = groups.ids[i];
        // The same rows must be skipped here as in sums_of, since n below is the count from that
        // first pass.
        if (g < 0 || std::isnan(values[i])) continue;
        const double deviation = values[i] - centre[static_cast<size_t>(g)];
        squares.add(static_cast<size_t>(g), deviation * deviation);
    }
    std::vector<double> out(groups.count, kNaN);
    for (size_t g = 0; g < out.size(); ++g) {
        const int64_t n = sums.count[g];
        if (n >= 2) out[g] = std::sqrt(squares.value(g) / static_cast<double>(n - 1));
    }
    return out;
}

// NaN marks a group that has no value yet. Comparisons with NaN are false, so the isnan(best) test
// is what lets the first value in.
std::vector<double> extremes(std::span<const double> values, RowGroups groups, bool largest) {
    std::vector<double> out(groups.count, kNaN);
    for (size_t i = 0; i < values.size(); ++i) {
        const int64_t g = groups.ids[i];
        const double v = values[i];
        if (g < 0 || std::isnan(v)) continue;
        double& best = out[static_cast<size_t>(g)];
        if (std::isnan(best) || (largest ? v > best : v < best)) best = v;
    }
    return out;
}

std::vector<double> medians(std::span<const double> values, RowGroups groups) {
    // The values of each group side by side (a counting sort by group), then the middle one or
    // two of each.
    std::vector<int64_t> offsets(groups.count + 1, 0);
    // Sizes are counted one place to the right, so that the running total below turns offsets[g]
    // into the start of group g and offsets[g + 1] into its end. Group sizes 2, 0 and 3 give 0 2 2
    // 5, where the empty group spans 2 to 2.
    for (size_t i = 0; i < values.size(); ++i) {
        const int64_t g = groups.ids[i];
        if (g >= 0 && !std::isnan(values[i])) ++offsets[static_cast<size_t>(g) + 1];
    }
    for (size_t g = 0; g < groups.count; ++g) offsets[g + 1] += offsets[g];
    std::vector<double> gathered(static_cast<size_t>(offsets[groups.count]));
    // A separate write position per group, because offsets must still hold the group bounds in the
    // last loop.
    std::vector<int64_t> next(offsets.begin(), offsets.end() - 1);
    for (size_t i = 0; i < values.size(); ++i) {
        const int64_t g = groups.ids[i];
        if (g >= 0 && !std::isnan(values[i]))
            gathered[static_cast<size_t>(next[static_cast<size_t>(g)]++)] = values[i];
    }
    std::vector<double> out(groups.count, kNaN);
    for (size_t g = 0; g < groups.count; ++g) {
        auto first = gathered.begin() + offsets[g];
        auto last = gathered.begin() + offsets[g + 1];
        const auto n = last - first;
        if (n == 0) continue;
        // nth_element puts the value of sorted rank n / 2 here and nothing larger before it,
        // without a full sort. For 7, 1, 5, 3 that value is 5, the largest before it is 3, and the
        // median is 4.
        auto middle = first + n / 2;
        std::nth_element(first, middle, last);
        if (n % 2 == 1) {
            out[g] = *middle;
        } else {
            const double below = *std::max_element(first, middle);
            out[g] = (below + *middle) / 2.0;
        }
    }
    return out;
}

}  // namespace

std::optional<Statistic> statistic_named(std::string_view aggregation) {
    // The transparent comparison std::less<> lets find take the string_view without first building
    // a string. Names match exactly, including their case.
    static const std::map<std::string, Statistic, std::less<>> names = {
        {"mean", Statistic::Mean},     {"sum", Statistic::Sum}, {"count", Statistic::Count},
        {"max", Statistic::Max},       {"min", Statistic::Min}, {"std", Statistic::Std},
        {"median", Statistic::Median},
    };
    auto found = names.find(aggregation);
    if (found == names.end()) return std::nullopt;
    return found->second;
}

std::vector<double> group_statistic(Statistic statistic, std::span<const double> values,
                                    RowGroups groups) {
    // Each enumerator returns from within the switch, so a new one needs its own case or it ends
    // in the empty vector below.
    switch (statistic) {
        case Statistic::Mean:
            return means(sums_of(values, groups));
        case Statistic::Sum: {
            const Sums sums = sums_of(values, groups);
            std::vector<double> out(groups.count);
            for (size_t g = 0; g < out.size(); ++g) out[g] = sums.value(g);
            return out;
        }
        case Statistic::Count: {
            std::vector<double> out(groups.count, 0.0);
            for (size_t i = 0; i < values.size(); ++i)
                if (groups.ids[i] >= 0 && !std::isnan(values[i]))
                    out[static_cast<size_t>(groups.ids[i])] += 1.0;
            return out;
        }
        case Statistic::Max:
            return extremes(values, groups, true);
        case Statistic::Min:
            return extremes(values, groups, false);
        case Statistic::Std:
            return standard_deviations(values, groups);
        case Statistic::Median:
            return medians(values, groups);
    }
    return {};
}

std::optional<std::vector<int64_t>> group_whole_sums(std::span<const int64_t> values,
                                                     RowGroups groups) {
    std::vector<int64_t> out(groups.count, 0);
    for (size_t i = 0; i < values.size(); ++i) {
        const int64_t g = groups.ids[i];
        if (g < 0) continue;
        int64_t& sum = out[static_cast<size_t>(g)];
        // The running sum is what is tested, so row order matters: the largest int64, then 1, then
        // -1 gives nothing although the final sum would fit. One overflow drops the results of all
        // groups.
        if (__builtin_add_overflow(sum, values[i], &sum)) return std::nullopt;
    }
    return out;
}

std::vector<int64_t> group_whole_extremes(std::span<const int64_t> values, RowGroups groups,
                                          bool largest) {
    std::vector<int64_t> out(groups.count, 0);
    // Zero is a possible value, so it cannot mark an unseen group. Without this flag a group
    // holding only -5 would report 0 as its largest.
    std::vector<uint8_t> seen(groups.count, 0);
    for (size_t i = 0; i < values.size(); ++i) {
        const int64_t g = groups.ids[i];
        if (g < 0) continue;
        const auto at = static_cast<size_t>(g);
        if (!seen[at] || (largest ? values[i] > out[at] : values[i] < out[at])) out[at] = values[i];
        seen[at] = 1;
    }
    return out;
}

}  // namespace quobel::data
