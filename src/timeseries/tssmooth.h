#pragma once
// tssmooth ma: an equal-weight moving average over periods of the declared time variable,
// within each panel unit; a window that reaches a hole, an end or a missing value is missing.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::timeseries {

std::string do_tssmooth(Session& session, const Command& command);

}  // namespace quobel::timeseries
