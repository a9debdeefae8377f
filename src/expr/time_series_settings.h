#pragma once
// The time-series settings that tsset leaves behind: the time column, the panel column (if
// any) and the length of one period. They travel with the dataset as the text of its "tsset"
// attribute, one space-separated entry per field:
//
//     time=month                      a series without panels, one period per unit
//     time=year panel=country delta=2
//
// The time entry comes first; panel appears only when there is one, delta only when it is not 1.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace quobel::timeseries {

// The key of the dataset attribute that carries the settings.
inline constexpr std::string_view SETTINGS_ATTRIBUTE = "tsset";

struct TimeSeriesSettings {
    std::string time;                  // the time column
    std::optional<std::string> panel;  // the panel column, or none
    int64_t delta = 1;                 // the length of one period, in units of the time column

    bool operator==(const TimeSeriesSettings&) const = default;
};

// The attribute text of the settings, as described above.
std::string settings_text(const TimeSeriesSettings& settings);

// The settings an attribute text describes. A panel entry that is empty or "none" means no
// panel; a delta entry that is absent, "none" or 0 means 1. Entries of other names are
// ignored. Throws ExprError "the time-series settings 'TEXT' name no time variable" when the
// time entry is absent or empty, and "... have an unreadable delta" for a delta that is not a
// whole number.
TimeSeriesSettings parse_settings(std::string_view text);

// The settings attached to a dataset, or none when it carries no "tsset" attribute or an
// empty one.
std::optional<TimeSeriesSettings> settings_of(const Frame& frame);

}  // namespace quobel::timeseries
