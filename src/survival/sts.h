#pragma once
// sts: the survivor function of stset data, listed (sts list), drawn (sts graph) or compared
// between groups (sts test).

#include <string>
#include <vector>

#include "charts/rendering.h"
#include "survival/kaplan_meier.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::survival {

std::string do_sts(Session& session, const Command& command);

// The Kaplan-Meier listing, every distinct time or the times at() chooses.
std::string sts_list(Session& session, const Command& command);
// The survivor curves as a chart page, and the payload it draws: one step series per group.
std::string sts_graph(Session& session, const Command& command);
charts::ChartPayload sts_graph_payload(Session& session, const Command& command);
// The same with the number of usable rows that fed the curves.
charts::BuiltChart sts_graph_chart(Session& session, const Command& command);
// The log-rank test of equal survivor functions across the groups of `variables`.
std::string sts_test(Session& session, const Command& command,
                     const std::vector<std::string>& variables);

// One row per chosen time (ascending; a time given twice gives two rows), each describing the
// interval since the previous chosen time.
SurvivorTable at_times(const SurvivorTable& estimate, std::vector<double> chosen);

}  // namespace quobel::survival
