// The two-way charts: one statistic for every pair of an over() category and a by() group,
// drawn as grouped bars, stacked bars or a heat map.
#include <algorithm>
#include <cmath>

#include "charts/builders.h"
#include "charts/data_helpers.h"
#include "charts/date_axis.h"
#include "core/errors.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::charts {

using io::json::Array;
using io::json::Object;
using io::json::Value;

// Turns one row per pair of keys into a table of categories by groups. aggregate_by returns the
// keys and values in parallel, _lay_out_groups spreads them over `result.wide`, and the pairs in
// numbers.empty are kept by label for the notes. `over` and `by` must be set before the layout,
// which looks the labels up under those names.
TwoWay _two_way(Session& session, const Command& command, const std::string& rest,
                const Frame& frame, const Weights& weights, std::string_view what,
                std::string_view default_statistic) {
    auto [statistic, variable_text] = _split_statistic(rest, frame.names());
    // Without a leading parenthesis the chart's own default replaces whatever statistic the split
    // returned: for a stacked bar "(mean) wage" keeps mean, while plain "wage" becomes sum.
    if (!text::py_strip(rest).starts_with("(")) statistic = std::string(default_statistic);
    TwoWay result;
    result.statistic = statistic;
    result.variable = _one_variable(variable_text, frame.names(), what);
    const std::optional<std::string> over = _option_variable(command, "over", frame.names());
    const std::optional<std::string> by = _option_variable(command, "by", frame.names());
    if (!over || !by)
        throw StataError("graph " + std::string(what) +
                         " needs over() for the axis and by() for the series");
    result.over = *over;
    result.by = *by;
    const GroupValues numbers =
        aggregate_by(frame, {result.over, result.by}, result.variable, statistic, weights);
    if (numbers.values.empty()) throw StataError("no data to graph after applying if/in");
    _lay_out_groups(session, numbers.keys.column(result.over), numbers.keys.column(result.by),
                    numbers.values, result);
    // Stacked areas run along a numeric over(): their steps are no categories.
    if (what != "stackarea" && what != "stream") {
        refuse_too_many_categories(result.row_labels.size());
        refuse_too_many_categories(result.column_labels.size());
    }
    result.left_out = left_out_note(key_names(session, numbers.empty), result.variable);
    const std::vector<std::string> empty_over =
        _labels(session, result.over, numbers.empty.column(result.over));
    const std::vector<std::string> empty_by =
        _labels(session, result.by, numbers.empty.column(result.by));
    // Both label lists come from the same rows of numbers.empty, so one index gives the two halves
    // of a pair.
    for (size_t i = 0; i < empty_over.size(); ++i)
        result.empty_pairs.emplace_back(empty_over[i], empty_by[i]);
    return result;
}

// Leaves out the pairs whose category is already in `said`, so a caller that has named a category
// does not name it again pair by pair. With the pairs north / 1 and south / 2 and `said` holding
// north, only "south / 2" is passed on.
std::optional<PageText> empty_pairs_note(const TwoWay& table,
                                         const std::vector<std::string>& said) {
    std::vector<std::string> names;
    for (const auto& [category, group] : table.empty_pairs)
        if (std::find(said.begin(), said.end(), category) == said.end())
            names.push_back(category + " / " + group);
    return left_out_note(names, table.variable);
}

// Entry i of `over_keys`, `by_keys` and `values` describes the same pair. The ids from the two
// groupings become the row and column of `wide`, and the labels and stored values follow the same
// order, so an index into one fits the others.
void _lay_out_groups(Session& session, const Column& over_keys, const Column& by_keys,
                     const std::vector<double>& values, TwoWay& table) {
    // Categories and groups in ascending order of their stored values, missing last.
    const Groups rows = group_columns({&over_keys}, GroupOrder::Sorted);
    const Groups columns = group_columns({&by_keys}, GroupOrder::Sorted);
    // first_row holds one row for each group, so this takes each distinct stored value once, in
    // sorted order.
    table.row_values = take(over_keys, rows.first_row);
    table.column_values = take(by_keys, columns.first_row);
    table.row_labels = _labels(session, table.over, table.row_values);
    table.column_labels = _labels(session, table.by, table.column_values);
    // Pairs absent from `values` keep this NaN, which the builders read as an empty cell. The keys
    // (b, 1) and (a, 2) with values 5 and 7 fill wide[1][0] and wide[0][1]; the other two cells
    // stay NaN.
    table.wide.assign(rows.count(), std::vector<double>(columns.count(), kNaN));
    for (size_t i = 0; i < values.size(); ++i)
        table.wide[static_cast<size_t>(rows.ids[i])][static_cast<size_t>(columns.ids[i])] =
            values[i];
}

std::string _measure(const std::string& statistic, const std::string& variable) {
    return statistic + "(" + variable + ")";
}

namespace {

std::string two_way_title(const TwoWay& data) {
    return capitalised(data.statistic) + " of " + data.variable + " by " + data.over + " and " +
           data.by;
}

}  // namespace

// Serves both kinds of bar chart; `stacked` picks the default statistic and the checks. The checks
// come after _two_way because they need the statistic finally chosen and the size of the table,
// and before any output is built.
ChartPayload build_bars(Session& session, const Command& command, const std::string& rest,
                        const Frame& frame, const Weights& weights, bool stacked) {
    const TwoWay data = _two_way(session, command, rest, frame, weights,
                                 stacked ? "stackbar" : "groupbar", stacked ? "sum" : "mean");
    refuse_dates_from_zero(frame, data.variable, data.statistic);
    // Counts of 3 and 5 stack to 8, the count of the whole category; means of 3 and 5 would also
    // reach 8, which is the mean of nothing.
    if (stacked && data.statistic != "sum" && data.statistic != "count")
        throw StataError("stackbar adds its segments together, so (" + data.statistic +
                         ") would give a total that means nothing; use (sum) or (count), or "
                         "groupbar to compare averages side by side");
    const size_t series_count = data.column_labels.size();
    if (series_count > static_cast<size_t>(MAX_SERIES))
        throw StataError(std::to_string(series_count) + " series is more than the " +
                         std::to_string(MAX_SERIES) +
                         " colours a chart can tell apart; filter with `if`");
    // An empty pair is NaN, which compares false with 0 and so passes this test.
    if (stacked)
        for (const auto& row : data.wide)
            for (double cell : row)
                if (cell < 0.0)
                    throw StataError("a stacked bar cannot show negative values; use groupbar");
    // Side by side, each bar needs a unit of width and a gap on the chart's 800.
    const size_t bars = data.row_labels.size() * series_count;
    // The product counts a place for empty pairs too: 30 categories by 4 series are 120 bars,
    // however many have a value. Stacked bars are exempt because the segments of a category share
    // one bar.
    if (!stacked && bars > static_cast<size_t>(MAX_GROUPED_BARS))
        throw StataError(text::thousands(static_cast<int64_t>(bars)) + " bars (" +
                         std::to_string(data.row_labels.size()) + " categories by " +
                         std::to_string(series_count) + " series) are more than the " +
                         std::to_string(MAX_GROUPED_BARS) +
                         " a grouped bar chart can draw side by side; filter with `if`, or use "
                         "stackbar");

    Array categories;
    for (const std::string& label : data.row_labels) categories.push_back(text_value(label));
    Array series;
    // `wide` holds a row per category, but the chart wants a list per group, so each series is
    // read down one column. Two categories and three groups give three series of two values. A NaN
    // becomes an empty Value rather than being dropped, which would shift later values onto the
    // wrong category.
    for (size_t c = 0; c < series_count; ++c) {
        Array values;
        for (const auto& row : data.wide)
            values.push_back(std::isnan(row[c]) ? Value() : number_value(row[c]));
        Object record;
        record.push_back({"name", text_value(data.column_labels[c])});
        record.push_back({"values", Value(std::move(values))});
        series.push_back(Value(std::move(record)));
    }
    std::vector<std::string> head = {data.over};
    head.insert(head.end(), data.column_labels.begin(), data.column_labels.end());
    // The table keeps the orientation of `wide`: a category's label, then one cell for each group
    // under `head`. Empty pairs give an empty text so the columns stay aligned.
    std::vector<TableRow> rows;
    for (size_t r = 0; r < data.wide.size(); ++r) {
        TableRow row = {data.row_labels[r]};
        for (double cell : data.wide[r])
            row.push_back(std::isnan(cell) ? TableCell(std::string()) : TableCell(cell));
        rows.push_back(std::move(row));
    }
    ChartPayload payload;
    set(payload, "kind", text_value(stacked ? "stackbar" : "groupbar"));
    set(payload, "categories", Value(std::move(categories)));
    set(payload, "series", Value(std::move(series)));
    set(payload, "title", text_value(two_way_title(data)));
    set(payload, "xTitle", text_value(data.over));
    set(payload, "yTitle", text_value(data.statistic + "(" + data.variable + ")"));
    set(payload, "table", _table(head, rows));
    if (data.left_out) add_note(payload, *data.left_out);
    return payload;
}

// Sends the table as a list of filled cells, each a triple of row index, column index and value,
// with the over() categories as rows and the by() groups as columns.
ChartPayload build_heatmap(Session& session, const Command& command, const std::string& rest,
                           const Frame& frame, const Weights& weights) {
    const TwoWay data = _two_way(session, command, rest, frame, weights, "heatmap", "mean");
    const std::optional<std::string> dates = statistic_dates(frame, data.variable, data.statistic);
    Array row_labels, column_labels, cells;
    for (const std::string& label : data.row_labels) row_labels.push_back(text_value(label));
    for (const std::string& label : data.column_labels) column_labels.push_back(text_value(label));
    const std::string value_title = data.statistic + "(" + data.variable + ")";
    std::vector<TableRow> rows;
    for (size_t r = 0; r < data.wide.size(); ++r)
        for (size_t c = 0; c < data.wide[r].size(); ++c) {
            const double cell = data.wide[r][c];
            // Each triple carries its own indices, so an empty pair can be skipped without moving
            // the others.
            if (std::isnan(cell)) continue;
            Array triple;
            triple.push_back(integer_value(static_cast<int64_t>(r)));
            triple.push_back(integer_value(static_cast<int64_t>(c)));
            triple.push_back(number_value(cell));
            cells.push_back(Value(std::move(triple)));
            // Only the table stops at this number of rows; `cells` goes on collecting every filled
            // pair.
            if (rows.size() < TABLE_ROWS_SHOWN)
                rows.push_back({data.row_labels[r], data.column_labels[c], cell});
        }
    // Taken before `cells` is moved into the payload, after which its size could not be relied on.
    // The table gets this full count alongside its possibly shorter list of rows.
    const size_t cells_count = cells.size();
    ChartPayload payload;
    set(payload, "kind", text_value("heatmap"));
    set(payload, "rows", Value(std::move(row_labels)));
    set(payload, "cols", Value(std::move(column_labels)));
    set(payload, "cells", Value(std::move(cells)));
    set(payload, "title", text_value(two_way_title(data)));
    set(payload, "xTitle", text_value(data.by));
    set(payload, "yTitle", text_value(data.over));
    set(payload, "valueTitle", text_value(value_title));
    set(payload, "table", _table({data.over, data.by, value_title}, rows, cells_count));
    // Column 2 of the table holds the values, after the over() and by() labels.
    mark_dates(payload, "valueDates", dates, {2});
    if (data.left_out) add_note(payload, *data.left_out);
    return payload;
}

}  // namespace quobel::charts
