#pragma once
// tsline: variables drawn against the declared time variable as a line chart page, one line
// per variable; with by() on panel data, one line per panel unit of each variable.

#include <string>

#include "charts/rendering.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::timeseries {

std::string do_tsline(Session& session, const Command& command);

// The line payload do_tsline writes, with every refusal it makes before writing.
charts::ChartPayload tsline_payload(Session& session, const Command& command);
// The same with the number of selected rows that fed a line (a time and a value).
charts::BuiltChart tsline_chart(Session& session, const Command& command);

}  // namespace quobel::timeseries
