#pragma once
// tabstat: a table of chosen statistics for one or more variables, optionally weighted and by
// the groups of one or more variables, laid out as the data-frame library prints its frames.

#include <string>
#include <string_view>
#include <vector>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::estimation {

std::string do_tabstat(Session& session, const Command& command);

// One weighted statistic (a word of TABSTAT_STATISTICS) over the rows whose value and weight
// are present and whose weight is positive; NaN when there is none. `rescale` (analytic and
// sampling weights) gives the standard deviation the divisor n - 1 instead of sum(w) - 1.
double _weighted_statistic(const std::vector<double>& values, const std::vector<double>& weights,
                           std::string_view statistic, bool rescale = false);

// The weighted quantile: the sorted values placed at (running weight − own weight / 2) / total
// and interpolated linearly, clamped at both ends. The weights must be positive.
double _weighted_quantile(const std::vector<double>& values, const std::vector<double>& weights,
                          double quantile);

}  // namespace quobel::estimation
