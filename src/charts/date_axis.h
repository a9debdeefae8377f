#pragma once
// Dates on a chart. The numbers of such a payload are the command language's day or millisecond
// numbers (date_numbers.h); the page shows them, on its axes, in its tooltips and in the table
// columns named here, as dates ("2015-11-02") or dates and times ("2015-11-02 10:30:00").

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charts/payload.h"
#include "frame/column.h"

namespace quobel::charts {

// With a unit ("day" or "ms"): sets `key` to it ("xDates" for the horizontal coordinate,
// "yDates" for the vertical one, "valueDates" for the values a chart measures) and adds the
// table's columns that hold such values to "dateColumns", a list of [column, unit] pairs.
// Without one, leaves the payload alone.
void mark_dates(ChartPayload& payload, std::string_view key, const std::optional<std::string>& unit,
                const std::vector<int64_t>& table_columns);

// mark_dates of "xDates" with the unit of the x variable's column (none unless it holds dates).
void mark_date_axis(ChartPayload& payload, const Column& x,
                    const std::vector<int64_t>& table_columns);

// Sets "xYears" when the values of the horizontal axis are years: whole numbers from 1000 to
// 2999, at most YEAR_AXIS_VALUES of them distinct. Only such an axis writes its whole values
// without grouping (2004, not 2,004); any other keeps the page's number format (4,000).
inline constexpr size_t YEAR_AXIS_VALUES = 300;
void mark_year_axis(ChartPayload& payload, std::span<const double> values);

}  // namespace quobel::charts
