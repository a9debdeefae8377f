/*
 * Writes into a chart's payload how its numbers are to be read: as dates with a unit, or as years.
 * Nothing is converted here, only marked, and a payload that does not qualify is left as it was.
 */
#include "charts/date_axis.h"

#include <cmath>
#include <unordered_set>

#include "charts/data_helpers.h"

namespace quobel::charts {

void mark_dates(ChartPayload& payload, std::string_view key, const std::optional<std::string>& unit,
                const std::vector<int64_t>& table_columns) {
    if (!unit) return;
    set(payload, std::string(key), text_value(*unit));
    // Starts from the pairs already there, so marking a second axis adds its columns instead of
    // dropping the first's.
    io::json::Array columns;
    for (const io::json::Member& member : payload)
        if (member.key == "dateColumns") columns = member.value.array();
    for (int64_t column : table_columns) {
        io::json::Array pair;
        pair.push_back(integer_value(column));
        pair.push_back(text_value(*unit));
        columns.push_back(io::json::Value(std::move(pair)));
    }
    set(payload, "dateColumns", io::json::Value(std::move(columns)));
}

void mark_date_axis(ChartPayload& payload, const Column& x,
                    const std::vector<int64_t>& table_columns) {
    mark_dates(payload, "xDates", date_unit_of(x), table_columns);
}

void mark_year_axis(ChartPayload& payload, std::span<const double> values) {
    std::unordered_set<double> distinct;
    for (double v : values) {
        if (std::isnan(v)) continue;
        // One value outside the range or with a fraction, such as 2004.5, settles it; an infinity
        // fails the range too. Missing values are skipped, and with nothing but those the mark is
        // not set.
        if (!(v >= 1000.0 && v <= 2999.0) || v != std::trunc(v)) return;
        distinct.insert(v);
        if (distinct.size() > YEAR_AXIS_VALUES) return;
    }
    if (!distinct.empty()) set(payload, "xYears", io::json::Value(true));
}

}  // namespace quobel::charts
