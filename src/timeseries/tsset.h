#pragma once
// tsset: declares the time variable (and the panel variable) that the lag and lead operators,
// tssmooth and tsdecomp count in; and the two helpers those commands share.

#include <optional>
#include <string>

#include "expr/time_series_settings.h"
#include "frame/frame.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::timeseries {

std::string do_tsset(Session& session, const Command& command);

// The session's settings; StataError "time variable not set; use tsset first" without them.
TimeSeriesSettings current_settings(const Session& session);

// Whether a series sorted by panel and time has a step other than delta within a unit (rows
// whose panel value is missing take no part).
bool has_gaps(const Frame& frame, const std::optional<std::string>& panel,
              const std::string& time_name, int64_t delta);

}  // namespace quobel::timeseries
