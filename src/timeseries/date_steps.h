#pragma once
// How a date time variable steps, for the note tsset prints when the time-series operators
// would find nothing: a monthly series held as dates counts days, so a lag of one day is never
// there. The note says what the steps are and the way to count them.

#include <optional>
#include <string>

#include "expr/time_series_settings.h"
#include "frame/frame.h"

namespace quobel::timeseries {

// The lines of the note for a date or date-time time variable (in a dataset sorted by panel and
// time) whose every step within a unit is longer than delta and is a whole number of months,
// quarters or years, or a multiple of a longer fixed step (a week, an hour); none for any other
// time variable.
std::optional<std::string> date_step_note(const Frame& sorted, const TimeSeriesSettings& settings);

// A name for the period number that the frame does not hold: "t", else "period", ...
std::string period_name(const Frame& frame);

// The Python-mode line that makes `target` number the periods of a date: months, quarters or
// years ("" for another word).
std::string period_number_line(const std::string& time, std::string_view period,
                               const std::string& target);

}  // namespace quobel::timeseries
