#include "estimation/mean.h"

#include <cmath>

#include "core/errors.h"
#include "estimation/command_rows.h"
#include "frame/factorize.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "output/estimate_table.h"
#include "session/session.h"
#include "survey/estimators.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::estimation {

namespace {

using survey::Estimator;
using survey::SurveyEstimate;

enum class Kind3 { Mean, Total, Proportion };

std::string kind_word(Kind3 kind) {
    switch (kind) {
        case Kind3::Mean:
            return "mean";
        case Kind3::Total:
            return "total";
        default:
            return "proportion";
    }
}

std::string title_of(Kind3 kind) {
    switch (kind) {
        case Kind3::Mean:
            return "Mean";
        case Kind3::Total:
            return "Total";
        default:
            return "Proportion";
    }
}

// A value as the estimate labels show it: its value label, else the value as the column holds
// it (whole numbers of integer columns without a point, floating-point values in their shortest
// form, texts unchanged). `as_float` writes every number as a floating-point value.
std::string shown_value(const Session& session, const std::string& name, const Column& column,
                        size_t row, bool as_float) {
    const Cell cell = column.cell(row);
    if (cell.tag == CellTag::Text) {
        const LabelValue shown = session.labelled(name, cell.text);
        return std::get<std::string>(shown);
    }
    const double value = column.number(row);
    const LabelValue shown = session.labelled(name, value);
    if (const auto* label = std::get_if<std::string>(&shown)) return *label;
    if (cell.tag == CellTag::Bool && !as_float) return cell.bool_value ? "True" : "False";
    if (as_float || cell.tag == CellTag::Float) return text::python_repr(value);
    return text::python_repr(static_cast<int64_t>(value));
}

void refuse_mixed(const std::string& name, const Column& column, const Codes& codes,
                  const std::vector<uint8_t>& present) {
    if (column.kind() != Kind::Object) return;
    bool text = false;
    bool number = false;
    for (size_t c = 0; c < present.size(); ++c) {
        if (!present[c]) continue;
        (column.cell(size_t(codes.first_row[c])).tag == CellTag::Text ? text : number) = true;
    }
    if (text && number)
        throw StataError(name + " mixes numbers and text, so its levels have no order");
}

// The codes (in sorted key order) that hold a selected row and no missing value.
std::vector<uint8_t> present_codes(const Codes& codes, const std::vector<const Column*>& columns,
                                   const std::vector<uint8_t>& mask) {
    std::vector<uint8_t> present(size_t(codes.count), 0);
    for (size_t row = 0; row < codes.codes.size(); ++row)
        if (mask[row]) present[size_t(codes.codes[row])] = 1;
    for (size_t c = 0; c < present.size(); ++c)
        for (const Column* column : columns)
            if (present[c] && column->is_missing(size_t(codes.first_row[c]))) present[c] = 0;
    return present;
}

std::vector<uint8_t> mask_and_code(const std::vector<uint8_t>& mask, const Codes& codes,
                                   int64_t code) {
    std::vector<uint8_t> out(mask.size(), 0);
    for (size_t row = 0; row < mask.size(); ++row) out[row] = mask[row] && codes.codes[row] == code;
    return out;
}

output::EstimateRow row_of(std::string label, const SurveyEstimate& e) {
    return {std::move(label), e.estimate, e.se, e.low, e.high};
}

std::vector<std::string> over_variables(const Command& command, const Frame& df) {
    const std::optional<OptionValue> over = command.option("over");
    if (!over) return {};
    if (over->is_bare() || text::py_strip(over->text()).empty())
        throw StataError("over() needs a list of variables in parentheses");
    return expand_varlist(over->text(), df.names());
}

// The sampling weight of a plain form: the name of a column, of a sampling-weight kind.
std::optional<std::string> plain_weight(const Command& command, const Frame& df, Kind3 kind) {
    if (!command.weight_exp) return std::nullopt;
    if (command.weight_kind &&
        (*command.weight_kind == "fweight" || *command.weight_kind == "iweight"))
        throw StataError(*command.weight_kind + " is not supported in " + kind_word(kind) + " yet");
    const std::string name(text::py_strip(*command.weight_exp));
    if (!df.has(name)) throw StataError("the weight must be a variable name");
    return name;
}

std::string header_line(const std::string& label, int64_t value) {
    return label + text::thousands(value) + "\n";
}

std::string estimate_command(Session& session, const Command& command, Kind3 kind, bool use_svy) {
    const Frame& df = session.require_data();
    const std::vector<uint8_t> base_mask = session.row_mask(command);
    SurveyDesign design;
    if (use_svy) {
        design = session.require_design();
        refuse_svy_weight(command);
    } else {
        design.weight = plain_weight(command, df, kind);
    }
    const std::string word = kind_word(kind);
    const std::vector<std::string> names = expand_varlist(command.body, df.names());
    if (names.empty()) throw StataError(word + " what?");
    const std::vector<std::string> over_vars = over_variables(command, df);
    if (kind == Kind3::Proportion && !over_vars.empty())
        throw StataError("over() is not supported in proportion yet");

    // The plain forms' design is the selected rows; the svy: forms keep every row.
    const Estimator estimator(
        survey::prepare_design(df, design, use_svy ? std::vector<uint8_t>{} : base_mask), design);

    std::vector<output::EstimateRow> rows;
    int64_t observations = 0;
    int64_t degrees = 0;

    std::optional<Codes> groups;
    std::vector<uint8_t> group_present;
    bool groups_as_float = false;
    std::vector<const Column*> over_columns;
    if (!over_vars.empty()) {
        bool all_numeric = true;
        bool all_integer = true;
        for (const std::string& name : over_vars) {
            over_columns.push_back(&df.column(name));
            all_numeric = all_numeric && over_columns.back()->is_numeric();
            all_integer = all_integer && is_integer_kind(over_columns.back()->kind());
        }
        groups_as_float = all_numeric && !all_integer;
        groups = factorize(over_columns, GroupOrder::Sorted);
        group_present = present_codes(*groups, over_columns, base_mask);
    }
    int64_t selected = 0;
    for (uint8_t flag : base_mask) selected += flag ? 1 : 0;

    for (const std::string& name : names) {
        const Column& column = df.column(name);
        if (kind == Kind3::Proportion) {
            const Codes levels = factorize(column, GroupOrder::Sorted);
            const std::vector<uint8_t> present = present_codes(levels, {&column}, base_mask);
            refuse_mixed(name, column, levels, present);
            for (int64_t level = 0; level < levels.count; ++level) {
                if (!present[size_t(level)]) continue;
                std::vector<double> indicator(df.nrows(), NAN);
                for (size_t row = 0; row < indicator.size(); ++row)
                    if (!column.is_missing(row))
                        indicator[row] = levels.codes[row] == level ? 1.0 : 0.0;
                const SurveyEstimate e = estimator.mean(indicator, base_mask, "__indicator__");
                const size_t first = size_t(levels.first_row[size_t(level)]);
                rows.push_back(
                    row_of(name + "=" + shown_value(session, name, column, first, false), e));
                observations = std::max(observations, e.obs);
                degrees = e.df;
            }
            continue;
        }
        const Numbers numbers(column);
        const std::span<const double> values = numbers.values();
        const auto estimate = [&](const std::vector<uint8_t>& subpopulation) {
            return kind == Kind3::Mean ? estimator.mean(values, subpopulation, name)
                                       : estimator.total(values, subpopulation);
        };
        if (!groups) {
            const SurveyEstimate e = estimate(base_mask);
            rows.push_back(row_of(name, e));
            observations = e.obs;
            degrees = e.df;
            continue;
        }
        for (int64_t g = 0; g < groups->count; ++g) {
            if (!group_present[size_t(g)]) continue;
            const SurveyEstimate e = estimate(mask_and_code(base_mask, *groups, g));
            const size_t first = size_t(groups->first_row[size_t(g)]);
            std::string label;
            for (size_t v = 0; v < over_vars.size(); ++v) {
                if (v) label += "_";
                label +=
                    shown_value(session, over_vars[v], *over_columns[v], first, groups_as_float);
            }
            rows.push_back(row_of(std::move(label), e));
            observations = std::max(observations, selected);
            degrees = e.df;
        }
    }

    std::string text = (use_svy ? "Survey: " : "") + title_of(kind) + " estimation\n\n";
    if (use_svy)
        text += "Number of strata = " + std::to_string(estimator.frame().strata) +
                "   Number of PSUs   = " + std::to_string(estimator.frame().units()) + "\n";
    text += header_line("Number of obs   = ", observations);
    text += header_line("Design df       = ", degrees);
    session.note("# " + word + " of " + text::python_list_repr(names) +
                 " with linearised standard errors");
    session.store(
        "e", {{"N", ResultValue(double(observations))}, {"df_r", ResultValue(double(degrees))}});
    return text + output::estimate_table(rows, title_of(kind));
}

}  // namespace

void refuse_svy_weight(const Command& command) {
    if (command.weight_exp)
        throw StataError(
            "under svy: the weights come from svyset, so leave [pw=...] off the command");
}

std::string do_mean(Session& s, const Command& c) {
    return estimate_command(s, c, Kind3::Mean, false);
}
std::string do_total(Session& s, const Command& c) {
    return estimate_command(s, c, Kind3::Total, false);
}
std::string do_proportion(Session& s, const Command& c) {
    return estimate_command(s, c, Kind3::Proportion, false);
}
std::string do_svy_mean(Session& s, const Command& c) {
    return estimate_command(s, c, Kind3::Mean, true);
}
std::string do_svy_total(Session& s, const Command& c) {
    return estimate_command(s, c, Kind3::Total, true);
}
std::string do_svy_proportion(Session& s, const Command& c) {
    return estimate_command(s, c, Kind3::Proportion, true);
}

std::string do_svy_ratio(Session& session, const Command& command) {
    const Frame& df = session.require_data();
    const SurveyDesign design = session.require_design();
    const std::vector<uint8_t> mask = session.row_mask(command);
    refuse_svy_weight(command);
    const std::string body(text::py_strip(command.body));
    const size_t slash = body.find('/');
    if (slash == std::string::npos) throw StataError("svy: ratio takes numerator/denominator");
    const std::string numerator(text::py_strip(body.substr(0, slash)));
    const std::string denominator(text::py_strip(body.substr(slash + 1)));
    if (numerator.empty() || denominator.empty())
        throw StataError("svy: ratio takes numerator/denominator");
    for (const std::string& name : {numerator, denominator})
        if (!df.has(name)) throw StataError("variable " + name + " not found");
    const SurveyEstimate e = survey::estimate_ratio(df, design, numerator, denominator, mask);
    return "Survey: Ratio estimation\n\n" + header_line("Number of obs   = ", e.obs) +
           header_line("Design df       = ", e.df) + "\n" +
           output::estimate_table({row_of(numerator + "/" + denominator, e)}, "Ratio");
}

}  // namespace quobel::estimation
