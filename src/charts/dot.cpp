// The dot and lollipop charts: one number per over() category, as a dot on a shared axis or a
// stem from zero.
#include <algorithm>
#include <numeric>
#include <utility>

#include "charts/builders.h"
#include "charts/data_helpers.h"
#include "charts/date_axis.h"
#include "core/errors.h"
#include "frame/gather.h"
#include "lang/command.h"

namespace quobel::charts {

using io::json::Array;
using io::json::Value;

// Reduces the frame to one number per category. Categories and values are parallel, so whatever
// reorders one must reorder the other. A missing over() and an empty result are refused before any
// labels are made for the note.
OneWay _one_way(Session& session, const Command& command, const std::string& rest,
                const Frame& frame, const Weights& weights, std::string_view what) {
    OneWay result;
    auto [statistic, variable_text] = _split_statistic(rest, frame.names());
    result.statistic = statistic;
    result.variable = _one_variable(variable_text, frame.names(), what);
    const std::optional<std::string> over = _option_variable(command, "over", frame.names());
    if (!over) throw StataError("graph " + std::string(what) + " needs over(catvar)");
    result.over = *over;
    GroupValues found = aggregate_by(frame, {result.over}, result.variable, statistic, weights);
    if (found.values.empty()) throw StataError("no data to graph after applying if/in");
    refuse_too_many_categories(found.values.size());
    // found.empty holds the keys that got no value; they become a note to the reader and do not
    // count towards the category limit above.
    result.left_out = left_out_note(key_names(session, found.empty), result.variable);
    result.categories = std::as_const(found.keys).column(result.over);
    // The values are moved out here, so the checks on found.values have to come before this line.
    result.values = std::move(found.values);
    if (command.has("sort")) {
        // Largest first; equal values keep their category order.
        std::vector<int64_t> order(result.values.size());
        // Positions are sorted and not the values themselves, so that one order can be applied to
        // both values and categories. Values 3, 9, 5 give the order 1, 2, 0 and so the values 9,
        // 5, 3.
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int64_t a, int64_t b) {
            return result.values[static_cast<size_t>(a)] > result.values[static_cast<size_t>(b)];
        });
        // The comparison and the copying read result.values by its old positions, so the sorted
        // list is built apart and put in place once it is complete.
        std::vector<double> sorted;
        for (int64_t i : order) sorted.push_back(result.values[static_cast<size_t>(i)]);
        result.values = std::move(sorted);
        result.categories = take(result.categories, order);
    }
    return result;
}

// Draws both charts from the same reduced data. The lollipop differs in its kind, in refusing
// dates, and in its axis titles: it has the categories along x and the measure along y, the dot
// chart the reverse.
ChartPayload build_dot(Session& session, const Command& command, const std::string& rest,
                       const Frame& frame, const Weights& weights, bool lollipop) {
    const std::string what = lollipop ? "lollipop" : "dot";
    const OneWay data = _one_way(session, command, rest, frame, weights, what);
    // A stem grows from zero; a dot needs none, so it shows the dates a statistic of dates is.
    if (lollipop) refuse_dates_from_zero(frame, data.variable, data.statistic);
    const std::optional<std::string> dates = statistic_dates(frame, data.variable, data.statistic);
    const std::vector<std::string> labels = _labels(session, data.over, data.categories);
    const std::string measure = _measure(data.statistic, data.variable);

    Array categories;
    std::vector<TableRow> rows;
    // The labels were made from data.categories after any sorting, so position i names the
    // category that data.values[i] belongs to.
    for (size_t i = 0; i < labels.size(); ++i) {
        categories.push_back(text_value(labels[i]));
        rows.push_back({labels[i], data.values[i]});
    }
    ChartPayload payload;
    set(payload, "kind", text_value(what));
    set(payload, "categories", Value(std::move(categories)));
    set(payload, "values", doubles_value(data.values));
    set(payload, "title",
        text_value(capitalised(data.statistic) + " of " + data.variable + " by " + data.over));
    set(payload, "xTitle", text_value(lollipop ? data.over : measure));
    set(payload, "yTitle", text_value(lollipop ? measure : data.over));
    set(payload, "table", _table({data.over, measure}, rows));
    // Index 1 is the measure, the table column that holds dates when the statistic of a date
    // variable is itself a date.
    mark_dates(payload, "valueDates", dates, {1});
    if (data.left_out) add_note(payload, *data.left_out);
    return payload;
}

}  // namespace quobel::charts
