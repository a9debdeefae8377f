// The filled charts along a numeric x: the area chart (one filled line) and the stacked-area and
// stream charts (one band per by() group, stacked or flowing around a centre line).
#include <cmath>

#include "charts/builders.h"
#include "charts/data_helpers.h"
#include "core/errors.h"
#include "frame/gather.h"
#include "text/number_text.h"

namespace quobel::charts {

using io::json::Array;
using io::json::Object;
using io::json::Value;

namespace {

// The most rows a stacked-area table lists.
constexpr size_t TABLE_ROWS_SHOWN = 400;

}  // namespace

ChartPayload build_area(Session& session, const Command& command, const std::string& rest,
                        const Frame& frame, const Weights& weights) {
    ChartPayload payload = build_line(session, command, rest, frame, weights);
    if (get(payload, "series").array().size() > 1)
        throw StataError(
            "graph area draws one series; for several groups stacked use graph stackarea");
    // A single point encloses no area: nothing would be drawn.
    if (get(get(payload, "series").array().front().object(), "x").array().size() < 2)
        throw StataError("graph area needs at least two values of x to draw an area");
    set(payload, "kind", text_value("area"));
    return payload;
}

ChartPayload build_stacked_areas(Session& session, const Command& command, const std::string& rest,
                                 const Frame& frame, const Weights& weights, bool stream) {
    const std::string what = stream ? "stream" : "stackarea";
    TwoWay table = _two_way(session, command, rest, frame, weights, what, "sum");
    if (table.statistic != "sum" && table.statistic != "count")
        throw StataError(what + " adds its bands together, so (" + table.statistic +
                         ") would give a total that means nothing; use (sum) or (count)");
    if (!table.row_values.is_numeric())
        throw StataError("over() must be a number (a year, an age) for " + what +
                         ", because the bands run along it");
    // Rows without an over() value have no place along the axis: left out, and said so.
    std::optional<std::string> note;
    const size_t steps = table.row_values.size();
    if (steps > 0 && table.row_values.is_missing(steps - 1)) {
        table.wide.pop_back();
        table.row_labels.pop_back();
        std::vector<int64_t> kept(steps - 1);
        for (size_t r = 0; r + 1 < steps; ++r) kept[r] = static_cast<int64_t>(r);
        table.row_values = take(table.row_values, kept);
        const Column& over = frame.column(table.over);
        int64_t missing = 0;
        for (size_t i = 0; i < frame.nrows(); ++i) missing += over.is_missing(i) ? 1 : 0;
        note = text::thousands(missing) + (missing == 1 ? " row has" : " rows have") +
               " no value of " + table.over + ", so " + (missing == 1 ? "it is" : "they are") +
               " left out.";
    }
    if (table.wide.size() > static_cast<size_t>(LINE_POINTS_DRAWN))
        throw StataError(text::thousands(static_cast<int64_t>(table.wide.size())) + " values of " +
                         table.over + " are too many to draw; use if or collapse first");
    refuse_infinite(_numeric(frame, table.over), table.over);
    const size_t bands = table.column_labels.size();
    if (bands > static_cast<size_t>(MAX_SERIES))
        throw StataError(std::to_string(bands) + " bands is more than the " +
                         std::to_string(MAX_SERIES) +
                         " colours a chart can tell apart; filter with `if`");
    if (table.wide.size() < 2)
        throw StataError("need at least two values of over() to draw an area");
    for (auto& row : table.wide)
        for (double& cell : row)
            if (std::isnan(cell)) cell = 0.0;
    for (const auto& row : table.wide)
        for (double cell : row)
            if (cell < 0.0) throw StataError(what + " cannot show negative values");

    std::vector<double> x;
    for (size_t r = 0; r < table.row_values.size(); ++r)
        x.push_back(table.row_values.is_missing(r) ? kNaN : table.row_values.number(r));
    const std::string measure = _measure(table.statistic, table.variable);
    Array series;
    std::vector<TableRow> rows;
    for (size_t c = 0; c < bands; ++c) {
        std::vector<double> y;
        for (size_t r = 0; r < table.wide.size(); ++r) {
            y.push_back(table.wide[r][c]);
            if (rows.size() < TABLE_ROWS_SHOWN)
                rows.push_back({table.column_labels[c], x[r], table.wide[r][c]});
        }
        Object record;
        record.push_back({"name", text_value(table.column_labels[c])});
        record.push_back({"y", doubles_value(y)});
        series.push_back(Value(std::move(record)));
    }
    ChartPayload payload;
    set(payload, "kind", text_value(what));
    set(payload, "x", doubles_value(x));
    set(payload, "series", Value(std::move(series)));
    set(payload, "title",
        text_value(capitalised(table.statistic) + " of " + table.variable + " by " + table.over +
                   " and " + table.by));
    set(payload, "xTitle", text_value(table.over));
    set(payload, "yTitle", text_value(measure));
    set(payload, "table", _table({"series", table.over, measure}, rows));
    set(payload, "xColumn", integer_value(1));
    if (note) add_note(payload, *note);
    if (table.left_out) add_note(payload, *table.left_out);
    return payload;
}

}  // namespace quobel::charts
