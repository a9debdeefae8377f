// recode: new values for variables by rules in brackets, in place or into new variables, with
// value labels from the rules that carry them.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "data/numeric_values.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/recode_rules.h"
#include "data/stata_names.h"
#include "data/variables/value_commands.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/session.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

const char* const kNeedsRules = "recode needs rules in brackets, e.g. recode x (1 2 = 3)";

bool any_selected(const std::vector<uint8_t>& mask) {
    for (uint8_t selected : mask)
        if (selected) return true;
    return false;
}

// Every recoded value is a whole number that T holds exactly.
template <class T>
bool holds_all(const std::vector<double>& result) {
    const double lowest = static_cast<double>(std::numeric_limits<T>::lowest());
    // One past the largest value (2^7, ..., 2^63), which a double holds exactly.
    const double beyond = -lowest;
    for (double v : result)
        if (!(v >= lowest && v < beyond) || v != std::trunc(v)) return false;
    return true;
}

template <class T>
Column merged_whole(const std::vector<T>& old, const std::vector<double>& result,
                    const std::vector<uint8_t>& mask) {
    std::vector<T> out(old);
    for (size_t i = 0; i < out.size(); ++i)
        if (mask[i]) out[i] = static_cast<T>(result[i]);
    return Column(std::move(out));
}

Column merged_doubles(const Column& old, const std::vector<double>& result,
                      const std::vector<uint8_t>& mask) {
    std::vector<double> out = old.to_doubles();
    for (size_t i = 0; i < out.size(); ++i)
        if (mask[i]) out[i] = result[i];
    return Column(std::move(out));
}

// The variable in place: the recoded value in the selected rows, the old one elsewhere. A
// whole-number (or true/false) column keeps its kind when it holds every recoded value exactly;
// otherwise the column becomes float64. A mask that selects no row changes nothing.
Column recoded_in_place(const Column& old, const std::vector<double>& result,
                        const std::vector<uint8_t>& mask) {
    if (!any_selected(mask)) return old;
    return old.visit([&](const auto& data) -> Column {
        using Data = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<Data, Bools>) {
            for (double v : result)
                if (v != 0.0 && v != 1.0) return merged_doubles(old, result, mask);
            std::vector<uint8_t> out(data.values);
            for (size_t i = 0; i < out.size(); ++i)
                if (mask[i]) out[i] = result[i] == 1.0 ? 1 : 0;
            return Column::bools(std::move(out));
        } else if constexpr (std::is_same_v<Data, std::vector<int8_t>> ||
                             std::is_same_v<Data, std::vector<int16_t>> ||
                             std::is_same_v<Data, std::vector<int32_t>> ||
                             std::is_same_v<Data, std::vector<int64_t>>) {
            using T = typename Data::value_type;
            if (holds_all<T>(result)) return merged_whole(data, result, mask);
            return merged_doubles(old, result, mask);
        } else {
            return merged_doubles(old, result, mask);
        }
    });
}

// A new variable: the recoded value in the selected rows, missing elsewhere.
Column recoded_new(std::vector<double> result, const std::vector<uint8_t>& mask) {
    for (size_t i = 0; i < result.size(); ++i)
        if (!mask[i]) result[i] = kNaN;
    return Column(std::move(result));
}

std::vector<std::string> new_names(const Command& command,
                                   const std::vector<std::string>& variables) {
    std::vector<std::string> names;
    if (const auto generate = command.option("generate"))
        for (std::string_view word : text::py_split(generate->text())) names.emplace_back(word);
    return names.empty() ? variables : names;
}

void note_rules(Session& session, bool selects, const std::string& target,
                const std::string& source, const std::vector<RecodeRule>& rules) {
    std::string tests;
    std::string answers;
    for (const RecodeRule& rule : rules) {
        tests += (tests.empty() ? "" : ", ") + recode_test(rule);
        answers += (answers.empty() ? "" : ", ") + (std::isnan(rule.new_value)
                                                        ? std::string("np.nan")
                                                        : text::python_repr(rule.new_value));
    }
    session.note("values = pd.to_numeric(df[" + double_quoted(source) + "], errors=\"coerce\")");
    session.note("tests = [" + tests + "]");
    session.note("answers = [" + answers + "]");
    session.note(stored_column(selects, target) +
                 " = pd.Series(np.select(tests, answers, default=values), index=df.index)");
}

}  // namespace

std::string do_recode(Session& session, const Command& command) {
    refuse_unused(command, "recode", {.if_in = true});
    Frame& df = session.require_data();
    const std::string_view body = text::py_strip(command.body);
    const size_t open = body.find('(');
    if (open == std::string_view::npos) throw StataError(kNeedsRules);
    const std::vector<std::string> variables = expand_varlist(body.substr(0, open), df.names());
    if (variables.empty()) throw StataError("recode which variables?");
    const std::vector<RecodeRule> rules = parse_recode_rules(body.substr(open));
    const std::vector<std::string> names = new_names(command, variables);
    if (names.size() != variables.size())
        throw StataError(std::to_string(variables.size()) + " variables but " +
                         std::to_string(names.size()) + " new names");
    // Recoding text in place would leave numbers among the texts, or lose the texts.
    for (size_t i = 0; i < variables.size(); ++i)
        if (names[i] == variables[i] && !std::as_const(df).column(variables[i]).is_numeric())
            throw StataError(variables[i] +
                             " is not numeric; recode it into a new variable with generate()");
    const std::vector<uint8_t> mask = session.row_mask(command);

    // Variable by variable: an existing new name stops the command, with the earlier
    // variables recoded.
    for (size_t i = 0; i < variables.size(); ++i) {
        const std::string& variable = variables[i];
        const std::string& name = names[i];
        Recoded recoded = apply_recode(coerced_numbers(std::as_const(df).column(variable)), rules);
        Column column;
        if (name == variable) {
            column = recoded_in_place(std::as_const(df).column(variable), recoded.result, mask);
        } else {
            refuse_invalid_new_name(name);
            if (df.has(name)) throw StataError("variable " + name + " already defined");
            column = recoded_new(std::move(recoded.result), mask);
        }
        df.set(name, std::move(column));
        if (!recoded.labels.empty()) session.value_labels[name] = std::move(recoded.labels);
    }

    const bool selects = command.if_exp || command.in_range;
    for (size_t i = 0; i < variables.size(); ++i)
        note_rules(session, selects, names[i], variables[i], rules);
    return "";
}

}  // namespace quobel::data
