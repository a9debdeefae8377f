#pragma once
// A horizontal axis of dates. The x values of such a payload are the command language's day or
// millisecond numbers (date_numbers.h); the page shows them, its ticks, tooltips and the table
// columns named here, as dates ("2015-11-02") or dates and times ("2015-11-02 10:30:00").

#include <cstdint>
#include <vector>

#include "charts/payload.h"
#include "frame/column.h"

namespace quobel::charts {

// Adds "xDates" ("day" or "ms") and "dateColumns" (the table's columns of x values) when the x
// variable is a date-time column; leaves the payload alone otherwise.
void mark_date_axis(ChartPayload& payload, const Column& x,
                    const std::vector<int64_t>& table_columns);

}  // namespace quobel::charts
