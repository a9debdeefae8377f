// The R of the variable commands: generate, replace, rename, drop, keep, sort, gsort and
// egen. Every statement assigns its result back to df.
#include <algorithm>
#include <stdexcept>

#include "core/errors.h"
#include "equivalents/r_builder_text.h"
#include "equivalents/r_builders.h"
#include "equivalents/r_text.h"
#include "expr/date_text.h"
#include "expr/func.h"
#include "expr/nodes.h"
#include "expr/other_rows.h"
#include "expr/parser.h"
#include "expr/subscript.h"
#include "lang/command.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::equivalents {

const std::map<std::string, std::string, std::less<>> EGEN_STATISTICS = {
    {"mean", "mean"}, {"sum", "sum"}, {"total", "sum"},     {"max", "max"},
    {"min", "min"},   {"sd", "sd"},   {"median", "median"}, {"count", "sum"},
};

std::pair<std::string, std::string> assignment(const Command& command) {
    const size_t equals = command.body.find('=');
    if (equals == std::string::npos) throw NoRForm("no = in the command");
    const std::vector<std::string> left = words_of(command.body.substr(0, equals));
    if (left.empty()) throw std::invalid_argument("the left side of = names no variable");
    return {left.back(), std::string(text::py_strip(command.body.substr(equals + 1)))};
}

namespace {

std::string r_of(const std::string& expression, const Session& session) {
    return expr::parse_expression(expression)->to_r(r_context(session));
}

std::vector<std::string> r_names(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names) out.push_back(r_name(name));
    return out;
}

// generate and replace: the value on the selected rows, `otherwise` on the rest.
std::vector<std::string> assigned(const Command& command, const Session& session,
                                  const std::string& otherwise) {
    const auto [name, expression] = assignment(command);
    check_plain_name(name);
    std::string value = r_of(expression, session);
    // A date target takes the number as a date again, as the command keeps it; its other rows
    // are read as their numbers first, since ifelse() drops the class of a date.
    const std::optional<DateUnit> unit = expr::date_column_unit(r_context(session), name);
    const std::string kept =
        unit && otherwise == r_name(name) ? expr::r_date_number(otherwise, *unit) : otherwise;
    if (const std::optional<std::string> rows = row_selection(command, r_context(session)))
        value = "ifelse(" + *rows + ", " + value + ", " + kept + ")";
    if (unit) value = expr::r_number_as_date(value, *unit);
    return {"df <- df %>% mutate(" + r_name(name) + " = " + value + ")"};
}

// Whether the node is the variable's value at the row before: name[_n-1].
bool is_previous_row(const expr::Node& node, const std::string& name) {
    const auto* subscript = dynamic_cast<const expr::Subscript*>(&node);
    if (!subscript || subscript->name() != name) return false;
    const auto* index = dynamic_cast<const expr::Binary*>(&subscript->index());
    if (!index || index->op() != "-") return false;
    const auto* row = dynamic_cast<const expr::Var*>(&index->left());
    const auto* step = dynamic_cast<const expr::Num*>(&index->right());
    return row && row->name() == "_n" && step && step->value() == 1;
}

// Whether the node is missing(name).
bool is_missing_test(const expr::Node& node, const std::string& name) {
    const auto* call = dynamic_cast<const expr::Func*>(&node);
    if (!call || text::py_lower(call->name()) != "missing" || call->args().size() != 1)
        return false;
    const auto* var = dynamic_cast<const expr::Var*>(call->args()[0].get());
    return var && var->name() == name;
}

}  // namespace

std::vector<std::string> r_generate(const Command& command, const Session& session) {
    return assigned(command, session, "NA_real_");
}

std::vector<std::string> r_replace(const Command& command, const Session& session) {
    const auto [name, expression] = assignment(command);
    // A replace that reads the variable at other rows runs row by row, each row seeing the
    // rows before it already replaced: a fill carries a value down a run of missing rows,
    // which one vectorised lag() does not.
    const expr::NodePtr tree = expr::parse_expression(expression);
    const expr::NodePtr test = command.if_exp ? expr::parse_expression(*command.if_exp) : nullptr;
    if (expr::reads_other_rows(*tree, name) || (test && expr::reads_other_rows(*test, name))) {
        // tidyr::fill() fills NA only: a text variable's missing value is the empty text.
        const bool numeric =
            session.df && session.df->has(name) && session.df->column(name).is_numeric();
        if (numeric && is_previous_row(*tree, name) && test && is_missing_test(*test, name) &&
            !command.in_range) {
            check_plain_name(name);
            return {"df <- df %>% tidyr::fill(" + r_name(name) + ", .direction = \"down\")"};
        }
        throw NoRForm("a replace that reads " + name +
                      " at other rows runs row by row, and has no R form here");
    }
    return assigned(command, session, r_name(name));
}

std::vector<std::string> r_rename(const Command& command, const Session&) {
    if (command.body.find('(') != std::string::npos)
        throw NoRForm("rename takes one old name and one new one");
    const std::vector<std::string> names = variables(command);
    if (names.size() != 2) throw NoRForm("rename takes one old name and one new one");
    for (const std::string& name : names) check_plain_name(name);
    return {"df <- df %>% rename(" + r_name(names[1]) + " = " + r_name(names[0]) + ")"};
}

std::vector<std::string> r_drop(const Command& command, const Session& session) {
    if (const std::optional<std::string> rows = row_selection(command, r_context(session)))
        return {"df <- df %>% filter(!(" + *rows + "))"};
    return {"df <- df %>% select(-c(" + joined(r_names(plain_names(command))) + "))"};
}

std::vector<std::string> r_keep(const Command& command, const Session& session) {
    if (row_selection(command, r_context(session)))
        return {"df <- " + filtered(command, "df", r_context(session))};
    return {"df <- df %>% select(" + joined(r_names(plain_names(command))) + ")"};
}

namespace {

// The rows in the order of the keys as the commands sort: by character code for texts (R's
// "radix" order works in the C locale, where arrange() and sort() follow the user's
// language), missing values last, ties kept in their order.
std::string ordered_rows(const std::vector<std::string>& keys,
                         const std::vector<bool>& descending) {
    std::vector<std::string> columns;
    for (const std::string& key : keys) columns.push_back("df$" + r_name(key));
    std::string call = "order(" + joined(columns);
    if (std::find(descending.begin(), descending.end(), true) != descending.end()) {
        std::vector<std::string> flags;
        for (const bool down : descending) flags.emplace_back(down ? "TRUE" : "FALSE");
        call +=
            ", decreasing = " + (flags.size() == 1 ? flags.front() : "c(" + joined(flags) + ")");
    }
    return "df <- df[" + call + ", method = \"radix\"), ]";
}

}  // namespace

std::vector<std::string> r_sort(const Command& command, const Session&) {
    const std::vector<std::string> names = plain_names(command);
    return {ordered_rows(names, std::vector<bool>(names.size(), false))};
}

std::vector<std::string> r_gsort(const Command& command, const Session&) {
    std::vector<std::string> keys;
    std::vector<bool> descending;
    for (const std::string& word : variables(command)) {
        const bool down = word.starts_with('-');
        const size_t start = word.find_first_not_of(down ? "-" : "+");
        const std::string name = start == std::string::npos ? "" : word.substr(start);
        check_plain_name(name);
        keys.push_back(name);
        descending.push_back(down);
    }
    return {ordered_rows(keys, descending)};
}

std::vector<std::string> r_egen(const Command& command, const Session& session) {
    const auto [target, written] = assignment(command);
    check_plain_name(target);
    const std::string call(text::py_strip(written));
    const size_t open = call.find('(');
    if (open == std::string::npos) throw NoRForm("egen needs a function");
    const size_t close = call.rfind(')');
    if (close == std::string::npos || close < open)
        throw std::invalid_argument("egen " + call + ": a ( without a )");
    // Quobel leaves the rows outside if and in missing; a mutate() would fill them all.
    if (command.if_exp || command.in_range) throw NoRForm("egen under if or in has no R form here");
    const std::string function = text::py_lower(text::py_strip(call.substr(0, open)));
    const std::string inside(text::py_strip(call.substr(open + 1, close - open - 1)));
    std::vector<std::string> grouping;
    if (const auto by = command.option("by"); by && !by->is_bare()) grouping = words_of(by->text());
    for (const std::string& name : grouping) check_plain_name(name);
    const std::string new_name = r_name(target);

    if (function == "group" || function == "tag") {
        const std::vector<std::string> keys = words_of(inside);
        for (const std::string& key : keys) check_plain_name(key);
        const std::string value =
            function == "group" ? "cur_group_id()" : "as.integer(row_number() == 1)";
        return {"df <- df %>% " + group_by(r_names(keys)) + " %>% mutate(" + new_name + " = " +
                value + ") %>% ungroup()"};
    }
    std::string value;
    if (const auto statistic = EGEN_STATISTICS.find(function); statistic != EGEN_STATISTICS.end()) {
        const std::string argument = r_of(inside, session);
        if (function == "count")
            value = "sum(!is.na(" + argument + "))";
        else if (function == "max" || function == "min")
            // R's max of nothing is -Inf; Quobel leaves such a group missing.
            value = "if (all(is.na(" + argument + "))) NA_real_ else " + statistic->second + "(" +
                    argument + ", na.rm = TRUE)";
        else
            value = statistic->second + "(" + argument + ", na.rm = TRUE)";
    } else if (function == "seq" && inside.empty()) {
        value = "row_number()";
    } else {
        throw NoRForm("egen " + function + "() is not covered yet");
    }
    if (grouping.empty()) return {"df <- df %>% mutate(" + new_name + " = " + value + ")"};
    return {"df <- df %>% " + group_by(r_names(grouping)) + " %>% mutate(" + new_name + " = " +
            value + ") %>% ungroup()"};
}

void register_variable_builders(Builders& registry) {
    registry.add({"generate"}, r_generate, {"dplyr"});
    registry.add({"replace"}, r_replace, {"dplyr"});
    registry.add({"rename"}, r_rename, {"dplyr"});
    registry.add({"drop"}, r_drop, {"dplyr"});
    registry.add({"keep"}, r_keep, {"dplyr"});
    registry.add({"sort"}, r_sort, {"dplyr"});
    registry.add({"gsort"}, r_gsort, {"dplyr"});
    registry.add({"egen"}, r_egen, {"dplyr"});
}

}  // namespace quobel::equivalents
