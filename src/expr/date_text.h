#pragma once
// The printed pandas and R of a date column read as the command language reads it: a %td date
// as its number of days since 1960-01-01, a %tc date-time as its milliseconds since
// 1960-01-01 00:00:00 (date_numbers.h), and such a number written back as a date.
//
//   (df["date"] - pd.Timestamp("1960-01-01")).dt.days        as.numeric(date -
//   as.Date("1960-01-01"))

#include <optional>
#include <string>
#include <string_view>

#include "expr/node.h"
#include "frame/date_numbers.h"

namespace quobel::expr {

// The unit of a date or date-time column of the context's data; none for any other name.
std::optional<DateUnit> date_column_unit(const RContext& context, std::string_view name);

// The number of a pandas Series (or an R vector) of dates.
std::string python_date_number(const std::string& dates, DateUnit unit);
std::string r_date_number(const std::string& dates, DateUnit unit);

// A number of the unit written back as pandas (or R) dates.
std::string python_number_as_date(const std::string& number, DateUnit unit);
std::string r_number_as_date(const std::string& number, DateUnit unit);

}  // namespace quobel::expr
