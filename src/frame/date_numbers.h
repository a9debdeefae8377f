#pragma once
// Date-time columns as the command language's numbers: a date is its count of days since
// 1960-01-01, a date-time its count of milliseconds since 1960-01-01 00:00:00. Every command
// that reads a date-time column as numbers reads it through here; nothing reads the
// nanoseconds (or, for a column beyond their range, microseconds) the column stores.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/column.h"
#include "frame/frame.h"

namespace quobel {

enum class DateUnit : uint8_t { Days, Milliseconds };

// Milliseconds for a clock display format (%tc, %tC and their variants), days for a date
// format (%td, %d); a column without a format counts days when every value is at midnight
// and milliseconds otherwise.
DateUnit date_unit(const Datetimes& dates);

// The display format describe shows: the column's own, else "%td" or "%tc" by date_unit.
std::string date_format(const Datetimes& dates);

// One stored value (of the resolution) as a number of the unit (NaN for the missing
// date-time), and back: the stored value of a number of the unit, none for a missing number or
// one outside the resolution's range. A fraction of a millisecond, or of a day, is kept to the
// nanosecond (to the microsecond at that resolution).
double date_number(int64_t value, DateUnit unit,
                   TimeResolution resolution = TimeResolution::Nanoseconds);
std::optional<int64_t> date_nanos(double number, DateUnit unit,
                                  TimeResolution resolution = TimeResolution::Nanoseconds);

// A date written as the data browser shows one, as a number of the unit: YYYY-MM-DD (the
// month and day may have one digit) for days; for milliseconds the same, optionally followed by
// a blank or "T" and HH:MM, HH:MM:SS or HH:MM:SS with a fraction of up to nine digits. None for
// any other text, an impossible date (2021-02-29) or time, and a time given for days.
std::optional<double> iso_date_number(std::string_view text, DateUnit unit);

// The column's values as numbers of its date_unit, NaN where missing.
std::vector<double> date_numbers(const Datetimes& dates);

// The same values as R counts them, which R mode reads: days since 1970-01-01 for a date,
// seconds since 1970-01-01 00:00:00 for a date-time (NaN for the missing date-time), of a
// stored value of the resolution; and back, none for a missing number or one outside the
// range of the resolution.
double r_date_number(int64_t value, DateUnit unit,
                     TimeResolution resolution = TimeResolution::Nanoseconds);
std::optional<int64_t> r_date_nanos(double number, DateUnit unit,
                                    TimeResolution resolution = TimeResolution::Nanoseconds);

// A date-time column of numbers of the unit (NaN as missing) with the display format given:
// nanoseconds when every value lies in their range, else microseconds; none when a number lies
// beyond even those (about 290,000 years either side of 1970).
std::optional<Column> dates_from_numbers(const std::vector<double>& numbers, DateUnit unit,
                                         std::string format);

// A stored value as the days since 1970-01-01 and the nanoseconds within that day (floor
// division, so that moments before 1970 fall in their own day), for any resolution.
void split_moment(int64_t value, TimeResolution resolution, int64_t& days, int64_t& nanos_of_day);

// The ISO text of a stored value: "YYYY-MM-DD" at midnight, else "YYYY-MM-DD HH:MM:SS" with
// ".ffffff" for microseconds (".fffffffff" when there are nanoseconds).
std::string moment_text(int64_t value, TimeResolution resolution);

// The texts of a whole column in one layout, as the data library prints a column: the date
// alone when every value is a midnight, else date and time with as many fraction digits (0, 3,
// 6 or 9) as the finest value needs; "NaT" for a missing value.
std::vector<std::string> moment_texts(const Datetimes& dates);

// One cell of a date-time column as an object cell: its nanoseconds as a whole number, or the
// text of the moment when the nanoseconds cannot hold it; missing for the missing value.
Cell moment_cell(int64_t value, TimeResolution resolution);

// A stored value in nanoseconds since 1970-01-01; none for the missing value or one the
// nanoseconds cannot hold.
std::optional<int64_t> moment_nanos(int64_t value, TimeResolution resolution);

// The values in the other resolution: nanoseconds to microseconds (a fraction of a microsecond
// is dropped), or microseconds to nanoseconds when every value fits (none otherwise).
std::optional<Column> in_resolution(const Datetimes& dates, TimeResolution resolution);

// The resolution two date-time columns share when they are put together: microseconds when
// either has them.
TimeResolution common_resolution(const Datetimes& a, const Datetimes& b);

// The frame with each date-time column replaced by a float64 column of its numbers; the other
// columns are shared, not copied.
Frame dates_as_numbers(const Frame& frame);

// Columns commands read as numbers: the numeric kinds and date-times.
inline bool reads_as_numbers(const Column& column) {
    return column.is_numeric() || column.kind() == Kind::Datetime;
}

}  // namespace quobel
