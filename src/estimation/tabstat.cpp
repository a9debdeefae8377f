/*
 * Builds the text of a table of statistics, by variable and group, from the rows a command
 * selects. do_tabstat resolves the options first, then fills a Cells with one number for each
 * group, variable and statistic, computed by `unweighted` or _weighted_statistic. Beside the
 * numbers it keeps how many values were present, because masking is decided from that count and
 * not from the statistic itself. When the session sets a minimum cell size, a parallel grid of
 * masked cells is built and `layout` prints that grid in place of the numbers. The session also
 * receives notes on the matching pandas expression.
 */
#include "estimation/tabstat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

#include "core/errors.h"
#include "data/frame_text.h"
#include "data/qualifiers.h"
#include "equivalents/pandas_rows.h"
#include "estimation/command_rows.h"
#include "estimation/model_checks.h"
#include "estimation/moments.h"
#include "estimation/pairwise_sum.h"
#include "estimation/register_commands.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "output/suppress.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::estimation {

namespace {

// Doubles as the mark of a missing value: inputs are tested with isnan, and a statistic that
// cannot be computed is returned as NaN.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The unweighted aggregation of each statistic word.
const std::map<std::string, std::string, std::less<>> HOW = {
    {"n", "count"}, {"count", "count"}, {"mean", "mean"},     {"sd", "std"},    {"min", "min"},
    {"max", "max"}, {"sum", "sum"},     {"median", "median"}, {"p50", "median"}};

// Each word is copied into its own string, so the result does not depend on how long `text` lives.
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    for (std::string_view word : text::py_split(text)) words.emplace_back(word);
    return words;
}

// The text of a list option: absent when not given, refused when given without parentheses.
std::optional<std::string> list_option(const Command& command, const std::string& name,
                                       std::string_view needs) {
    const std::optional<OptionValue> value = command.option(name);
    if (!value) return std::nullopt;
    if (value->is_bare()) throw StataError(name + "() needs " + std::string(needs));
    return value->text();
}

// Takes its argument by value because it sorts it. For 1, 2, 3, 10 the two middle values are at
// indexes 1 and 2, giving 2.5. The caller must have removed NaN first, since NaN breaks the
// ordering std::sort relies on.
double median_of(std::vector<double> values) {
    if (values.empty()) return NaN;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// `how` is an aggregation name from HOW, not the word the user typed. A name that matches none of
// the tests ends up as the standard deviation, so a new aggregation needs its own branch here as
// well as an entry in HOW.
double unweighted(const std::vector<double>& column, std::string_view how) {
    std::vector<double> values;
    for (double v : column)
        if (!std::isnan(v)) values.push_back(v);
    const auto n = static_cast<double>(values.size());
    // Count and sum are answered before the empty check, so a group with no values present gets a
    // count of 0 and not NaN. The remaining statistics have no value there.
    if (how == "count") return n;
    if (how == "sum")
        return pairwise_sum(std::span<const double>(values), [](double v) { return v; });
    if (values.empty()) return NaN;
    if (how == "mean") return accurate_mean(values);
    if (how == "min") return *std::min_element(values.begin(), values.end());
    if (how == "max") return *std::max_element(values.begin(), values.end());
    if (how == "median") return median_of(values);
    // std: divisor n - 1, about the mean
    if (values.size() < 2) return NaN;
    // For 2, 4, 6 the squared deviations from 4 add up to 8; divided by 2 that is 4, so the result
    // is 2. The size check above keeps the divisor from being zero.
    return std::sqrt(central_sums(values, split_mean(values))[0] / (n - 1));
}

// The statistics of the table: per group (one without by()), per variable, per statistic.
struct Cells {
    std::vector<std::string> labels;                      // per statistic: its column label
    std::vector<std::vector<std::vector<double>>> value;  // [group][variable][statistic]
    // Decides between int64 and double output. It stays false throughout for weighted tables.
    std::vector<std::vector<bool>> integer;               // [variable][statistic]
    // One count serves all statistics of the variable in that group, and the masking rules in
    // do_tabstat read only this count.
    std::vector<std::vector<int64_t>> observed;           // [group][variable]: values present
};

std::vector<std::vector<double>> column_numbers(const Frame& frame,
                                                const std::vector<std::string>& names) {
    std::vector<std::vector<double>> out;
    for (const std::string& name : names) out.push_back(numbers_of(frame, name));
    return out;
}

// Keeps the order of `rows`, so calling it with the same list on a variable and on the weights
// gives two vectors that match position by position.
std::vector<double> rows_of(const std::vector<double>& column, std::span<const int64_t> rows) {
    std::vector<double> out;
    out.reserve(rows.size());
    for (int64_t row : rows) out.push_back(column[static_cast<size_t>(row)]);
    return out;
}

// A count is whole whatever the column holds. Min, max and sum are whole only for integer or
// boolean columns, while a mean, median or standard deviation can be fractional even there, as
// with the median 2.5 of 2 and 3.
bool integer_statistic(const Column& column, std::string_view how) {
    if (how == "count") return true;
    const bool whole = is_integer_kind(column.kind()) || column.kind() == Kind::Bool;
    return whole && (how == "min" || how == "max" || how == "sum");
}

// The rows of each group, or of the whole selection as one group.
std::vector<std::vector<int64_t>> group_rows_of(const Frame& frame,
                                                const std::vector<std::string>& by_vars,
                                                std::optional<Groups>& groups) {
    // `groups` is filled only when there are by variables and otherwise stays empty, so readers
    // must test by_vars before dereferencing it. Without by variables there is still exactly one
    // group, even when the frame has no rows, and the table then has its usual shape.
    std::vector<std::vector<int64_t>> out;
    if (by_vars.empty()) {
        out.emplace_back(frame.nrows());
        std::iota(out.back().begin(), out.back().end(), int64_t{0});
        return out;
    }
    groups = group_rows(frame, by_vars, GroupOrder::Sorted);
    const GroupMembers members = group_members(*groups);
    // Group g owns the slice of members.rows from offsets[g] up to, but not including, offsets[g +
    // 1]. The output therefore follows the sorted group order, the same order in which `layout`
    // later reads groups->first_row.
    for (size_t g = 0; g < groups->count(); ++g)
        out.emplace_back(members.rows.begin() + members.offsets[g],
                         members.rows.begin() + members.offsets[g + 1]);
    return out;
}

data::LabelledFrame layout(const Cells& cells, const Frame& frame,
                           const std::vector<std::string>& names,
                           const std::vector<std::string>& by_vars,
                           const std::optional<Groups>& groups, bool weighted,
                           const std::vector<std::vector<std::vector<Cell>>>* masked) {
    data::LabelledFrame out;
    const size_t k = cells.labels.size();
    // Builds one output column from two accessors, of which only one is used. With a mask the
    // column holds objects, since text such as a hidden mark and numbers can share a column.
    // `mask_at` dereferences `masked`, so it must not be called when that pointer is null.
    const auto cell_column = [&](auto&& value_at, size_t count, bool integer, auto&& mask_at) {
        if (masked) {
            ObjectData objects;
            for (size_t i = 0; i < count; ++i) objects.push(mask_at(i));
            return Column(std::move(objects));
        }
        if (integer) {
            std::vector<int64_t> values;
            for (size_t i = 0; i < count; ++i) values.push_back(static_cast<int64_t>(value_at(i)));
            return Column(std::move(values));
        }
        std::vector<double> values;
        for (size_t i = 0; i < count; ++i) values.push_back(value_at(i));
        return Column(std::move(values));
    };
    if (!weighted && by_vars.empty()) {
        // One row per statistic, one column per variable.
        out.row_labels.emplace_back(std::vector<std::string>(cells.labels));
        for (size_t v = 0; v < names.size(); ++v) {
            // Here a column runs over different statistics, so it can be integer only if all of
            // them are. Count and max of an integer variable stay whole, but adding the mean turns
            // the whole column into doubles.
            const bool integer = std::all_of(cells.integer[v].begin(), cells.integer[v].end(),
                                             [](bool b) { return b; });
            out.column_labels.push_back({names[v]});
            out.columns.push_back(cell_column([&](size_t s) { return cells.value[0][v][s]; }, k,
                                              integer,
                                              [&](size_t s) { return (*masked)[0][v][s]; }));
        }
        return out;
    }
    // In this shape each group is a row and each pair of variable and statistic is a column, so
    // the integer choice is made per statistic. A weighted table without by variables also comes
    // here and has a single row labelled 0.
    const size_t rows = cells.value.size();
    if (by_vars.empty()) {
        out.row_labels.emplace_back(std::vector<int64_t>{0});
    } else {
        // The first row of each group supplies its label, which works because all rows of a group
        // share the same by values.
        for (const std::string& by : by_vars)
            out.row_labels.push_back(take(frame.column(by), groups->first_row));
        out.row_label_names = by_vars;
        out.named_rows = true;
    }
    for (size_t v = 0; v < names.size(); ++v) {
        for (size_t s = 0; s < k; ++s) {
            out.column_labels.push_back({names[v], cells.labels[s]});
            out.columns.push_back(cell_column([&](size_t g) { return cells.value[g][v][s]; }, rows,
                                              !weighted && cells.integer[v][s],
                                              [&](size_t g) { return (*masked)[g][v][s]; }));
        }
    }
    return out;
}

// The NaN test has to come first: converting NaN to int64_t is undefined behaviour.
Cell number_cell(double value, bool integer) {
    if (std::isnan(value)) return Cell::missing();
    return integer ? Cell::of_int(static_cast<int64_t>(value)) : Cell::of_float(value);
}

}  // namespace

double _weighted_quantile(const std::vector<double>& values, const std::vector<double>& weights,
                          double quantile) {
    if (values.empty()) return NaN;
    // Sorts indexes and not values, so that each weight can still be found through the original
    // position of its value.
    std::vector<size_t> order(values.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return values[a] < values[b]; });
    double total = 0;
    for (double w : weights) total += w;
    std::vector<double> v;
    std::vector<double> position;
    double running = 0;
    for (size_t i : order) {
        running += weights[i];
        v.push_back(values[i]);
        // Places each value at the middle of its own weight. Values 1, 2, 3 with weights 1, 1, 2
        // have total 4 and positions 0.125, 0.375 and 0.75.
        position.push_back((running - weights[i] / 2) / total);
    }
    if (quantile <= position.front()) return v.front();
    if (quantile >= position.back()) return v.back();
    // The two clamps above leave a quantile strictly between the first and last position, so
    // `upper` is at least 1 and still a valid index. Its position is above the quantile and that
    // of `lower` is not, so the divisor below is positive. In the example the median lies a third
    // of the way from 0.375 to 0.75, giving 2 + 1/3.
    const size_t upper = static_cast<size_t>(
        std::upper_bound(position.begin(), position.end(), quantile) - position.begin());
    const size_t lower = upper - 1;
    const double fraction = (quantile - position[lower]) / (position[upper] - position[lower]);
    return v[lower] + fraction * (v[upper] - v[lower]);
}

double _weighted_statistic(const std::vector<double>& values, const std::vector<double>& weights,
                           std::string_view statistic, bool rescale) {
    std::vector<double> v;
    std::vector<double> w;
    for (size_t i = 0; i < values.size(); ++i) {
        // Written as a negated comparison so that a NaN weight is dropped too, along with zero and
        // negative ones. This also meets the need of _weighted_quantile for positive weights.
        if (std::isnan(values[i]) || !(weights[i] > 0)) continue;
        v.push_back(values[i]);
        w.push_back(weights[i]);
    }
    // Comes before the count, so with weights an empty group gives NaN for n as well, where
    // `unweighted` gives 0.
    if (v.empty()) return NaN;
    // The count is the number of usable rows and not the sum of their weights: three rows weighted
    // 10 each count as 3.
    if (statistic == "n" || statistic == "count") return static_cast<double>(v.size());
    if (statistic == "min") return *std::min_element(v.begin(), v.end());
    if (statistic == "max") return *std::max_element(v.begin(), v.end());
    if (statistic == "median" || statistic == "p50") return _weighted_quantile(v, w, 0.5);
    if (statistic == "sum") {
        std::vector<double> products(v.size());
        // Values 2 and 3 with weights 1 and 4 give products 2 and 12, so the sum is 14.
        for (size_t i = 0; i < v.size(); ++i) products[i] = w[i] * v[i];
        return pairwise_sum(std::span<const double>(products), [](double x) { return x; });
    }
    const double mean = accurate_weighted_mean(v, w);
    if (statistic == "mean") return mean;
    if (v.size() < 2) return NaN;
    const double variance = weighted_variance(v, w, rescale);
    // With the divisor sum(w) - 1, weights such as 0.2 and 0.3 make the divisor negative. The
    // comparison turns a negative variance, and a NaN one, into NaN before the square root.
    return variance >= 0 ? std::sqrt(variance) : NaN;
}

std::string do_tabstat(Session& session, const Command& command) {
    const Frame& df = session.require_data();
    data::refuse_unused(command, "tabstat", {.if_in = true, .weight = true});
    Selection selection = select_rows(session, command);
    const std::vector<std::string> names = expand_varlist(command.body, df.names());
    if (names.empty()) throw StataError("tabstat what?");
    std::vector<std::string> wanted;
    const std::optional<std::string> statistics =
        list_option(command, "statistics", "one or more statistics");
    const std::optional<std::string> stats =
        list_option(command, "stats", "one or more statistics");
    // statistics() wins over stats(), and an empty list falls through to the next choice, ending
    // at the mean. Both options are read beforehand, so a bare stats is refused even when
    // statistics() is given.
    if (statistics) wanted = words_of(*statistics);
    if (wanted.empty() && stats) wanted = words_of(*stats);
    if (wanted.empty()) wanted = {"mean"};
    const std::optional<std::string> by_text =
        list_option(command, "by", "one or more variable names");
    const std::vector<std::string> by_vars = expand_varlist(by_text.value_or(""), df.names());
    std::vector<std::string> unknown;
    // Collects all unknown words so that one message names them together. The check has to run
    // before the HOW.at calls below, which throw std::out_of_range for a word without an entry;
    // each word of TABSTAT_STATISTICS therefore needs one in HOW.
    for (const std::string& word : wanted)
        if (!TABSTAT_STATISTICS.count(word)) unknown.push_back(word);
    if (!unknown.empty()) {
        std::string joined;
        for (const std::string& word : unknown) joined += (joined.empty() ? "" : " ") + word;
        throw StataError("statistics(" + joined + ") not supported");
    }
    const std::optional<std::vector<double>> weights =
        selected_weights(session, command, selection);
    const bool weighted = weights.has_value();
    const bool rescale = rescales_weights(command.weight_kind);

    Cells cells;
    for (const std::string& word : wanted) {
        const std::string& how = HOW.at(word);
        // Without weights the labels are aggregation names, so synonyms collide: asking for p50
        // and median yields `median` twice and is refused. With weights the typed words are the
        // labels and this test is skipped.
        if (!weighted &&
            std::find(cells.labels.begin(), cells.labels.end(), how) != cells.labels.end())
            throw StataError("statistics() asks for " + how + " twice");
        cells.labels.push_back(weighted ? word : how);
    }
    std::vector<std::string> needed = names;
    needed.insert(needed.end(), by_vars.begin(), by_vars.end());
    selection.keep(needed);
    const Frame& frame = selection.frame();
    refuse_infinite(frame, names);
    std::optional<Groups> groups;
    // Fills `groups` as a side effect. The lists hold row positions in `frame`, and they index
    // both the numbers and the weights, so those vectors need one entry per row of the frame.
    const std::vector<std::vector<int64_t>> group_list = group_rows_of(frame, by_vars, groups);
    const std::vector<std::vector<double>> numbers = column_numbers(frame, names);
    cells.integer.assign(names.size(), std::vector<bool>(wanted.size(), false));
    for (size_t v = 0; v < names.size(); ++v)
        for (size_t s = 0; s < wanted.size(); ++s)
            cells.integer[v][s] =
                !weighted && integer_statistic(frame.column(names[v]), cells.labels[s]);
    for (const std::vector<int64_t>& rows : group_list) {
        std::vector<std::vector<double>> by_variable;
        std::vector<int64_t> observed;
        std::vector<double> group_weights;
        if (weighted) group_weights = rows_of(*weights, rows);
        for (size_t v = 0; v < names.size(); ++v) {
            const std::vector<double> values = rows_of(numbers[v], rows);
            // Counts values present without looking at the weights.
            observed.push_back(std::count_if(values.begin(), values.end(),
                                             [](double x) { return !std::isnan(x); }));
            std::vector<double> results;
            // The two paths expect different vocabularies: the weighted one gets the typed word,
            // the unweighted one the aggregation name stored as the label.
            for (size_t s = 0; s < wanted.size(); ++s)
                results.push_back(
                    weighted ? _weighted_statistic(values, group_weights, wanted[s], rescale)
                             : unweighted(values, cells.labels[s]));
            by_variable.push_back(std::move(results));
        }
        cells.value.push_back(std::move(by_variable));
        cells.observed.push_back(std::move(observed));
    }

    if (weighted) {
        session.note(equivalents::no_pandas_form("tabstat with weights") +
                     " -- see `manual python-reference`");
    } else {
        std::vector<std::string> functions;
        for (const std::string& word : wanted) functions.push_back(HOW.at(word));
        // In pandas, dropna=False keeps rows whose group key is missing as a group of their own,
        // where groupby would drop them by default.
        const std::string aggregation = "[" + text::python_list_repr(names) + "].agg(" +
                                        text::python_list_repr(functions) + ")";
        const std::string rows = equivalents::selected_frame(command);
        session.note(by_vars.empty() ? rows + aggregation
                                     : rows + ".groupby(" + text::python_list_repr(by_vars) +
                                           ", dropna=False)" + aggregation);
    }

    // Zero switches masking off, and the numbers are printed as they are with no footnote.
    const int64_t minimum = session.min_cell;
    if (minimum == 0)
        return data::pandas_labelled_text(
            layout(cells, frame, names, by_vars, groups, weighted, nullptr));

    session.note("# set mincell " + std::to_string(minimum) + ": groups under " +
                 std::to_string(minimum) + " observations are masked");
    // Smallness counts the values present of each (group, variable). Min and max are single
    // people's values and are hidden; with exactly two values only the count is shown.
    const std::string label = output::label_for(minimum);
    bool small = false;
    bool extremes = false;
    std::vector<std::vector<std::vector<Cell>>> masked;
    for (size_t g = 0; g < cells.value.size(); ++g) {
        std::vector<std::vector<Cell>> group;
        for (size_t v = 0; v < names.size(); ++v) {
            const int64_t observed = cells.observed[g][v];
            std::vector<Cell> row;
            for (size_t s = 0; s < wanted.size(); ++s) {
                const std::string& how = HOW.at(wanted[s]);
                const double value = cells.value[g][v][s];
                // The order of these branches matters. With a minimum of 5, a group of 3 values
                // shows the label in place of every statistic, its count included. A group with no
                // values is not small: it falls through to the last branch and shows a count of 0
                // or a missing cell.
                if (observed > 0 && observed < minimum) {
                    row.push_back(Cell::of_text(label));
                    small = true;
                } else if (observed == 2 && how != "count") {
                    // Reached only when the minimum is 2 or less, as a larger one already catches
                    // two values above. Mean and standard deviation together would give both
                    // values away: for 4 and 6 they are 5 and about 1.414, and 5 plus or minus
                    // 1.414 / sqrt(2) is 4 and 6.
                    row.push_back(Cell::of_text("hidden"));
                    extremes = extremes || how == "min" || how == "max";
                } else if (observed > 0 && (how == "min" || how == "max")) {
                    row.push_back(Cell::of_text("hidden"));
                    extremes = true;
                } else {
                    // Integer or float is chosen cell by cell here, so a masked table can show a
                    // whole count beside a fractional mean in the same column.
                    row.push_back(number_cell(value, cells.integer[v][s]));
                }
            }
            group.push_back(std::move(row));
        }
        masked.push_back(std::move(group));
    }
    std::string text =
        data::pandas_labelled_text(layout(cells, frame, names, by_vars, groups, weighted, &masked));
    std::vector<std::string> parts;
    if (small)
        parts.push_back(label + " = group has fewer than " + std::to_string(minimum) +
                        " observations");
    if (extremes) parts.push_back("Min and Max are single observations, so they are hidden");
    // Whichever explanations apply share one pair of parentheses, separated by a semicolon.
    if (!parts.empty()) {
        text += "\n(";
        for (size_t i = 0; i < parts.size(); ++i) text += (i ? "; " : "") + parts[i];
        text += ")";
    }
    return text;
}

}  // namespace quobel::estimation
