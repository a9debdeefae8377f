#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quobel {
class Registry;
class Session;
struct Command;
}  // namespace quobel

namespace quobel::graph {

// graph: bar and hbar drawn here, every other kind through the chart catalogue.
void register_commands(Registry& registry);

std::string do_graph(Session& session, const Command& command);

// "(stat) varname" of graph bar: the statistic (mean without one) and the one variable.
std::pair<std::string, std::string> _parse_statistic(const std::string& rest,
                                                     const std::vector<std::string>& columns);

}  // namespace quobel::graph
