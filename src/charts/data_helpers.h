#pragma once
// What every chart builder repeats: the chart kind from a typed word, the one variable a chart
// draws, a variable named in an option, refusing weights, the "(stat) varname" syntax, numbers
// from a column, group names, and one statistic per group.

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "charts/catalogue.h"
#include "frame/frame.h"

namespace quobel::charts {

// The kind a word names: itself, or the one kind it begins (three letters or more); else none.
std::optional<std::string> resolve_kind(std::string_view word);

// Why a word names no chart kind: coefplot is a command of its own, a prefix of several kinds
// names them, and any other word points to `help graph`.
std::string no_chart_message(std::string_view word);

// StataError "NAME is text; destring it first" for a column of texts: a chart that needs
// numbers never reads only the texts that happen to look like numbers.
void refuse_text(const Column& values, const std::string& name);

// The column as numbers (dates as their day or millisecond numbers); a text column is refused
// (refuse_text), and a missing value is NaN.
std::vector<double> _numeric(const Frame& frame, const std::string& column);

// "day" or "ms", the unit of a date-time column's numbers; none for any other column.
std::optional<std::string> date_unit_of(const Column& values);

// The date unit of what the statistic of the variable gives: the variable's for the mean,
// median, min and max of a date; none for a count, or for a variable that holds no dates. A sum
// of dates is refused: it means nothing.
std::optional<std::string> statistic_dates(const Frame& frame, const std::string& variable,
                                           const std::string& statistic);

// Bars, pies, stacks and stems grow from zero, which a date does not have: refused when the
// values they draw are dates.
void refuse_dates_from_zero(const std::optional<std::string>& dates);
// The same for a statistic of a variable: any but a count of a date is refused.
void refuse_dates_from_zero(const Frame& frame, const std::string& variable,
                            const std::string& statistic);

// The text of a group value of a column without value labels: whole floats as their digits.
std::string _plain(const Column& values, size_t row);

// The display names of the values: their value labels where the column has some, else _plain.
std::vector<std::string> _labels(const Session& session, const std::string& column,
                                 const Column& values);

// The one variable of the text; "graph WHAT takes one variable" otherwise.
std::string _one_variable(std::string_view rest, const std::vector<std::string>& columns,
                          std::string_view what);

// The variable of option `name` (over, by); none when absent, bare or empty.
std::optional<std::string> _option_variable(const Command& command, std::string_view name,
                                            const std::vector<std::string>& columns);

// "graph WHAT does not take a weight yet" when weights were given.
void _no_weights(const Weights& weights, std::string_view what);

// The statistic of "(stat) varlist" (mean without one) and the rest.
std::pair<std::string, std::string> _split_statistic(std::string_view rest,
                                                     const std::vector<std::string>& columns);

// One number per combination of the keys (sorted, missing keys last), with the key values of
// each group in `keys` (one row per group); the groups left out because they have no value of
// the variable (no usable row with a weight) have their key values in `empty`.
struct GroupValues {
    Frame keys;
    std::vector<double> values;
    Frame empty;
};
GroupValues aggregate_by(const Frame& frame, const std::vector<std::string>& keys,
                         const std::string& variable, const std::string& statistic,
                         const Weights& weights);

// StataError "NAME has infinite values, which a chart cannot draw" when a value is infinite.
void refuse_infinite(std::span<const double> values, const std::string& name);

// The weights' counterpart of refuse_infinite, naming the weight expression.
void refuse_infinite_weights(const Command& command, const Weights& weights);

// StataError "N categories are too many to draw; use if or collapse first" past MAX_CATEGORIES.
void refuse_too_many_categories(size_t count);

// The note of the groups a chart leaves out because they have no value of the variable ("Bihar
// has no values of mpce, so it is left out."), naming at most five; none when there are none.
std::optional<PageText> left_out_note(const std::vector<std::string>& names,
                                      const std::string& variable);

// The names joined by ", " and " and ", at most `named` of them, then " and N more".
PageText named_list(const std::vector<std::string>& names, size_t named = 5);

// The display names of the rows of `keys` (one label per key column, joined by " / ").
std::vector<std::string> key_names(const Session& session, const Frame& keys);

// Whether a row's weight lets it into a chart: present and above 0 (every row without weights).
inline bool usable_weight(const Weights& weights, size_t row) {
    return !weights || (*weights)[row] > 0.0;
}

// The word with its first letter in capitals (a statistic in a title: Mean, Sum).
std::string capitalised(const std::string& word);

// A positive number from bwidth(); none when the option is absent, bare or empty.
std::optional<double> bandwidth_option(const Command& command);

}  // namespace quobel::charts
