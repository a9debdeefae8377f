// collapse: the dataset replaced by one row of statistics per group of by(), or by one row for
// all selected observations.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "data/combine/collapse_body.h"
#include "data/combine/collapse_statistics.h"
#include "data/combine/restructure_commands.h"
#include "data/infinite_values.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/selection.h"
#include "data/small_groups.h"
#include "data/stata_names.h"
#include "expr/expression.h"
#include "frame/date_numbers.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

std::vector<std::string> by_list(const Command& command, const Frame& df) {
    const std::optional<OptionValue> by = command.option("by");
    if (!by) return {};
    if (by->is_bare()) throw StataError("collapse by() needs the variable names");
    return expand_varlist(by->text(), df.names());
}

// The checks of the statistics themselves: numbers where they need numbers, and no new name
// that is also a by() variable.
void check_pairs(const std::vector<CollapsePair>& pairs, const std::vector<std::string>& by,
                 const Frame& df) {
    for (const CollapsePair& pair : pairs) {
        if (!takes_any_kind(*collapse_statistic_named(pair.statistic)) &&
            !reads_as_numbers(df.column(pair.source)))
            throw StataError("collapse (" + pair.statistic + ") needs a numeric variable; " +
                             pair.source + " is not numeric");
        if (pair.name != pair.source) refuse_invalid_new_name(pair.name);
        if (std::find(by.begin(), by.end(), pair.name) != by.end())
            throw StataError("variable " + pair.name + " already defined");
    }
}

// The columns the statistics read, limited to the selected rows (the dataset itself when every
// row is selected).
struct Working {
    std::optional<Frame> subset;
    const Frame* frame = nullptr;
    std::optional<std::vector<double>> weights;
};

// An empty mask selects every row.
Working working_rows(const Frame& df, const std::vector<uint8_t>& mask,
                     std::optional<std::vector<double>> weights,
                     const std::vector<CollapsePair>& pairs, const std::vector<std::string>& by) {
    Working working;
    if (mask.empty() || marked_count(mask) == df.nrows()) {
        working.frame = &df;
        working.weights = std::move(weights);
        return working;
    }
    std::vector<std::string> needed = by;
    for (const CollapsePair& pair : pairs)
        if (std::find(needed.begin(), needed.end(), pair.source) == needed.end())
            needed.push_back(pair.source);
    working.subset = filter_rows(with_columns(df, needed), mask);
    working.frame = &*working.subset;
    if (weights) {
        std::vector<double> kept;
        for (size_t row = 0; row < mask.size(); ++row)
            if (mask[row]) kept.push_back((*weights)[row]);
        working.weights = std::move(kept);
    }
    return working;
}

const std::set<std::string, std::less<>> kPythonKeywords = {
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};

// The aggregation of one new column as pandas' named aggregation: ("income", "mean"), or
// under a weight, for means and sums, a function of the group's values and the weights `w`.
std::string aggregation_of(const CollapsePair& pair, bool weighted) {
    const std::string source = double_quoted(pair.source);
    if (weighted && pair.statistic == "sum")
        return "(" + source + ", lambda v: (v * w[v.index]).sum())";
    if (weighted && pair.statistic == "mean")
        return "(" + source + ", lambda v: (v * w[v.index]).sum() / w[v.index][v.notna()].sum())";
    const CollapseStatistic statistic = *collapse_statistic_named(pair.statistic);
    std::string aggregation = pair.statistic;
    if (statistic == CollapseStatistic::Sd) aggregation = "std";
    if (statistic == CollapseStatistic::RawSum) aggregation = "sum";
    return "(" + source + ", " + double_quoted(aggregation) + ")";
}

// The named aggregations: each new name once, in order of first appearance, with the
// statistic of its last pair.
std::string named_aggregations(const std::vector<CollapsePair>& pairs, bool weighted) {
    std::vector<std::string> names;
    std::vector<const CollapsePair*> last;
    for (const CollapsePair& pair : pairs) {
        const auto found = std::find(names.begin(), names.end(), pair.name);
        if (found == names.end()) {
            names.push_back(pair.name);
            last.push_back(&pair);
        } else {
            last[static_cast<size_t>(found - names.begin())] = &pair;
        }
    }
    std::string plain;
    std::string spelled;  // names that cannot be keyword arguments
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string aggregation = aggregation_of(*last[i], weighted);
        if (kPythonKeywords.count(names[i]) != 0)
            spelled += (spelled.empty() ? "" : ", ") + double_quoted(names[i]) + ": " + aggregation;
        else
            plain += (plain.empty() ? "" : ", ") + names[i] + "=" + aggregation;
    }
    if (spelled.empty()) return plain;
    return plain + (plain.empty() ? "" : ", ") + "**{" + spelled + "}";
}

// The pandas of the whole collapse: the selected rows, grouped by by() (missing keys as groups
// of their own) or all in one group, then the statistics.
std::vector<std::string> collapse_lines(const Command& command, const std::vector<std::string>& by,
                                        const std::vector<CollapsePair>& pairs, int64_t min_cell) {
    std::vector<std::string> lines;
    const bool weighted = command.weight_exp.has_value();
    if (weighted)
        lines.push_back("w = pd.Series(" +
                        expr::parse_expression(*command.weight_exp)->to_python() +
                        ", index=df.index).astype(float)");
    const std::string rows = command.if_exp || command.in_range ? "df[mask]" : "df";
    const std::string grouped = by.empty() ? rows + ".groupby(lambda row: 0)"
                                           : rows + ".groupby(" + name_list(by) + ", dropna=False)";
    const std::string ending = by.empty() ? ".reset_index(drop=True)" : ".reset_index()";
    if (min_cell != 0)
        lines.push_back("# approximately: Quobel also sets the statistics of groups under " +
                        std::to_string(min_cell) + " observations to missing");
    lines.push_back("df = " + grouped + ".agg(" + named_aggregations(pairs, weighted) + ")" +
                    ending);
    return lines;
}

}  // namespace

std::string do_collapse(Session& session, const Command& command) {
    refuse_unused(command, "collapse", {.if_in = true, .weight = true});
    const Frame& df = session.require_data();
    // Without if or in every row is selected: no mask needs building or counting.
    const bool selects = command.if_exp || command.in_range;
    const std::vector<uint8_t> mask = selects ? session.row_mask(command) : std::vector<uint8_t>{};
    std::optional<std::vector<double>> weights = session.weight_series(command);
    const std::vector<CollapsePair> pairs = parse_collapse_body(command.body, df.names());
    const std::vector<std::string> by = by_list(command, df);
    check_pairs(pairs, by, df);

    const Working working = working_rows(df, mask, std::move(weights), pairs, by);
    const Frame& rows = *working.frame;
    // No statistic of numbers is worked out from infinite values; counts and first and last
    // values take any value.
    std::vector<std::string> measured;
    for (const CollapsePair& pair : pairs)
        if (!takes_any_kind(*collapse_statistic_named(pair.statistic)))
            measured.push_back(pair.source);
    refuse_infinite(rows, measured);
    // Only means and sums read the weights, and then not from an infinite one.
    const bool reads_weights = std::any_of(pairs.begin(), pairs.end(), [](const CollapsePair& p) {
        const CollapseStatistic statistic = *collapse_statistic_named(p.statistic);
        return statistic == CollapseStatistic::Mean || statistic == CollapseStatistic::Sum;
    });
    if (working.weights && reads_weights)
        refuse_infinite_weights(*working.weights, *command.weight_exp, df);
    Frame result;
    result.attrs = df.attrs;
    Groups groups;
    StatisticGroups row_groups{nullptr, nullptr, 0, rows.nrows(), 1};
    std::vector<int64_t> sizes{static_cast<int64_t>(rows.nrows())};
    // With one whole-number key over a short range, each value is its own slot: the groups
    // come sorted without sorting, and the slots no row holds are left out at the end.
    std::optional<StatisticGroups> slots;
    std::vector<int64_t> used_slots;
    if (by.size() == 1) slots = key_slots(rows.column(by.front()));
    auto weighted = [&](CollapseStatistic statistic) {
        return working.weights &&
               (statistic == CollapseStatistic::Mean || statistic == CollapseStatistic::Sum);
    };
    // A statistic of numbers reads a date-time column as its day or millisecond numbers; the
    // mean, median, minimum and maximum of dates are dates again.
    std::map<std::string, Column> date_values;
    auto values_of = [&](const CollapsePair& pair) -> const Column& {
        const Column& column = rows.column(pair.source);
        if (column.kind() != Kind::Datetime ||
            takes_any_kind(*collapse_statistic_named(pair.statistic)))
            return column;
        auto found = date_values.find(pair.source);
        if (found == date_values.end())
            found = date_values.emplace(pair.source, Column(date_numbers(column.datetime_values())))
                        .first;
        return found->second;
    };
    auto as_dates = [&](const CollapsePair& pair, Column column) {
        const Column& source = rows.column(pair.source);
        const CollapseStatistic statistic = *collapse_statistic_named(pair.statistic);
        const bool location =
            statistic == CollapseStatistic::Mean || statistic == CollapseStatistic::Median ||
            statistic == CollapseStatistic::Min || statistic == CollapseStatistic::Max;
        if (source.kind() != Kind::Datetime || !location) return column;
        const Datetimes& dates = source.datetime_values();
        // A mean (or a median between two values) of days is taken back to the whole day it
        // falls in, as a %td display shows it, and one of date-times to the nearest
        // millisecond: no half days or rounding noise appear as times.
        const DateUnit unit = date_unit(dates);
        std::vector<double> numbers = column.to_doubles();
        for (double& number : numbers)
            number = unit == DateUnit::Days ? std::floor(number) : std::nearbyint(number);
        std::optional<Column> back = dates_from_numbers(numbers, unit, dates.format);
        return back ? std::move(*back) : std::move(column);
    };
    // The first statistic over slots counts the slots' rows in its own pass when it can.
    std::optional<Column> first_column;
    if (slots) {
        row_groups = *slots;
        std::vector<int64_t> slot_sizes;
        const CollapseStatistic first = pairs.empty()
                                            ? CollapseStatistic::Count
                                            : *collapse_statistic_named(pairs[0].statistic);
        if (pairs.empty() || weighted(first))
            slot_sizes = group_sizes(row_groups);
        else
            first_column = collapse_column(values_of(pairs[0]), row_groups, first, slot_sizes);
        sizes.clear();
        for (size_t slot = 0; slot < slot_sizes.size(); ++slot)
            if (slot_sizes[slot] > 0) {
                used_slots.push_back(static_cast<int64_t>(slot));
                sizes.push_back(slot_sizes[slot]);
            }
        result.set(by.front(), slot_keys(row_groups, used_slots));
    } else if (!by.empty()) {
        groups = group_rows(rows, by, GroupOrder::Sorted);
        row_groups = {&groups.ids, nullptr, 0, rows.nrows(), groups.count()};
        sizes = groups.sizes;
        for (const std::string& name : by)
            result.set(name, take(rows.column(name), groups.first_row));
    }
    for (size_t p = 0; p < pairs.size(); ++p) {
        const CollapsePair& pair = pairs[p];
        const CollapseStatistic statistic = *collapse_statistic_named(pair.statistic);
        const Column& values = values_of(pair);
        Column column = p == 0 && first_column ? std::move(*first_column)
                        : weighted(statistic)  ? weighted_collapse_column(values, *working.weights,
                                                                          row_groups, statistic)
                                               : collapse_column(values, row_groups, statistic);
        column = as_dates(pair, std::move(column));
        result.set(pair.name, slots ? take(column, used_slots) : std::move(column));
    }

    size_t blanked = 0;
    if (session.min_cell != 0) {
        blanked = blank_small_groups(result, by, sizes, session.min_cell);
        session.note(mincell_note(session.min_cell));
    }

    // Every statistic column is new: the labels of the old variables would misname it.
    for (const CollapsePair& pair : pairs) {
        session.value_labels.erase(pair.name);
        session.label_uses.erase(pair.name);
    }
    session.variable_labels.clear();
    session.df = std::move(result);
    for (std::string& line : collapse_lines(command, by, pairs, session.min_cell))
        session.note(std::move(line));
    return blanked_groups_message(blanked, session.min_cell);
}

}  // namespace quobel::data
