// The charts that set two by() groups side by side across the over() categories: the dumbbell
// (two dots joined per category) and the pyramid (two back-to-back sets of bars).
#include <algorithm>
#include <cmath>

#include "charts/builders.h"
#include "charts/data_helpers.h"
#include "charts/date_axis.h"
#include "core/errors.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "text/pystring.h"

namespace quobel::charts {

using io::json::Array;
using io::json::Object;
using io::json::Value;

namespace {

// Keeps only the rows of the table that `keep` marks.
void keep_rows(TwoWay& table, const std::vector<uint8_t>& keep) {
    // keep has one flag per table row. The cells, labels and key values of the rows are three
    // parallel lists and must all be cut by the same positions; the columns stay as they are.
    std::vector<int64_t> kept;
    for (size_t r = 0; r < keep.size(); ++r)
        if (keep[r]) kept.push_back(static_cast<int64_t>(r));
    std::vector<std::vector<double>> wide;
    std::vector<std::string> labels;
    for (int64_t r : kept) {
        wide.push_back(table.wide[static_cast<size_t>(r)]);
        labels.push_back(table.row_labels[static_cast<size_t>(r)]);
    }
    table.wide = std::move(wide);
    table.row_labels = std::move(labels);
    table.row_values = take(table.row_values, kept);
}

// Turns the table on its side, from one row per category to one list per by() group. It reads
// columns 0 and 1 without a check, so the callers first pass the table through
// refuse_other_than_two_groups.
Value two_series(const TwoWay& table) {
    Array series;
    for (size_t c = 0; c < 2; ++c) {
        std::vector<double> values;
        for (const auto& row : table.wide) values.push_back(row[c]);
        Object record;
        record.push_back({"name", text_value(table.column_labels[c])});
        record.push_back({"values", doubles_value(values)});
        series.push_back(Value(std::move(record)));
    }
    return Value(std::move(series));
}

Value labels_value(const std::vector<std::string>& labels) {
    Array out;
    for (const std::string& label : labels) out.push_back(text_value(label));
    return Value(std::move(out));
}

}  // namespace

void refuse_other_than_two_groups(const TwoWay& table, std::string_view what) {
    const size_t groups = table.column_labels.size();
    if (groups == 2) return;
    // Only the last column is tested for being the missing group, which relies on missing values
    // coming last. The test for groups > 0 keeps groups - 1 from wrapping round when there are no
    // columns.
    std::string message = "graph " + std::string(what) +
                          " needs by() to have exactly two groups, not " + std::to_string(groups);
    // The missing group counts as one: say so, for it is not a value the user sees.
    if (groups > 0 && table.column_values.is_missing(groups - 1))
        message += ": one of them is the rows with no value of " + table.by +
                   "; leave them out with `if !missing(" + table.by + ")`";
    else if (what != "pyramid")
        message += "; filter with `if`";
    throw StataError(message);
}

// Lays out the table and keeps the categories that have a value in both groups, since a pair with
// one end cannot be joined. What was dropped is told in left_out, and the result has two columns
// and at least one row.
TwoWay _two_group_wide(Session& session, const Command& command, const std::string& rest,
                       const Frame& frame, const Weights& weights, std::string_view what) {
    TwoWay table = _two_way(session, command, rest, frame, weights, what, "mean");
    refuse_other_than_two_groups(table, what);
    // One flag per row of the table, in row order, as keep_rows expects.
    std::vector<uint8_t> complete;
    // The categories without a value in one of the groups, and the group each lacks.
    std::vector<std::string> lacking, lacked;
    for (size_t r = 0; r < table.wide.size(); ++r) {
        const auto& row = table.wide[r];
        complete.push_back(!std::isnan(row[0]) && !std::isnan(row[1]));
        if (complete.back()) continue;
        lacking.push_back(table.row_labels[r]);
        // Stays in step with lacking: lacked[i] is the group in which category lacking[i] has no
        // value.
        lacked.push_back(table.column_labels[std::isnan(row[0]) ? 0 : 1]);
    }
    if (lacking.empty()) return table;
    // Said of the category left out, not of its empty pair; pairs of categories left out for
    // other reasons keep their own note.
    std::optional<PageText> note = empty_pairs_note(table, lacking);
    PageText lacks;
    // One category gets a full sentence that names its group. Several get a count and a list in
    // which the group follows in brackets, such as "North (women), South (men)".
    if (lacking.size() == 1) {
        lacks.add(lacking.front() + " has no value of " + table.variable + " in " + lacked.front() +
                  ", so it is left out.");
    } else {
        std::vector<std::string> named;
        for (size_t i = 0; i < lacking.size(); ++i)
            named.push_back(lacking[i] + " (" + lacked[i] + ")");
        // Added through count() and not as text, so that the page can write the number in its own
        // locale.
        lacks.count(static_cast<int64_t>(lacking.size()))
            .add(" categories have no value of " + table.variable +
                 " in one of the two groups, so they are left out: ")
            .add(named_list(named))
            .add(".");
    }
    if (note)
        note->add(" ").add(lacks);
    else
        note = lacks;
    // Replaces the note the table came with, whose still valid part is already in note. This is
    // done before the rows are cut, while the labels and flags still match the table.
    table.left_out = note;
    keep_rows(table, complete);
    if (table.wide.empty()) throw StataError("no category appears in both groups");
    return table;
}

// Works on complete pairs alone, so each row has both its ends and the difference is a number.
ChartPayload build_dumbbell(Session& session, const Command& command, const std::string& rest,
                            const Frame& frame, const Weights& weights) {
    const TwoWay table = _two_group_wide(session, command, rest, frame, weights, "dumbbell");
    const std::optional<std::string> dates =
        statistic_dates(frame, table.variable, table.statistic);
    const std::string& first = table.column_labels[0];
    const std::string& second = table.column_labels[1];
    // The difference is the second group minus the first, in column order: 5 and 8 give 3, and 8
    // and 5 give -3.
    std::vector<TableRow> rows;
    for (size_t r = 0; r < table.wide.size(); ++r)
        rows.push_back({table.row_labels[r], table.wide[r][0], table.wide[r][1],
                        table.wide[r][1] - table.wide[r][0]});
    ChartPayload payload;
    set(payload, "kind", text_value("dumbbell"));
    set(payload, "categories", labels_value(table.row_labels));
    set(payload, "series", two_series(table));
    set(payload, "title",
        text_value(capitalised(table.statistic) + " of " + table.variable + " by " + table.over +
                   ", " + first + " and " + second));
    set(payload, "xTitle", text_value(_measure(table.statistic, table.variable)));
    set(payload, "yTitle", text_value(table.over));
    set(payload, "table", _table({table.over, first, second, "difference"}, rows));
    // Columns 1 and 2 hold the two groups' values. The difference in column 3 is a length of time
    // when they are dates, not a date, and is not marked.
    mark_dates(payload, "valueDates", dates, {1, 2});
    if (table.left_out) add_note(payload, *table.left_out);
    return payload;
}

// Fills the table either from a statistic of a variable or, when none is named, from counts of
// rows. Unlike the dumbbell it keeps a category that is absent from one group and draws it as zero
// there, so it does not go through _two_group_wide.
ChartPayload build_pyramid(Session& session, const Command& command, const std::string& rest,
                           const Frame& frame, const Weights& weights) {
    const std::optional<std::string> over = _option_variable(command, "over", frame.names());
    const std::optional<std::string> by = _option_variable(command, "by", frame.names());
    if (!over || !by)
        throw StataError("graph pyramid needs over() for the age bands and by() for the two sides");
    TwoWay table;
    table.over = *over;
    table.by = *by;
    std::string measure = "count";
    // Blank text means that no variable was named, and the measure keeps the name "count" for the
    // titles.
    if (!text::py_strip(rest).empty()) {
        auto [statistic, variable_text] = _split_statistic(rest, frame.names());
        // Without a statistic in brackets the bars show sums, whatever _split_statistic chose as
        // its default. This has to come before the date check and the aggregation, which both use
        // the statistic.
        if (!text::py_strip(rest).starts_with("(")) statistic = "sum";
        const std::string variable = _one_variable(variable_text, frame.names(), "pyramid");
        // The bars grow from zero, which means nothing for a date.
        refuse_dates_from_zero(frame, variable, statistic);
        const GroupValues found = aggregate_by(frame, {*over, *by}, variable, statistic, weights);
        _lay_out_groups(session, found.keys.column(*over), found.keys.column(*by), found.values,
                        table);
        measure = _measure(statistic, variable);
        table.variable = variable;
        table.left_out = left_out_note(key_names(session, found.empty), variable);
    } else {
        // A row count per pair, missing values a group of their own; with a weight the sum of
        // the weights, leaving out the rows without an over() or by() value.
        const Groups groups = group_rows(frame, {*over, *by}, GroupOrder::Sorted);
        std::vector<double> cells(groups.count(), 0.0);
        for (size_t i = 0; i < frame.nrows(); ++i) {
            if (!usable_weight(weights, i)) continue;
            // Two rows with weights 2 and 3 make a cell of 5; without weights they make 2.
            cells[static_cast<size_t>(groups.ids[i])] += weights ? (*weights)[i] : 1.0;
        }
        const Column over_keys = take(frame.column(*over), groups.first_row);
        const Column by_keys = take(frame.column(*by), groups.first_row);
        // The positions of the groups that stay, with their cells. Keys and cells have to be cut
        // by the same list, or a count would land on the wrong category.
        std::vector<int64_t> kept;
        std::vector<double> values;
        for (size_t g = 0; g < groups.count(); ++g) {
            // Without weights this lets the missing groups through, so rows with no by() value can
            // form a side of their own and be counted as a group below.
            if (weights && (over_keys.is_missing(g) || by_keys.is_missing(g))) continue;
            kept.push_back(static_cast<int64_t>(g));
            values.push_back(cells[g]);
        }
        _lay_out_groups(session, take(over_keys, kept), take(by_keys, kept), values, table);
    }
    // A pair that does not occur has no cell value. Here that means a bar of no length, and the
    // zero must be in place before the rows and series are written out.
    for (auto& row : table.wide)
        for (double& cell : row)
            if (std::isnan(cell)) cell = 0.0;
    // The column labels and cells are read by the indexes 0 and 1 from here on, so this check has
    // to come first.
    refuse_other_than_two_groups(table, "pyramid");
    refuse_too_many_categories(table.row_labels.size());
    // The two sides grow away from a shared middle, so a negative bar would reach into the other
    // group's side. A sum of losses or a negative mean can lead here.
    for (const auto& row : table.wide)
        for (double cell : row)
            if (cell < 0.0) throw StataError("a pyramid cannot show negative values");

    const std::string& first = table.column_labels[0];
    const std::string& second = table.column_labels[1];
    std::vector<TableRow> rows;
    for (size_t r = 0; r < table.wide.size(); ++r)
        rows.push_back({table.row_labels[r], table.wide[r][0], table.wide[r][1]});
    ChartPayload payload;
    set(payload, "kind", text_value("pyramid"));
    set(payload, "categories", labels_value(table.row_labels));
    set(payload, "series", two_series(table));
    set(payload, "title",
        text_value(measure + " by " + table.over + ", " + first + " and " + second));
    set(payload, "xTitle", text_value(measure));
    set(payload, "yTitle", text_value(table.over));
    set(payload, "table", _table({table.over, first, second}, rows));
    // Set above when a variable was named, for the pairs in which it had no value.
    if (table.left_out) add_note(payload, *table.left_out);
    return payload;
}

}  // namespace quobel::charts
