#include "charts/data_helpers.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "data/cell_text.h"
#include "data/numeric_values.h"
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

bool is_statistic(std::string_view word) {
    return std::find(STATISTIC_FUNCTIONS.begin(), STATISTIC_FUNCTIONS.end(), word) !=
           STATISTIC_FUNCTIONS.end();
}

// The median of values (sorted in place).
double median_of(std::vector<double>& values) {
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

// A value's ordinary text form (Python's str()); any missing value is "nan".
std::string ordinary_text(const Column& values, size_t row) {
    if (values.is_missing(row)) return "nan";
    return data::cell_text_form(values, row);
}

}  // namespace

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

std::vector<double> _numeric(const Frame& frame, const std::string& column) {
    return data::coerced_numbers(frame.column(column));
}

std::string _plain(const Column& values, size_t row) {
    if (is_float_kind(values.kind()) ||
        (values.kind() == Kind::Object && values.objects().tag(row) == CellTag::Float)) {
        const double v = values.number(row);
        if (std::isfinite(v) && v == std::trunc(v)) return text::whole_digits(v);
    }
    return ordinary_text(values, row);
}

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
        std::optional<LabelValue> key;
        if (!values.is_missing(i)) {
            const Cell cell = values.cell(i);
            if (cell.tag == CellTag::Text)
                key = cell.text;
            else if (values.is_numeric() || cell.tag != CellTag::Missing)
                key = values.number(i);
        }
        const auto label = key ? found->second.find(*key) : found->second.end();
        names.push_back(label != found->second.end() ? label->second : ordinary_text(values, i));
    }
    return names;
}

std::string _one_variable(std::string_view rest, const std::vector<std::string>& columns,
                          std::string_view what) {
    const std::vector<std::string> names = expand_varlist(rest, columns);
    if (names.size() != 1) throw StataError("graph " + std::string(what) + " takes one variable");
    return names.front();
}

std::optional<std::string> _option_variable(const Command& command, std::string_view name,
                                            const std::vector<std::string>& columns) {
    const std::optional<OptionValue> value = command.option(name);
    if (!value || value->is_bare() || value->text().empty()) return std::nullopt;
    const std::vector<std::string> names = expand_varlist(value->text(), columns);
    if (names.size() != 1) throw StataError(std::string(name) + "() takes one variable");
    return names.front();
}

void _no_weights(const Weights& weights, std::string_view what) {
    if (weights) throw StataError("graph " + std::string(what) + " does not take a weight yet");
}

std::pair<std::string, std::string> _split_statistic(std::string_view rest,
                                                     const std::vector<std::string>&) {
    std::string text(text::py_strip(rest));
    std::string statistic = "mean";
    if (text.starts_with("(")) {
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
    if (weights && statistic != "mean" && statistic != "sum")
        throw StataError("a weight with statistic (" + statistic +
                         ") is not supported yet -- only mean and sum are");
    const std::vector<double> values = _numeric(frame, variable);
    const Groups groups = group_rows(frame, keys, GroupOrder::Sorted);
    const size_t count = groups.count();
    std::vector<double> result(count, kNaN);
    std::vector<uint8_t> keep(count, 0);

    if (weights) {
        std::vector<double> products(count, 0.0), weight_sums(count, 0.0);
        for (size_t i = 0; i < values.size(); ++i) {
            const double w = (*weights)[i];
            // One rule for every chart: a row counts when its weight is present and above 0.
            if (std::isnan(values[i]) || !(w > 0.0)) continue;
            const size_t g = static_cast<size_t>(groups.ids[i]);
            products[g] += values[i] * w;
            weight_sums[g] += w;
        }
        for (size_t g = 0; g < count; ++g) {
            result[g] = statistic == "sum" ? products[g] : products[g] / weight_sums[g];
            keep[g] = !std::isnan(result[g]);
        }
    } else {
        const GroupMembers members = group_members(groups);
        std::vector<double> present;
        for (size_t g = 0; g < count; ++g) {
            present.clear();
            for (int64_t k = members.offsets[g]; k < members.offsets[g + 1]; ++k) {
                const double v = values[static_cast<size_t>(members.rows[k])];
                if (!std::isnan(v)) present.push_back(v);
            }
            double r = kNaN;
            if (statistic == "count") {
                r = static_cast<double>(present.size());
            } else if (statistic == "sum") {
                r = 0.0;
                for (double v : present) r += v;
            } else if (!present.empty()) {
                if (statistic == "mean") {
                    double sum = 0.0;
                    for (double v : present) sum += v;
                    r = sum / static_cast<double>(present.size());
                } else if (statistic == "median") {
                    r = median_of(present);
                } else if (statistic == "max") {
                    r = *std::max_element(present.begin(), present.end());
                } else {
                    r = *std::min_element(present.begin(), present.end());
                }
            }
            result[g] = r;
            keep[g] = !std::isnan(r);
        }
    }

    std::vector<int64_t> kept_rows;
    GroupValues out;
    for (size_t g = 0; g < count; ++g)
        if (keep[g]) {
            kept_rows.push_back(groups.first_row[g]);
            out.values.push_back(result[g]);
        }
    for (const std::string& key : keys) out.keys.set(key, take(frame.column(key), kept_rows));
    if (keys.empty()) out.keys = Frame(kept_rows.size());
    return out;
}

std::string capitalised(const std::string& word) {
    return text::py_upper(word.substr(0, 1)) + word.substr(1);
}

std::optional<double> bandwidth_option(const Command& command) {
    const std::optional<OptionValue> value = command.option("bwidth");
    if (!value || value->is_bare() || value->text().empty()) return std::nullopt;
    const std::optional<double> width = text::parse_python_float(value->text());
    if (!width || !std::isfinite(*width) || *width <= 0.0)
        throw StataError("bwidth() takes a positive number");
    return *width;
}

}  // namespace quobel::charts
