/*
 * Estimates means, totals and proportions, either from plain commands or under the session's
 * survey design, and ratios under the survey design alone. Six thin entry points differ only in a
 * kind and a flag, and one routine does their work: it fixes a single estimation sample, prepares
 * the design, forms the over() groups and collects one table row per estimate. Its results go to
 * the session only after the estimates are made, so a command refused before that point stores
 * nothing. The ratio takes its own shorter path and stores no results.
 */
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
    // Text returns early because the numeric steps below cannot read it. The label lookup must
    // give a string for a text value, or std::get throws.
    if (cell.tag == CellTag::Text) {
        const LabelValue shown = session.labelled(name, cell.text);
        return std::get<std::string>(shown);
    }
    const double value = column.number(row);
    const LabelValue shown = session.labelled(name, value);
    if (const auto* label = std::get_if<std::string>(&shown)) return *label;
    // With as_float an unlabelled Boolean skips the True/False form and is written as a number.
    // Likewise an unlabelled 3 of an integer column shows as 3, but as 3.0 with as_float.
    if (cell.tag == CellTag::Bool && !as_float) return cell.bool_value ? "True" : "False";
    if (as_float || cell.tag == CellTag::Float) return text::python_repr(value);
    return text::python_repr(static_cast<int64_t>(value));
}

// Looks at one cell per present level, its first row, since rows of one code share their value.
// Levels outside the sample do not count, so a mixed column passes when the selected rows hold
// only its texts. Columns of other kinds return at once.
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
    // Works in two passes: mark each code that a selected row carries, then clear those whose key
    // has a missing part. The second pass reads only the code's first row, which may lie outside
    // the mask but has the same key. Codes index the vector directly, so a selected row must have
    // one from 0 to count - 1.
    std::vector<uint8_t> present(size_t(codes.count), 0);
    for (size_t row = 0; row < codes.codes.size(); ++row)
        if (mask[row]) present[size_t(codes.codes[row])] = 1;
    for (size_t c = 0; c < present.size(); ++c)
        for (const Column* column : columns)
            if (present[c] && column->is_missing(size_t(codes.first_row[c]))) present[c] = 0;
    return present;
}

// The result keeps the length of the data, so it can serve as the subpopulation of one group while
// the estimator's design stays the same for every group.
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
    // An absent over() gives an empty list, which the caller reads as no grouping. A bare or blank
    // over() must therefore throw here, or it would pass for an absent one.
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
    // The whole expression is taken as one column name and is never evaluated, so [pw=w*2] is
    // refused unless a column is called exactly that.
    const std::string name(text::py_strip(*command.weight_exp));
    if (!df.has(name)) throw StataError("the weight must be a variable name");
    return name;
}

std::string header_line(const std::string& label, int64_t value) {
    return label + text::thousands(value) + "\n";
}

// The estimation sample: the rows `if` and `in` select on which every variable of the varlist
// and of over() is present (a number for mean and total, any value for proportion), so that
// all estimates of one command rest on the same rows.
std::vector<uint8_t> estimation_sample(const Frame& df, std::vector<uint8_t> sample,
                                       const std::vector<std::string>& names,
                                       const std::vector<const Column*>& over_columns, Kind3 kind) {
    // The sample is a copy that each variable narrows in turn: if x is missing in row 2 and y in
    // row 5, both rows are gone for x and for y. Rows are only ever removed, so the final sample
    // does not depend on the order of the names.
    for (const std::string& name : names) {
        const Column& column = df.column(name);
        if (kind == Kind3::Proportion) {
            for (size_t row = 0; row < sample.size(); ++row)
                if (sample[row] && column.is_missing(row)) sample[row] = 0;
            continue;
        }
        const Numbers numbers(column);
        const std::span<const double> values = numbers.values();
        // Infinite values are checked before this variable's NaN rows are dropped, against the
        // sample as narrowed so far. The isnan test below would let an infinity through.
        refuse_infinite(values, sample, name);
        for (size_t row = 0; row < sample.size(); ++row)
            if (sample[row] && std::isnan(values[row])) sample[row] = 0;
    }
    for (const Column* column : over_columns)
        for (size_t row = 0; row < sample.size(); ++row)
            if (sample[row] && column->is_missing(row)) sample[row] = 0;
    return sample;
}

// Per over() group, the number of design rows (a usable weight) of the estimation sample.
std::vector<int64_t> design_rows_per_group(const survey::DesignFrame& frame, const Codes& groups,
                                           const std::vector<uint8_t>& sample) {
    std::vector<int64_t> count(size_t(groups.count), 0);
    // The frame may list rows outside the sample, as under svy:, so each one is tested against the
    // mask before its group is counted. A group can thus be present in the sample and still count
    // 0 here.
    for (const int64_t row : frame.rows)
        if (sample[size_t(row)]) ++count[size_t(groups.codes[size_t(row)])];
    return count;
}

std::string estimate_command(Session& session, const Command& command, Kind3 kind, bool use_svy) {
    const Frame& df = session.require_data();
    const std::vector<uint8_t> base_mask = session.row_mask(command);
    // A plain form fills in the weight at most and leaves the rest of the design at its defaults;
    // the svy: forms take the declared design whole and refuse a weight of their own.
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
    std::vector<const Column*> over_columns;
    for (const std::string& name : over_vars) over_columns.push_back(&df.column(name));
    const std::vector<uint8_t> sample = estimation_sample(df, base_mask, names, over_columns, kind);

    // The plain forms' design is the estimation sample, each row its own sampling unit; the
    // svy: forms keep every row of the declared design and estimate on the sample as a
    // subpopulation.
    const Estimator estimator(
        survey::prepare_design(df, design, use_svy ? std::vector<uint8_t>{} : sample), design);
    // Counts the sample rows that the design kept, not the sample itself, so a row without a
    // usable weight is not an observation. Both refusals below rest on this count.
    int64_t observations = 0;
    for (const int64_t row : estimator.frame().rows) observations += sample[size_t(row)] ? 1 : 0;
    if (observations == 0) throw StataError("no observations");
    // Each row is its own sampling unit in a plain form, so a single row leaves no variation
    // between units from which to get a standard error.
    if (!use_svy && observations < 2) throw StataError(word + " needs at least two observations");
    const int64_t degrees = estimator.frame().degrees();

    std::vector<output::EstimateRow> rows;
    std::string notes;
    std::optional<Codes> groups;
    std::vector<uint8_t> group_present;
    std::vector<int64_t> group_rows;
    bool groups_as_float = false;
    if (!over_vars.empty()) {
        bool all_numeric = true;
        bool all_integer = true;
        for (const Column* column : over_columns) {
            all_numeric = all_numeric && column->is_numeric();
            all_integer = all_integer && is_integer_kind(column->kind());
        }
        // One floating-point variable among numeric ones puts every unlabelled number of the group
        // labels in floating-point form: 1 beside 2.5 shows as 1.0. If any variable is not
        // numeric, each keeps its own form.
        groups_as_float = all_numeric && !all_integer;
        groups = factorize(over_columns, GroupOrder::Sorted);
        group_present = present_codes(*groups, over_columns, sample);
        group_rows = design_rows_per_group(estimator.frame(), *groups, sample);
    }
    // The group's first row supplies the values, as all its rows share them. For variables a and b
    // at 1 and 2 the notes read "a=1, b=2" (named) and the table rows "1_2".
    const auto group_label = [&](int64_t g, const std::string& separator, bool named) {
        const size_t first = size_t(groups->first_row[size_t(g)]);
        std::string label;
        for (size_t v = 0; v < over_vars.size(); ++v) {
            if (v) label += separator;
            if (named) label += over_vars[v] + "=";
            label += shown_value(session, over_vars[v], *over_columns[v], first, groups_as_float);
        }
        return label;
    };
    // The notes are gathered before the loop over variables, so an omitted group is named once
    // however many variables there are. A group without any sample row is left out with no note.
    if (groups) {
        // A group whose rows all lack a usable weight has nothing to estimate from: it is left
        // out, and the rest are estimated.
        for (int64_t g = 0; g < groups->count; ++g)
            if (group_present[size_t(g)] && group_rows[size_t(g)] == 0)
                notes += "note: " + group_label(g, ", ", true) +
                         " omitted because it has no observations with a positive weight\n";
    }

    for (const std::string& name : names) {
        const Column& column = df.column(name);
        if (kind == Kind3::Proportion) {
            const Codes levels = factorize(column, GroupOrder::Sorted);
            const std::vector<uint8_t> present = present_codes(levels, {&column}, sample);
            refuse_mixed(name, column, levels, present);
            for (int64_t level = 0; level < levels.count; ++level) {
                if (!present[size_t(level)]) continue;
                // The mean of a 0/1 indicator is the share of the level: with equal weights, rows
                // A, A, B give A the indicator 1, 1, 0 and the proportion 2/3. Missing rows stay
                // NaN instead of 0, so they are not taken for another level.
                std::vector<double> indicator(df.nrows(), NAN);
                for (size_t row = 0; row < indicator.size(); ++row)
                    if (!column.is_missing(row))
                        indicator[row] = levels.codes[row] == level ? 1.0 : 0.0;
                const SurveyEstimate e = estimator.mean(indicator, sample, name);
                const size_t first = size_t(levels.first_row[size_t(level)]);
                rows.push_back(
                    row_of(name + "=" + shown_value(session, name, column, first, false), e));
            }
            continue;
        }
        const Numbers numbers(column);
        // The span owns no data, so `numbers` has to stay in scope for as long as the lambda below
        // is called.
        const std::span<const double> values = numbers.values();
        const auto estimate = [&](const std::vector<uint8_t>& subpopulation) {
            return kind == Kind3::Mean ? estimator.mean(values, subpopulation, name)
                                       : estimator.total(values, subpopulation);
        };
        if (!groups) {
            rows.push_back(row_of(name, estimate(sample)));
            continue;
        }
        // With several variables each block of groups is headed by its variable.
        if (names.size() > 1) {
            output::EstimateRow heading;
            heading.label = name;
            heading.heading = true;
            rows.push_back(heading);
        }
        for (int64_t g = 0; g < groups->count; ++g) {
            // Skips the groups named in the notes as well as those with no sample row, so the
            // estimator is never asked for an empty group.
            if (!group_present[size_t(g)] || group_rows[size_t(g)] == 0) continue;
            rows.push_back(
                row_of(group_label(g, "_", false), estimate(mask_and_code(sample, *groups, g))));
        }
    }

    std::string text = notes + (use_svy ? "Survey: " : "") + title_of(kind) + " estimation\n\n";
    if (use_svy)
        text += "Number of strata = " + std::to_string(estimator.frame().weighted_strata) +
                "   Number of PSUs   = " + std::to_string(estimator.frame().weighted_units) + "\n";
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
    // Splits at the first slash: "a / b" gives a and b after stripping, while "a/b/c" gives a and
    // "b/c", which must then be a column name to pass the check below.
    if (slash == std::string::npos) throw StataError("svy: ratio takes numerator/denominator");
    const std::string numerator(text::py_strip(body.substr(0, slash)));
    const std::string denominator(text::py_strip(body.substr(slash + 1)));
    if (numerator.empty() || denominator.empty())
        throw StataError("svy: ratio takes numerator/denominator");
    // Both names are checked before the estimate, so an unknown variable is refused by name.
    // Missing values are not removed from the mask here; it is handed to the ratio estimator as
    // the command's row selection.
    for (const std::string& name : {numerator, denominator}) {
        if (!df.has(name)) throw StataError("variable " + name + " not found");
        refuse_infinite(Numbers(df.column(name)).values(), mask, name);
    }
    const SurveyEstimate e = survey::estimate_ratio(df, design, numerator, denominator, mask);
    return "Survey: Ratio estimation\n\n" + header_line("Number of obs   = ", e.obs) +
           header_line("Design df       = ", e.df) + "\n" +
           output::estimate_table({row_of(numerator + "/" + denominator, e)}, "Ratio");
}

}  // namespace quobel::estimation
