#include "charts/date_axis.h"

#include "frame/date_numbers.h"

namespace quobel::charts {

void mark_date_axis(ChartPayload& payload, const Column& x,
                    const std::vector<int64_t>& table_columns) {
    if (x.kind() != Kind::Datetime) return;
    const bool days = date_unit(x.datetime_values()) == DateUnit::Days;
    set(payload, "xDates", text_value(days ? "day" : "ms"));
    io::json::Array columns;
    for (int64_t column : table_columns) columns.push_back(integer_value(column));
    set(payload, "dateColumns", io::json::Value(std::move(columns)));
}

}  // namespace quobel::charts
