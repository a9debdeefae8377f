// The R of the commands that change how values are stored or arranged: encode, decode,
// destring, tostring, recode, order, and the snapshot of preserve and restore. Each writes
// the values the command leaves, read from the session after it ran where the command made a
// choice (which variables it converted, which labels it used).
#include <cmath>
#include <set>

#include "core/errors.h"
#include "data/recode_rules.h"
#include "equivalents/r_builder_text.h"
#include "equivalents/r_builders.h"
#include "equivalents/r_text.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/session.h"
#include "text/number_parse.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::equivalents {

namespace {

// The source variable and the new name of encode and decode: "x, generate(y)".
std::pair<std::string, std::string> source_and_target(const Command& command,
                                                      const std::string& what) {
    const std::vector<std::string> names = variables(command);
    const auto generate = command.option("generate");
    if (names.size() != 1 || !generate || generate->is_bare())
        throw NoRForm(what + " takes one variable and generate()");
    const std::string target(text::py_strip(generate->text()));
    check_plain_name(names.front());
    check_plain_name(target);
    return {names.front(), target};
}

// A number as R reads it back exactly: its digits when whole, else the shortest text.
std::string r_number(double value) {
    if (std::isnan(value)) return "NA_real_";
    if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
    if (value == std::trunc(value) && std::fabs(value) < 1e15) return text::whole_digits(value);
    return text::python_repr(value);
}

// The variables a command named, expanded against the dataset as it reads them.
std::vector<std::string> named_variables(const Command& command, const Session& session) {
    const std::string body = command.body.substr(0, command.body.find(','));
    if (!session.df) throw NoRForm("there is no data");
    std::vector<std::string> names = expand_varlist(body, session.df->names());
    for (const std::string& name : names) check_plain_name(name);
    return names;
}

std::vector<std::string> option_words(const Command& command, const std::string& option) {
    const auto value = command.option(option);
    if (!value || value->is_bare()) return {};
    return words_of(value->text());
}

bool holds_numbers(const Session& session, const std::string& name) {
    return session.df && session.df->has(name) && session.df->column(name).is_numeric();
}

}  // namespace

std::vector<std::string> r_encode(const Command& command, const Session&) {
    const auto [source, target] = source_and_target(command, "encode");
    // The levels are the trimmed texts in character-code order, the empty text left out.
    const std::string forms = "trimws(" + r_name(source) + ")";
    return {"df <- df %>% mutate(" + r_name(target) + " = match(" + forms + ", sort(setdiff(" +
            forms + ", \"\"), method = \"radix\")))"};
}

std::vector<std::string> r_decode(const Command& command, const Session& session) {
    const auto [source, target] = source_and_target(command, "decode");
    const auto labels = session.value_labels.find(source);
    if (labels == session.value_labels.end() || labels->second.empty())
        throw NoRForm(source + " has no value labels");
    std::vector<std::string> pairs;
    for (const auto& [value, label] : labels->second) {
        const double* number = std::get_if<double>(&value);
        if (!number) throw NoRForm("a text value label has no R form here");
        pairs.push_back(quoted(r_number(*number)) + " = " + quoted(label));
    }
    // A value without a label becomes a missing text.
    return {"df <- df %>% mutate(" + r_name(target) + " = unname(c(" + joined(pairs) +
            ")[as.character(" + r_name(source) + ")]))"};
}

std::vector<std::string> r_destring(const Command& command, const Session& session) {
    if (command.has("float")) throw NoRForm("float storage has no R form here");
    const std::vector<std::string> names = named_variables(command, session);
    std::vector<std::string> targets = option_words(command, "generate");
    const bool generating = !targets.empty();
    if (!generating) targets = names;
    if (targets.size() != names.size()) throw NoRForm("destring names as many new variables");
    std::string ignored;
    if (const auto ignore = command.option("ignore"); ignore && !ignore->is_bare())
        ignored = unquoted(ignore->text());
    std::vector<std::string> statements;
    for (size_t i = 0; i < names.size(); ++i) {
        check_plain_name(targets[i]);
        // Only the variables the command converted: a new variable it made, or a replaced one
        // that is numeric now.
        if (generating ? !session.df->has(targets[i]) : !holds_numbers(session, targets[i]))
            continue;
        std::string texts = "trimws(" + r_name(names[i]) + ")";
        text::for_each_code_point(ignored, [&](char32_t, size_t at, size_t length) {
            texts = "gsub(" + quoted(ignored.substr(at, length)) + ", \"\", " + texts +
                    ", fixed = TRUE)";
        });
        if (command.has("percent")) texts = "gsub(\"%\", \"\", " + texts + ", fixed = TRUE)";
        if (command.has("dpcomma")) texts = "gsub(\",\", \".\", " + texts + ", fixed = TRUE)";
        std::string value = "suppressWarnings(as.numeric(" + texts + "))";
        if (command.has("percent")) value += " / 100";
        // A variable that was numeric already is left as it is.
        statements.push_back("if (is.character(df$" + r_name(names[i]) + ")) df <- df %>% mutate(" +
                             r_name(targets[i]) + " = " + value + ")");
    }
    if (statements.empty()) throw NoRForm("destring converted no variable");
    return statements;
}

std::vector<std::string> r_tostring(const Command& command, const Session& session) {
    if (command.option("format")) throw NoRForm("tostring with format() has no R form here");
    const std::vector<std::string> names = named_variables(command, session);
    std::vector<std::string> targets = option_words(command, "generate");
    if (targets.empty()) targets = names;
    if (targets.size() != names.size()) throw NoRForm("tostring names as many new variables");
    std::vector<std::string> statements;
    for (size_t i = 0; i < names.size(); ++i) {
        check_plain_name(targets[i]);
        if (targets[i] != names[i] && !session.df->has(targets[i])) continue;
        const std::string v = r_name(names[i]);
        // A variable that was text already is left as it is. A missing number is the empty
        // text; a whole number below 1e15 its digits; any other number %g with seven digits.
        statements.push_back("if (is.numeric(df$" + v + ")) df <- df %>% mutate(" +
                             r_name(targets[i]) + " = ifelse(is.na(" + v + "), \"\", ifelse(" + v +
                             " == trunc(" + v + ") & abs(" + v + ") < 1e15, sprintf(\"%.0f\", " +
                             v + "), sprintf(\"%.7g\", " + v + "))))");
    }
    if (statements.empty()) throw NoRForm("tostring converted no variable");
    return statements;
}

std::vector<std::string> r_recode(const Command& command, const Session& session) {
    const std::string body(text::py_strip(command.body));
    const size_t open = body.find('(');
    if (open == std::string::npos) throw NoRForm("recode needs rules");
    if (!session.df) throw NoRForm("there is no data");
    const std::vector<std::string> names =
        expand_varlist(body.substr(0, open), session.df->names());
    const std::vector<data::RecodeRule> rules = data::parse_recode_rules(body.substr(open));
    std::vector<std::string> targets = option_words(command, "generate");
    if (targets.empty()) targets = names;
    if (targets.size() != names.size()) throw NoRForm("recode names as many new variables");
    const std::optional<std::string> rows = row_selection(command, r_context(session));
    std::vector<std::string> statements;
    for (size_t i = 0; i < names.size(); ++i) {
        check_plain_name(names[i]);
        check_plain_name(targets[i]);
        const std::string v = "as.numeric(" + r_name(names[i]) + ")";
        // The first rule a value meets gives its new value; values no rule takes stay.
        std::vector<std::string> cases;
        for (const data::RecodeRule& rule : rules) {
            std::vector<std::string> tests;
            for (const std::string& spec : rule.specs) {
                const std::string word(text::py_strip(spec));
                if (word == "else" || word == "*") {
                    tests.push_back("TRUE");
                } else if (word == "missing") {
                    tests.push_back("is.na(" + v + ")");
                } else if (word == "nonmissing") {
                    tests.push_back("!is.na(" + v + ")");
                } else if (const size_t slash = word.find('/'); slash != std::string::npos) {
                    const std::string low(text::py_strip(word.substr(0, slash)));
                    const std::string high(text::py_strip(word.substr(slash + 1)));
                    const std::string from = low == "min" ? "min(" + v + ", na.rm = TRUE)"
                                                          : r_number(text::python_float(low));
                    const std::string to = high == "max" ? "max(" + v + ", na.rm = TRUE)"
                                                         : r_number(text::python_float(high));
                    tests.push_back("(" + v + " >= " + from + " & " + v + " <= " + to + ")");
                } else {
                    tests.push_back(v + " == " + r_number(text::python_float(word)));
                }
            }
            cases.push_back(joined(tests, " | ") + " ~ " + r_number(rule.new_value));
        }
        cases.push_back("TRUE ~ " + v);
        std::string value = "case_when(" + joined(cases) + ")";
        // Outside the rows of if and in: the old value in place, missing in a new variable.
        if (rows)
            value = "ifelse(" + *rows + ", " + value + ", " +
                    (targets[i] == names[i] ? v : std::string("NA_real_")) + ")";
        statements.push_back("df <- df %>% mutate(" + r_name(targets[i]) + " = " + value + ")");
    }
    return statements;
}

std::vector<std::string> r_order(const Command& command, const Session& session) {
    std::vector<std::string> names = named_variables(command, session);
    if (command.has("alphabetic")) std::sort(names.begin(), names.end());
    std::vector<std::string> written;
    for (const std::string& name : names) written.push_back(r_name(name));
    std::string where;
    if (command.has("last")) where = ", .after = last_col()";
    for (const char* anchor : {"before", "after"})
        if (const auto value = command.option(anchor); value && !value->is_bare()) {
            const std::string name(text::py_strip(value->text()));
            check_plain_name(name);
            where = ", ." + std::string(anchor) + " = " + r_name(name);
        }
    return {"df <- df %>% relocate(" + joined(written) + where + ")"};
}

std::vector<std::string> r_preserve(const Command&, const Session&) {
    return {"preserved <- df"};
}

std::vector<std::string> r_restore(const Command& command, const Session&) {
    if (command.has("not")) return {"rm(preserved)"};
    if (command.has("preserve")) return {"df <- preserved"};
    return {"df <- preserved", "rm(preserved)"};
}

void register_value_builders(Builders& registry) {
    registry.add({"encode"}, r_encode, {"dplyr"});
    registry.add({"decode"}, r_decode, {"dplyr"});
    registry.add({"destring"}, r_destring, {"dplyr"});
    registry.add({"tostring"}, r_tostring, {"dplyr"});
    registry.add({"recode"}, r_recode, {"dplyr"});
    registry.add({"order"}, r_order, {"dplyr"});
    registry.add({"preserve"}, r_preserve);
    registry.add({"restore"}, r_restore);
}

}  // namespace quobel::equivalents
