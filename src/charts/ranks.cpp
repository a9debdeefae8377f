// The charts that follow categories across the values of by(): the slope chart (each
// category's value in two groups) and the bump chart (each category's rank at every step).
#include <algorithm>
#include <cmath>
#include <numeric>

#include "charts/builders.h"
#include "charts/data_helpers.h"
#include "charts/date_axis.h"
#include "core/errors.h"

namespace quobel::charts {

using io::json::Array;
using io::json::Object;
using io::json::Value;

// Each row of the two-way table becomes one line, with its value in the first group as "a" and in
// the second as "b". The table view repeats the same numbers in the same order.
ChartPayload build_slope(Session& session, const Command& command, const std::string& rest,
                         const Frame& frame, const Weights& weights) {
    const TwoWay table = _two_group_wide(session, command, rest, frame, weights, "slope");
    const std::optional<std::string> dates =
        statistic_dates(frame, table.variable, table.statistic);
    const size_t count = table.wide.size();
    // The limit is tested before anything is built, and a count equal to the limit is still
    // accepted.
    if (count > static_cast<size_t>(MAX_SLOPE_LINES))
        throw StataError(std::to_string(count) +
                         " lines is more than a slope chart can label legibly (" +
                         std::to_string(MAX_SLOPE_LINES) + "); filter with `if`");
    // These references and the cells at 0 and 1 below rely on _two_group_wide returning exactly
    // two columns, labelled in the same order as the cells.
    const std::string& first = table.column_labels[0];
    const std::string& second = table.column_labels[1];
    Array lines;
    std::vector<TableRow> rows;
    for (size_t r = 0; r < count; ++r) {
        Object line;
        line.push_back({"name", text_value(table.row_labels[r])});
        line.push_back({"a", number_value(table.wide[r][0])});
        line.push_back({"b", number_value(table.wide[r][1])});
        lines.push_back(Value(std::move(line)));
        rows.push_back({table.row_labels[r], table.wide[r][0], table.wide[r][1]});
    }
    Array ends;
    ends.push_back(text_value(first));
    ends.push_back(text_value(second));
    ChartPayload payload;
    set(payload, "kind", text_value("slope"));
    set(payload, "lines", Value(std::move(lines)));
    set(payload, "ends", Value(std::move(ends)));
    set(payload, "title",
        text_value(capitalised(table.statistic) + " of " + table.variable + ": " + first + " to " +
                   second));
    set(payload, "xTitle", text_value(""));
    set(payload, "yTitle", text_value(_measure(table.statistic, table.variable)));
    set(payload, "table", _table({table.over, first, second}, rows));
    // The indices are those of the table view's value columns: the category is column 0 and the
    // two groups are columns 1 and 2. They must change if the table's columns do.
    mark_dates(payload, "valueDates", dates, {1, 2});
    if (table.left_out) add_note(payload, *table.left_out);
    return payload;
}

// Categories with a gap are set aside first, then the rest are ranked separately at each step.
// `ranked` holds row numbers of the two-way table, while `ranks` is indexed by position in
// `ranked`, so a row's values are at table.wide[ranked[i]] and its ranks at ranks[i].
ChartPayload build_bump(Session& session, const Command& command, const std::string& rest,
                        const Frame& frame, const Weights& weights) {
    const TwoWay table = _two_way(session, command, rest, frame, weights, "bump", "mean");
    const size_t steps = table.column_labels.size();
    // With a single step there would be no change of rank to follow.
    if (steps < 2) throw StataError("bump needs by() to have at least two values to rank across");
    const std::optional<std::string> dates =
        statistic_dates(frame, table.variable, table.statistic);
    // Only a category with a value at every step is ranked; the others are named in the note.
    std::vector<size_t> ranked;
    std::vector<std::string> unranked;
    std::string first_gap;
    for (size_t r = 0; r < table.wide.size(); ++r) {
        // Finds the first step without a value; reaching the end means the row is complete.
        const auto gap = std::find_if(table.wide[r].begin(), table.wide[r].end(),
                                      [](double cell) { return std::isnan(cell); });
        if (gap == table.wide[r].end()) {
            ranked.push_back(r);
            continue;
        }
        // Only the first unranked category's gap is kept, since the note names a step only when a
        // single category is left out.
        if (unranked.empty())
            first_gap = table.column_labels[static_cast<size_t>(gap - table.wide[r].begin())];
        unranked.push_back(table.row_labels[r]);
    }
    // Pairs without a value whose category is ranked nowhere anyway keep their own note.
    std::optional<PageText> left_out = empty_pairs_note(table, unranked);
    std::optional<PageText> gaps;
    // One category gets a sentence naming the step of its first gap. Several share one sentence
    // with their number and names.
    if (unranked.size() == 1) {
        gaps = PageText(unranked.front() + " has no value of " + table.variable + " at " +
                        table.by + " " + first_gap + ", so it is left out.");
    } else if (!unranked.empty()) {
        gaps = PageText();
        // The number goes in through count() rather than as text, so that it stays a separate
        // piece which the page can write in its own number format.
        gaps->count(static_cast<int64_t>(unranked.size()))
            .add(" categories have no value of " + table.variable + " at every step of " +
                 table.by + ", so they are left out: ")
            .add(named_list(unranked))
            .add(".");
    }
    // When both notes exist, they are joined into one with the pairs' note first. Otherwise
    // whichever exists is used, and with neither no note is added.
    if (left_out && gaps)
        left_out->add(" ").add(*gaps);
    else if (gaps)
        left_out = gaps;
    // The limit applies to the categories left after the incomplete ones are removed, so a table
    // with more rows than this can still be drawn.
    if (ranked.size() > static_cast<size_t>(MAX_SERIES))
        throw StataError(std::to_string(ranked.size()) + " categories is more than the " +
                         std::to_string(MAX_SERIES) +
                         " colours a chart can tell apart; filter with `if`");
    // A lone category would have rank 1 at every step. This also catches the case where no
    // category is complete.
    if (ranked.size() < 2) throw StataError("bump needs at least two categories to rank");

    // ranks[i][s]: the rank of category i at step s, 1 for the largest value; equal values
    // rank in table order.
    std::vector<std::vector<int64_t>> ranks(ranked.size(), std::vector<int64_t>(steps));
    // Sorting positions and then inverting them gives the ranks. Values 10, 30 and 20 at a step
    // sort to the order 1, 2, 0, so position 1 gets rank 1, position 2 rank 2 and position 0 rank
    // 3.
    for (size_t s = 0; s < steps; ++s) {
        std::vector<size_t> order(ranked.size());
        std::iota(order.begin(), order.end(), 0);
        // The comparison needs values without NaN, which would break the ordering the sort
        // requires; the complete-row test above ensures that. Two equal values still get different
        // ranks: 9 and 9 become 1 and 2.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return table.wide[ranked[a]][s] > table.wide[ranked[b]][s];
        });
        for (size_t place = 0; place < order.size(); ++place)
            ranks[order[place]][s] = static_cast<int64_t>(place + 1);
    }

    const std::string measure = _measure(table.statistic, table.variable);
    Array step_labels, series;
    for (const std::string& label : table.column_labels) step_labels.push_back(text_value(label));
    std::vector<TableRow> rows;
    // Each category yields one series and, in the table view, one row per step, so 3 categories
    // over 4 steps give 12 table rows.
    for (size_t i = 0; i < ranked.size(); ++i) {
        // The whole row can be passed on as the series' values because a ranked row has a number
        // at every step, matching its ranks one for one.
        const std::vector<double>& values = table.wide[ranked[i]];
        const std::string& name = table.row_labels[ranked[i]];
        Array rank_values;
        for (size_t s = 0; s < steps; ++s) {
            rank_values.push_back(integer_value(ranks[i][s]));
            rows.push_back({name, table.column_labels[s], ranks[i][s], values[s]});
        }
        Object record;
        record.push_back({"name", text_value(name)});
        record.push_back({"ranks", Value(std::move(rank_values))});
        record.push_back({"values", doubles_value(values)});
        series.push_back(Value(std::move(record)));
    }
    ChartPayload payload;
    set(payload, "kind", text_value("bump"));
    set(payload, "steps", Value(std::move(step_labels)));
    set(payload, "series", Value(std::move(series)));
    set(payload, "title",
        text_value("Rank of " + table.over + " by " + measure + " across " + table.by));
    set(payload, "xTitle", text_value(table.by));
    set(payload, "yTitle", text_value("Rank"));
    set(payload, "table", _table({table.over, table.by, "rank", measure}, rows));
    // Column 3 of the table view is the measure. The rank in column 2 is a plain integer and is
    // never a date.
    mark_dates(payload, "valueDates", dates, {3});
    if (left_out) add_note(payload, *left_out);
    return payload;
}

}  // namespace quobel::charts
