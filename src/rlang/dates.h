#pragma once
// Dates and date-times in R mode, as R's Date and POSIXct (in UTC): a vector over a column of
// the date-time kind. A date stays a date through the statistics that give one of its values
// (min, max, median, mean), through + and - of a number, through ifelse() and c(); it is
// compared with another date, with R's number of it, or with a text that reads as a date; its
// number is R's (days since 1970 for a date, seconds since 1970 for a date-time) and its text is
// R's ("2006-01-02", "2006-01-02 10:30:00"). The dataset's own numbers (days or milliseconds
// since 1960) and the nanoseconds the column holds never reach an R-mode value.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/date_numbers.h"
#include "rlang/values.h"

namespace quobel::rlang {

// A vector of dates or date-times.
bool is_dates(const Value& value);
DateUnit unit_of(const Vector& dates);
// R's class name, for messages: "Date" or "POSIXct".
std::string class_of(const Vector& dates);

// R's numbers of the values, NaN where missing.
std::vector<double> r_numbers(const Vector& dates);
// Dates (or date-times) of R's numbers in that unit, with that display format; a number
// outside the range of the date-time kind is an RError.
Vector dates_of(const std::vector<double>& numbers, DateUnit unit, const std::string& format);

// The texts as.character() and paste() give: "YYYY-MM-DD" for a date, and for a date-time
// "YYYY-MM-DD HH:MM:SS", or "YYYY-MM-DD" when every value is at midnight, as R's format()
// writes them. Missing values stay missing.
Vector date_texts(const Vector& dates);

// +, - (and the refusal of every other operator) with a date on one side: a date plus or minus
// a number of days (seconds for a date-time) is a date, the difference of two dates a number
// of days.
Value date_arithmetic(std::string_view op, const Value& left, const Value& right);

// The two sides of a comparison with a date on one side, as R's numbers in the unit of that
// date: the other date's too, a text read as a date (R's as.Date() and as.POSIXct() forms),
// a number as it is.
std::pair<Value, Value> comparable(const Value& left, const Value& right);

// min, max, median and mean of dates are a date (a vector of one); sd and var are numbers of
// days (seconds); sum is refused, as R refuses it. `drop` is na.rm = TRUE.
Value date_statistic(const std::string& how, const Vector& dates, bool drop);

// The refusal of a function of numbers given dates.
[[noreturn]] void not_for_dates(std::string_view function, const Vector& dates);

}  // namespace quobel::rlang
