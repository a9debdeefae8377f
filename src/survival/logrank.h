#pragma once
// The log-rank test of equal survivor functions across groups: observed and expected failures
// per group and the chi-square of their differences under the hypergeometric variance.

#include <cstdint>
#include <span>
#include <vector>

namespace quobel::survival {

struct LogrankResult {
    std::vector<double> observed;  // per group, in the order of the group codes
    std::vector<double> expected;
    double chi2 = 0.0;
    int64_t df = 0;
    double p = 0.0;
};

// time, event and group (codes 0 .. groups - 1) of the same subjects. Groups expected to fail
// nowhere (never at risk at a failure time) take no part in the statistic or its degrees of
// freedom. StataError "sts test needs at least two groups" for fewer than two groups, and
// "sts test: the groups share no failure time at risk, so there is nothing to compare" when
// fewer than two groups remain or their variance is singular.
LogrankResult logrank(std::span<const double> time, std::span<const int64_t> event,
                      std::span<const int64_t> group, size_t groups);

}  // namespace quobel::survival
