/*
 * Turns the time, panel and delta settings into one line of text and back, so that they can travel
 * as a dataset attribute. settings_of finds the attribute and hands its text to parse_settings,
 * which splits it into entries and leaves the number to delta_of. A text without a time entry or
 * with an unreadable delta ends in an ExprError, not in defaults.
 */
#include "expr/time_series_settings.h"

#include <cmath>

#include "core/errors.h"
#include "text/number_parse.h"
#include "text/pystring.h"

namespace quobel::timeseries {

std::string settings_text(const TimeSeriesSettings& settings) {
    std::string text = "time=" + settings.time;
    if (settings.panel && !settings.panel->empty()) text += " panel=" + *settings.panel;
    if (settings.delta != 1) text += " delta=" + std::to_string(settings.delta);
    return text;
}

namespace {

bool means_none(std::string_view value) {
    return value.empty() || value == "none";
}

int64_t delta_of(std::string_view value, std::string_view whole_text) {
    if (means_none(value)) return 1;
    // A fraction such as 2.5 differs from its truncation, and so does NaN, which equals nothing;
    // infinity passes that test and is stopped by the bound. The bound also keeps the cast to
    // int64_t in range.
    const std::optional<double> number = text::parse_decimal(value);
    // Periods beyond 2^53 time units reach no row; they are refused rather than rounded.
    if (!number || *number != std::trunc(*number) || !(std::fabs(*number) <= 9007199254740992.0))
        throw ExprError("the time-series settings '" + std::string(whole_text) +
                        "' have an unreadable delta");
    return *number == 0 ? 1 : static_cast<int64_t>(*number);
}

}  // namespace

TimeSeriesSettings parse_settings(std::string_view text) {
    TimeSeriesSettings settings;
    for (std::string_view entry : text::py_split(text)) {
        // Only the first '=' divides an entry, so time=a=b names the column a=b. When a name
        // occurs twice, the last entry wins.
        const size_t equals = entry.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = entry.substr(0, equals);
        const std::string_view value = entry.substr(equals + 1);
        if (name == "time")
            settings.time = std::string(value);
        else if (name == "panel")
            settings.panel = means_none(value) ? std::nullopt : std::optional<std::string>(value);
        else if (name == "delta")
            settings.delta = delta_of(value, text);
    }
    if (settings.time.empty())
        throw ExprError("the time-series settings '" + std::string(text) +
                        "' name no time variable");
    return settings;
}

std::optional<TimeSeriesSettings> settings_of(const Frame& frame) {
    const auto it = frame.attrs.find(std::string(SETTINGS_ATTRIBUTE));
    if (it == frame.attrs.end() || it->second.empty()) return std::nullopt;
    return parse_settings(it->second);
}

}  // namespace quobel::timeseries
