/*
 * Turns what the user typed and the rows of a frame into checked pieces for drawing, throwing
 * StataError with a message for the user wherever input cannot be charted. On the command side,
 * words, varlists and options become a chart kind, one variable, a statistic or a bandwidth. On
 * the data side, _numeric refuses text before reading numbers, and aggregate_by builds on it to
 * give one number per group. The key frames that aggregate_by returns, of the groups kept and of
 * those left out, have the shape key_names reads, and its names suit left_out_note and named_list.
 * Nothing is remembered between calls.
 */
#include "charts/data_helpers.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "core/errors.h"
#include "data/cell_text.h"
#include "data/numeric_values.h"
#include "frame/date_numbers.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/session.h"
#include "text/number_parse.h"
#include "text/number_text.h"
#include "text/pystring.h"
#include "text/utf8.h"

namespace quobel::charts {

namespace {

// The comparison is exact, so the word must already be in lower case, as _split_statistic makes
// it.
bool is_statistic(std::string_view word) {
    return std::find(STATISTIC_FUNCTIONS.begin(), STATISTIC_FUNCTIONS.end(), word) !=
           STATISTIC_FUNCTIONS.end();
}

// The median of values (sorted in place).
double median_of(std::vector<double>& values) {
    // The order of the vector is lost, so a caller that still needs it passes a copy. For 4, 1, 3,
    // 2 half is 2: nth_element puts 3 at index 2 with nothing larger before it, the largest of the
    // two before it is 2, and the median is 2.5. An odd count needs no second search.
    if (values.empty()) return kNaN;
    const size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half),
                     values.end());
    const double upper = values[half];
    if (values.size() % 2 == 1) return upper;
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
    return (lower + upper) / 2.0;
}

// A value's ordinary text form (Python's str()); any missing value is the group "missing".
std::string ordinary_text(const Column& values, size_t row) {
    // Checked first so that different kinds of missing cell share one name and none reaches the
    // text conversion.
    if (values.is_missing(row)) return "missing";
    return data::cell_text_form(values, row);
}

}  // namespace

// An exact name wins before prefixes are tried, so a kind that also begins a longer kind's name
// can still be typed in full. A prefix needs three characters, counted as code points rather than
// bytes, and must begin exactly one kind: the second match gives none, and no_chart_message then
// names the candidates.
std::optional<std::string> resolve_kind(std::string_view word) {
    const std::string lowered = text::py_lower(word);
    for (std::string_view kind : KINDS)
        if (kind == lowered) return std::string(kind);
    if (text::code_point_length(lowered) < 3) return std::nullopt;
    std::optional<std::string> found;
    for (std::string_view kind : KINDS)
        if (kind.starts_with(lowered)) {
            if (found) return std::nullopt;
            found = std::string(kind);
        }
    return found;
}

// Written for a word that resolve_kind turned down. It repeats the same prefix search but collects
// the matches instead of stopping at the second, so the two must keep the same minimum length and
// the same lowering of case.
std::string no_chart_message(std::string_view word) {
    const std::string lowered = text::py_lower(word);
    if (lowered == "coefplot")
        return "coefplot is a command of its own: type coefplot, without graph, after a model";
    std::vector<std::string_view> begun;
    if (text::code_point_length(lowered) >= 3)
        for (std::string_view kind : KINDS)
            if (kind.starts_with(lowered)) begun.push_back(kind);
    if (begun.size() > 1) {
        std::string kinds;
        // Commas stand between the kinds and " or " before the last: three matches read "a, b or
        // c", two read "a or b".
        for (size_t i = 0; i < begun.size(); ++i)
            kinds += (i == 0 ? "" : i + 1 == begun.size() ? " or " : ", ") + std::string(begun[i]);
        return "graph " + lowered + " could be " + kinds + "; type more of the name";
    }
    return "no chart called " + lowered + "; type `help graph` for the list";
}

void refuse_text(const Column& values, const std::string& name) {
    bool text = false;
    // In an object column a single text cell is enough to refuse it, so a mix of numbers and texts
    // does not pass. A column with no cells is not text. The loop stops at the first text found,
    // and does not run when all_text has already answered.
    if (values.kind() == Kind::Object) {
        const ObjectData& cells = values.objects();
        text = cells.all_text() && cells.size() > 0;
        for (size_t i = 0; !text && i < cells.size(); ++i) text = cells.is_text(i);
    } else if (values.kind() == Kind::Category) {
        // A categorical column is judged by its categories, not by its rows, so categories that
        // read as numbers let it through.
        const Column& categories = *values.category_data().categories;
        text = !reads_as_numbers(categories);
    }
    if (text) throw StataError(name + " is text; destring it first");
}

std::vector<double> _numeric(const Frame& frame, const std::string& column) {
    const Column& values = frame.column(column);
    // Must come before the conversion: afterwards a text cell could no longer be told from a
    // number or a missing value.
    refuse_text(values, column);
    return data::coerced_numbers(values);
}

std::optional<std::string> date_unit_of(const Column& values) {
    // The kind is tested first because datetime_values is asked for only on a date-time column.
    if (values.kind() != Kind::Datetime) return std::nullopt;
    return date_unit(values.datetime_values()) == DateUnit::Days ? "day" : "ms";
}

std::optional<std::string> statistic_dates(const Frame& frame, const std::string& variable,
                                           const std::string& statistic) {
    const std::optional<std::string> unit = date_unit_of(frame.column(variable));
    // A count is left before the sum is looked at, since the count of a date is an ordinary
    // number. A variable without dates leaves here too, so its sum is allowed.
    if (!unit || statistic == "count") return std::nullopt;
    if (statistic == "sum")
        throw StataError("a date has no zero, so (sum) of " + variable +
                         " means nothing; use (min), (max), (mean), (median) or (count)");
    return unit;
}

void refuse_dates_from_zero(const std::optional<std::string>& dates) {
    if (dates) throw StataError("a date has no zero: use graph dot or graph box");
}

void refuse_dates_from_zero(const Frame& frame, const std::string& variable,
                            const std::string& statistic) {
    // Hands the column's unit to the overload above, which throws when there is one. A count never
    // looks the column up.
    if (statistic != "count") refuse_dates_from_zero(date_unit_of(frame.column(variable)));
}

std::string _plain(const Column& values, size_t row) {
    // Float columns and single float cells of an object column are treated alike; integers, texts
    // and the rest go straight to ordinary_text.
    if (is_float_kind(values.kind()) ||
        (values.kind() == Kind::Object && values.objects().tag(row) == CellTag::Float)) {
        const double v = values.number(row);
        // A whole float loses its decimal part, so 3.0 reads 3. NaN and the infinities fail both
        // isfinite tests and fall through to ordinary_text.
        if (std::isfinite(v) && v == std::trunc(v)) return text::whole_digits(v);
        if (std::isfinite(v)) {
            // The shortest text at the precision the column holds: a float's own digits, and
            // for a double at most 15 significant digits, so 3 * 0.1 reads 0.3.
            if (values.kind() == Kind::Float32) return fmt::format("{}", static_cast<float>(v));
            return text::printf_g(v, 15);
        }
    }
    return ordinary_text(values, row);
}

// The result has one name per row of values, in the same order, which callers rely on to index it.
// An empty set of value labels counts as no labels.
std::vector<std::string> _labels(const Session& session, const std::string& column,
                                 const Column& values) {
    std::vector<std::string> names;
    names.reserve(values.size());
    const auto found = session.value_labels.find(column);
    const bool labelled = found != session.value_labels.end() && !found->second.empty();
    for (size_t i = 0; i < values.size(); ++i) {
        if (!labelled) {
            names.push_back(_plain(values, i));
            continue;
        }
        // Stays empty for a missing value, which then skips the label lookup and is named by
        // ordinary_text. Text cells are looked up by their text and other cells by their number.
        std::optional<LabelValue> key;
        if (!values.is_missing(i)) {
            const Cell cell = values.cell(i);
            if (cell.tag == CellTag::Text)
                key = cell.text;
            else if (values.is_numeric() || cell.tag != CellTag::Missing)
                key = values.number(i);
        }
        const auto label = key ? found->second.find(*key) : found->second.end();
        // A value without a label in a labelled column keeps its ordinary text, not the shortened
        // form of _plain.
        names.push_back(label != found->second.end() ? label->second : ordinary_text(values, i));
    }
    // Two values that the shortened digits would make one text keep all their digits.
    if (!labelled && is_float_kind(values.kind())) {
        std::unordered_map<std::string, size_t> seen;
        for (const std::string& name : names) ++seen[name];
        // The double 3 * 0.1 is 0.30000000000000004, which _plain shortens to 0.3, the same text
        // as a true 0.3. Both are counted under "0.3" and rewritten from the number, so they stay
        // apart. The counts are complete before the first name changes, so rewriting one does not
        // hide its twin. Missing values keep their name.
        for (size_t i = 0; i < names.size(); ++i)
            if (seen[names[i]] > 1 && !values.is_missing(i))
                names[i] = text::python_repr(values.number(i));
    }
    return names;
}

std::string _one_variable(std::string_view rest, const std::vector<std::string>& columns,
                          std::string_view what) {
    // Counted after expansion, because one typed word may stand for several columns.
    const std::vector<std::string> names = expand_varlist(rest, columns);
    if (names.size() != 1) throw StataError("graph " + std::string(what) + " takes one variable");
    return names.front();
}

std::optional<std::string> _option_variable(const Command& command, std::string_view name,
                                            const std::vector<std::string>& columns) {
    const std::optional<OptionValue> value = command.option(name);
    // An absent, bare or empty option means no variable was asked for; text that is there but does
    // not expand to exactly one name is an error instead.
    if (!value || value->is_bare() || value->text().empty()) return std::nullopt;
    const std::vector<std::string> names = expand_varlist(value->text(), columns);
    if (names.size() != 1) throw StataError(std::string(name) + "() takes one variable");
    return names.front();
}

void _no_weights(const Weights& weights, std::string_view what) {
    if (weights) throw StataError("graph " + std::string(what) + " does not take a weight yet");
}

// Gives the statistic in lower case and the remaining text without outer spaces. For "(Median)
// wage" the closing bracket is at index 7, the six characters between the brackets become
// "median", and the rest is "wage". Text that does not open with a bracket is returned whole, with
// "mean".
std::pair<std::string, std::string> _split_statistic(std::string_view rest,
                                                     const std::vector<std::string>&) {
    std::string text(text::py_strip(rest));
    std::string statistic = "mean";
    if (text.starts_with("(")) {
        // The outer spaces are already gone, so the bracket is at index 0 and the statistic starts
        // at index 1.
        const size_t close = text.find(')');
        if (close == std::string::npos) throw StataError("unclosed ( in the statistic");
        statistic = text::py_lower(text::py_strip(std::string_view(text).substr(1, close - 1)));
        if (!is_statistic(statistic))
            throw StataError("statistic (" + statistic + ") is not supported");
        text = text.substr(close + 1);
    }
    return {statistic, std::string(text::py_strip(text))};
}

GroupValues aggregate_by(const Frame& frame, const std::vector<std::string>& keys,
                         const std::string& variable, const std::string& statistic,
                         const Weights& weights) {
    // Has to be refused here, since the weighted branch below treats whatever is not a sum as a
    // mean.
    if (weights && statistic != "mean" && statistic != "sum")
        throw StataError("a weight with statistic (" + statistic +
                         ") is not supported yet -- only mean and sum are");
    const std::vector<double> values = _numeric(frame, variable);
    // A count only asks whether a value is present, so infinite ones do no harm there; in the
    // other statistics they could spread into the result.
    if (statistic != "count") refuse_infinite(values, variable);
    const Groups groups = group_rows(frame, keys, GroupOrder::Sorted);
    const size_t count = groups.count();
    std::vector<double> result(count, kNaN);
    // One flag per group. It decides at the end whether the group's key goes to keys or to empty.
    std::vector<uint8_t> keep(count, 0);

    if (weights) {
        // One pass over the rows fills both totals. Values 10 and 20 with weights 1 and 3 give 70
        // and 4: the sum is 70 and the mean 17.5.
        std::vector<double> products(count, 0.0), weight_sums(count, 0.0);
        for (size_t i = 0; i < values.size(); ++i) {
            const double w = (*weights)[i];
            // One rule for every chart: a row counts when its weight is present and above 0.
            if (std::isnan(values[i]) || !(w > 0.0)) continue;
            // Each row's id is the index of its group, so no lookup by key is needed.
            const size_t g = static_cast<size_t>(groups.ids[i]);
            products[g] += values[i] * w;
            weight_sums[g] += w;
        }
        for (size_t g = 0; g < count; ++g) {
            // With no usable row the mean is 0 / 0, which is NaN, but the sum is 0; the test of
            // the weight total below is what leaves the group out in both cases.
            result[g] = statistic == "sum" ? products[g] : products[g] / weight_sums[g];
            // A group without a usable row shows nothing, not a sum of 0.
            keep[g] = weight_sums[g] > 0.0 && !std::isnan(result[g]);
        }
    } else {
        // The rows of group g are the stretch of members.rows from offsets[g] up to, not
        // including, offsets[g + 1].
        const GroupMembers members = group_members(groups);
        std::vector<double> present;
        for (size_t g = 0; g < count; ++g) {
            // The buffer is shared by the groups and refilled for each, which is why median_of may
            // reorder it.
            present.clear();
            for (int64_t k = members.offsets[g]; k < members.offsets[g + 1]; ++k) {
                const double v = values[static_cast<size_t>(members.rows[k])];
                if (!std::isnan(v)) present.push_back(v);
            }
            double r = kNaN;
            if (present.empty()) {
                // No value to count or add up: the group is left out, as for every statistic.
            } else if (statistic == "count") {
                r = static_cast<double>(present.size());
            } else if (statistic == "sum") {
                r = 0.0;
                for (double v : present) r += v;
            } else if (statistic == "mean") {
                double sum = 0.0;
                for (double v : present) sum += v;
                r = sum / static_cast<double>(present.size());
            } else if (statistic == "median") {
                r = median_of(present);
            } else if (statistic == "max") {
                r = *std::max_element(present.begin(), present.end());
            } else {
                // Reached by any statistic without a branch of its own, so a new one needs its
                // branch above or it would be drawn as a minimum.
                r = *std::min_element(present.begin(), present.end());
            }
            result[g] = r;
            keep[g] = !std::isnan(r);
        }
    }

    // The first row of a group stands for it, since its rows share the same key values. Groups are
    // visited in sorted order and the value is pushed together with the row, so out.values[i]
    // belongs to row i of out.keys.
    std::vector<int64_t> kept_rows, empty_rows;
    GroupValues out;
    for (size_t g = 0; g < count; ++g) {
        if (keep[g]) {
            kept_rows.push_back(groups.first_row[g]);
            out.values.push_back(result[g]);
        } else {
            empty_rows.push_back(groups.first_row[g]);
        }
    }
    for (const std::string& key : keys) {
        out.keys.set(key, take(frame.column(key), kept_rows));
        out.empty.set(key, take(frame.column(key), empty_rows));
    }
    // Without key columns no set() call gives the frames their length, so it is given outright;
    // key_names needs the row count.
    if (keys.empty()) {
        out.keys = Frame(kept_rows.size());
        out.empty = Frame(empty_rows.size());
    }
    return out;
}

void refuse_infinite(std::span<const double> values, const std::string& name) {
    // NaN passes, as it marks a missing value and not an infinite one.
    for (double v : values)
        if (std::isinf(v))
            throw StataError(name + " has infinite values, which a chart cannot draw");
}

void refuse_infinite_weights(const Command& command, const Weights& weights) {
    // No weights means nothing to check. The message quotes the expression as typed, without its
    // outer spaces, because a weight may have no variable name.
    if (!weights) return;
    for (double w : *weights)
        if (std::isinf(w))
            throw StataError("the weight " +
                             std::string(text::py_strip(command.weight_exp.value_or(""))) +
                             " has infinite values, which a chart cannot draw");
}

void refuse_too_many_categories(size_t count) {
    // Exactly MAX_CATEGORIES is still drawn.
    if (count > static_cast<size_t>(MAX_CATEGORIES))
        throw StataError(text::thousands(static_cast<int64_t>(count)) +
                         " categories are too many to draw; use if or collapse first");
}

std::optional<PageText> left_out_note(const std::vector<std::string>& names,
                                      const std::string& variable) {
    // No names means no note at all, so the caller can tell that from a note with empty text. One
    // name gets a sentence in the singular; more get their full number first, since named_list may
    // cut the list short.
    if (names.empty()) return std::nullopt;
    if (names.size() == 1)
        return PageText(names.front() + " has no values of " + variable + ", so it is left out.");
    PageText note;
    note.count(static_cast<int64_t>(names.size()))
        .add(" groups have no values of " + variable + ", so they are left out: ")
        .add(named_list(names))
        .add(".");
    return note;
}

PageText named_list(const std::vector<std::string>& names, size_t named) {
    PageText listed;
    const size_t shown = std::min(names.size(), named);
    for (size_t i = 0; i < shown; ++i) {
        // " and " joins the last name only when the whole list is shown. Three names read "a, b
        // and c"; seven with a limit of five read "a, b, c, d, e and 2 more", where the commas run
        // on because " and " belongs to the remainder.
        if (i > 0) listed.add(i + 1 == shown && names.size() <= named ? " and " : ", ");
        listed.add(names[i]);
    }
    if (names.size() > named)
        listed.add(" and ").count(static_cast<int64_t>(names.size() - named)).add(" more");
    return listed;
}

std::vector<std::string> key_names(const Session& session, const Frame& keys) {
    // One name per row, built up key by key: labels "North" and "2010" become "North / 2010". A
    // frame without columns leaves the names empty but keeps their number.
    std::vector<std::string> names(keys.nrows());
    const std::vector<std::string> columns = keys.names();
    for (size_t k = 0; k < columns.size(); ++k) {
        const std::vector<std::string> labels =
            _labels(session, columns[k], keys.column(columns[k]));
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = k == 0 ? labels[i] : names[i] + " / " + labels[i];
    }
    return names;
}

std::string capitalised(const std::string& word) {
    // The first letter is taken as one byte, which fits the plain ASCII names of statistics. The
    // word must not be empty, because substr(1) throws on an empty string.
    return text::py_upper(word.substr(0, 1)) + word.substr(1);
}

std::optional<double> bandwidth_option(const Command& command) {
    const std::optional<OptionValue> value = command.option("bwidth");
    if (!value || value->is_bare() || value->text().empty()) return std::nullopt;
    const std::optional<double> width = text::parse_python_float(value->text());
    // A Python float may also be written as nan or inf, so parsing alone is not enough. Zero is
    // refused because the density divides by the width.
    if (!width || !std::isfinite(*width) || *width <= 0.0)
        throw StataError("bwidth() takes a positive number");
    return *width;
}

}  // namespace quobel::charts
