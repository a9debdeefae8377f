#pragma once
// tsdecomp: one declared series split into trend, seasonal pattern and remainder, added as
// three new variables; prints the seasonal pattern.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::timeseries {

std::string do_tsdecomp(Session& session, const Command& command);

}  // namespace quobel::timeseries
