#pragma once
// Date-time columns as the command language's numbers: a date is its count of days since
// 1960-01-01, a date-time its count of milliseconds since 1960-01-01 00:00:00. Every command
// that reads a date-time column as numbers reads it through here; nothing reads the
// nanoseconds the column stores.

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

// One value as a number of the unit (NaN for the missing date-time), and back: the
// nanoseconds of a number of the unit, none for a missing number or one outside the range of
// the date-time kind. A fraction of a millisecond, or of a day, is kept to the nanosecond.
double date_number(int64_t ns, DateUnit unit);
std::optional<int64_t> date_nanos(double number, DateUnit unit);

// A date written as the data browser shows one, as a number of the unit: YYYY-MM-DD (the
// month and day may have one digit) for days; for milliseconds the same, optionally followed by
// a blank or "T" and HH:MM, HH:MM:SS or HH:MM:SS with a fraction of up to nine digits. None for
// any other text, an impossible date (2021-02-29) or time, and a time given for days.
std::optional<double> iso_date_number(std::string_view text, DateUnit unit);

// The column's values as numbers of its date_unit, NaN where missing.
std::vector<double> date_numbers(const Datetimes& dates);

// The same values as R counts them, which R mode reads: days since 1970-01-01 for a date,
// seconds since 1970-01-01 00:00:00 for a date-time (NaN for the missing date-time); and
// back, none for a missing number or one outside the range of the date-time kind.
double r_date_number(int64_t ns, DateUnit unit);
std::optional<int64_t> r_date_nanos(double number, DateUnit unit);

// A date-time column of numbers of the unit (NaN as missing) with the display format given;
// none when a number lies outside the range of the date-time kind.
std::optional<Column> dates_from_numbers(const std::vector<double>& numbers, DateUnit unit,
                                         std::string format);

// The frame with each date-time column replaced by a float64 column of its numbers; the other
// columns are shared, not copied.
Frame dates_as_numbers(const Frame& frame);

// Columns commands read as numbers: the numeric kinds and date-times.
inline bool reads_as_numbers(const Column& column) {
    return column.is_numeric() || column.kind() == Kind::Datetime;
}

}  // namespace quobel
