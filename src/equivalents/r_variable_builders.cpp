// The R of the variable commands: generate, replace, rename, drop, keep, sort, gsort and
// egen. Every statement assigns its result back to df.
#include <stdexcept>

#include "core/errors.h"
#include "equivalents/r_builder_text.h"
#include "equivalents/r_builders.h"
#include "equivalents/r_text.h"
#include "expr/parser.h"
#include "lang/command.h"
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

std::string r_of(const std::string& expression) {
    return expr::parse_expression(expression)->to_r();
}

std::vector<std::string> r_names(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names) out.push_back(r_name(name));
    return out;
}

// generate and replace: the value on the selected rows, `otherwise` on the rest.
std::vector<std::string> assigned(const Command& command, const std::string& otherwise) {
    const auto [name, expression] = assignment(command);
    check_plain_name(name);
    std::string value = r_of(expression);
    if (const std::optional<std::string> rows = row_selection(command))
        value = "ifelse(" + *rows + ", " + value + ", " + otherwise + ")";
    return {"df <- df %>% mutate(" + r_name(name) + " = " + value + ")"};
}

}  // namespace

std::vector<std::string> r_generate(const Command& command, const Session&) {
    return assigned(command, "NA_real_");
}

std::vector<std::string> r_replace(const Command& command, const Session&) {
    const auto [name, expression] = assignment(command);
    return assigned(command, r_name(name));
}

std::vector<std::string> r_rename(const Command& command, const Session&) {
    if (command.body.find('(') != std::string::npos)
        throw NoRForm("rename takes one old name and one new one");
    const std::vector<std::string> names = variables(command);
    if (names.size() != 2) throw NoRForm("rename takes one old name and one new one");
    for (const std::string& name : names) check_plain_name(name);
    return {"df <- df %>% rename(" + r_name(names[1]) + " = " + r_name(names[0]) + ")"};
}

std::vector<std::string> r_drop(const Command& command, const Session&) {
    if (const std::optional<std::string> rows = row_selection(command))
        return {"df <- df %>% filter(!(" + *rows + "))"};
    return {"df <- df %>% select(-c(" + joined(r_names(plain_names(command))) + "))"};
}

std::vector<std::string> r_keep(const Command& command, const Session&) {
    if (row_selection(command)) return {"df <- " + filtered(command)};
    return {"df <- df %>% select(" + joined(r_names(plain_names(command))) + ")"};
}

std::vector<std::string> r_sort(const Command& command, const Session&) {
    return {"df <- df %>% arrange(" + joined(r_names(plain_names(command))) + ")"};
}

std::vector<std::string> r_gsort(const Command& command, const Session&) {
    std::vector<std::string> terms;
    for (const std::string& word : variables(command)) {
        if (word.starts_with('-')) {
            check_plain_name(word.substr(1));
            terms.push_back("desc(" + r_name(word.substr(1)) + ")");
        } else {
            const std::string name = word.substr(word.find_first_not_of('+') == std::string::npos
                                                     ? word.size()
                                                     : word.find_first_not_of('+'));
            check_plain_name(name);
            terms.push_back(r_name(name));
        }
    }
    return {"df <- df %>% arrange(" + joined(terms) + ")"};
}

std::vector<std::string> r_egen(const Command& command, const Session&) {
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
        const std::string argument = r_of(inside);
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
