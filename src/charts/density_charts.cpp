// The density chart (one curve per by() group) and the violin chart (one shape per over()
// group, its median marked).
#include <algorithm>

#include "charts/builders.h"
#include "charts/data_helpers.h"
#include "charts/date_axis.h"
#include "charts/density.h"

namespace quobel::charts {

using io::json::Array;
using io::json::Object;
using io::json::Value;

// Each curve from _density_series is written twice: in full as a series record to draw, and
// thinned into the rows of the data table. The records and rows keep the order in which the curves
// come back.
ChartPayload build_kdensity(Session& session, const Command& command, const std::string& rest,
                            const Frame& frame, const Weights& weights) {
    const std::string variable = _one_variable(rest, frame.names(), "kdensity");
    const std::optional<std::string> by = _option_variable(command, "by", frame.names());
    const std::vector<DensitySeries> found =
        _density_series(session, frame, variable, by, weights, command);

    std::vector<TableRow> rows;
    Array series;
    for (const DensitySeries& curve : found) {
        // The table takes every step-th grid point: a grid of 200 points gives a step of 8 and 25
        // rows. With fewer than 25 points the division gives 0, and the max raises it to 1,
        // without which the loop below would not advance.
        const size_t step = std::max<size_t>(1, curve.grid.size() / 25);
        for (size_t i = 0; i < curve.grid.size(); i += step)
            rows.push_back({curve.name, curve.grid[i], curve.density[i]});
        Object record;
        record.push_back({"name", text_value(curve.name)});
        record.push_back({"x", doubles_value(curve.grid)});
        record.push_back({"y", doubles_value(curve.density)});
        series.push_back(Value(std::move(record)));
    }
    // Each curve carries its own width, but the payload has one bandwidth, that of the first
    // curve; front() needs at least one curve to be there.
    ChartPayload payload;
    set(payload, "kind", text_value("kdensity"));
    set(payload, "series", Value(std::move(series)));
    set(payload, "title", text_value("Kernel density of " + variable));
    set(payload, "xTitle", text_value(variable));
    set(payload, "yTitle", text_value("Density"));
    set(payload, "table", _table({"series", variable, "density"}, rows));
    set(payload, "bandwidth", number_value(found.front().width));
    // Index 1 is the table column that holds the grid values, the one that is in the units of the
    // variable.
    mark_date_axis(payload, frame.column(variable), {1});
    return payload;
}

// Passing true to _density_series asks for violins, so the limit on groups is MAX_VIOLINS and not
// the number of colours.
ChartPayload build_violin(Session& session, const Command& command, const std::string& rest,
                          const Frame& frame, const Weights& weights) {
    const std::string variable = _one_variable(rest, frame.names(), "violin");
    const std::optional<std::string> over = _option_variable(command, "over", frame.names());
    const std::vector<DensitySeries> found =
        _density_series(session, frame, variable, over, weights, command, true);

    Array groups;
    std::vector<TableRow> rows;
    for (const DensitySeries& curve : found) {
        Object record;
        record.push_back({"name", text_value(curve.name)});
        record.push_back({"n", integer_value(curve.n)});
        record.push_back({"median", number_value(curve.median)});
        record.push_back({"x", doubles_value(curve.grid)});
        record.push_back({"y", doubles_value(curve.density)});
        groups.push_back(Value(std::move(record)));
        // The table sums up each group in one row, while the full shape goes into the record
        // alone. The median takes no account of the weights, even when the density does.
        rows.push_back({curve.name, curve.n, curve.median});
    }
    ChartPayload payload;
    set(payload, "kind", text_value("violin"));
    set(payload, "groups", Value(std::move(groups)));
    set(payload, "title", text_value(over ? variable + " by " + *over : variable));
    set(payload, "xTitle", text_value(over.value_or("")));
    set(payload, "yTitle", text_value(variable));
    set(payload, "table", _table({"group", "n", "median"}, rows));
    // The variable runs along the value axis here, so the date marks go to valueDates and to
    // column 2, the median.
    mark_dates(payload, "valueDates", date_unit_of(frame.column(variable)), {2});
    return payload;
}

}  // namespace quobel::charts
