/*
 * Compares the failures seen in each group with those expected if the groups shared one hazard,
 * and turns the differences into a chi-square. One backward sweep over the sorted times keeps the
 * risk sets as running counts and adds each failure time's share to the observed and expected
 * counts and to the variance. A linear solve over the groups that remain, less one, then gives the
 * statistic. Inputs that leave nothing to compare end in a StataError.
 */
#include "survival/logrank.h"

#include <Eigen/Dense>

#include "core/errors.h"
#include "estimation/distributions.h"
#include "estimation/linear_algebra.h"
#include "frame/column.h"
#include "frame/sort.h"

namespace quobel::survival {

namespace {

const char* const kNothingToCompare =
    "sts test: the groups share no failure time at risk, so there is nothing to compare";

}  // namespace

LogrankResult logrank(std::span<const double> time, std::span<const int64_t> event,
                      std::span<const int64_t> group, size_t groups) {
    if (groups < 2) throw StataError("sts test needs at least two groups");
    const size_t k = groups;
    const Column times(std::vector<double>(time.begin(), time.end()));
    const std::vector<int64_t> order = sort_order({ColumnSortKey{&times, true}});

    LogrankResult result;
    result.observed.assign(k, 0.0);
    result.expected.assign(k, 0.0);
    Eigen::MatrixXd variance =
        Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(k));
    // From the last time back: everyone whose time is at or after t is at risk at t.
    std::vector<double> at_risk(k, 0.0), failed(k, 0.0);
    double n = 0.0;
    size_t end = order.size();
    while (end > 0) {
        const double t = time[order[end - 1]];
        size_t begin = end;
        while (begin > 0 && time[order[begin - 1]] == t) --begin;
        double d = 0.0;
        std::fill(failed.begin(), failed.end(), 0.0);
        // The whole block of tied times joins the risk set before its failures are scored, since
        // subjects who fail or are censored at t are still at risk at t.
        for (size_t i = begin; i < end; ++i) {
            const auto subject = static_cast<size_t>(order[i]);
            const auto g = static_cast<size_t>(group[subject]);
            at_risk[g] += 1.0;
            n += 1.0;
            if (event[subject] != 0) {
                failed[g] += 1.0;
                d += 1.0;
            }
        }
        if (d > 0.0) {
            for (size_t g = 0; g < k; ++g) {
                result.observed[g] += failed[g];
                result.expected[g] += d * at_risk[g] / n;
            }
            // With one subject at risk the divisor n - 1 is 0, and a lone failure adds no
            // variance. For d = 1 and n = 2, one subject from each group, scale is 0.5 and each
            // diagonal entry gains 0.5 * (1 - 0.5) = 0.25.
            if (n > 1.0) {
                const double scale = d * (n - d) / (n - 1.0) / n;
                for (size_t g = 0; g < k; ++g)
                    for (size_t h = 0; h < k; ++h) {
                        const double diagonal = g == h ? at_risk[g] : 0.0;
                        variance(static_cast<Eigen::Index>(g), static_cast<Eigen::Index>(h)) +=
                            scale * (diagonal - at_risk[g] * at_risk[h] / n);
                    }
            }
        }
        end = begin;
    }

    // The groups that were at risk at some failure time; the last of them is left out, as the
    // differences of all of them add to zero.
    std::vector<Eigen::Index> kept;
    for (size_t g = 0; g < k; ++g)
        if (result.expected[g] > 0.0) kept.push_back(static_cast<Eigen::Index>(g));
    // Has to come before the subtraction below, which would wrap round for an empty list.
    if (kept.size() < 2) throw StataError(kNothingToCompare);
    const auto m = static_cast<Eigen::Index>(kept.size() - 1);
    Eigen::VectorXd difference(m);
    Eigen::MatrixXd reduced(m, m);
    for (Eigen::Index a = 0; a < m; ++a) {
        const auto g = static_cast<size_t>(kept[a]);
        difference(a) = result.observed[g] - result.expected[g];
        for (Eigen::Index b = 0; b < m; ++b) reduced(a, b) = variance(kept[a], kept[b]);
    }
    Eigen::VectorXd w;
    try {
        w = estimation::solve(reduced, difference);
    } catch (const estimation::SingularMatrix&) {
        // If everyone at risk fails at each failure time, n - d is 0 throughout and the variance
        // stays zero, so the system has no unique solution.
        throw StataError(kNothingToCompare);
    }
    result.chi2 = difference.dot(w);
    if (!std::isfinite(result.chi2)) throw StataError(kNothingToCompare);
    result.df = m;
    result.p = estimation::chi2_sf(result.chi2, static_cast<double>(result.df));
    return result;
}

}  // namespace quobel::survival
