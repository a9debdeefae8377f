// What the verbs share in reading their arguments: the data, and the refusal of whatever a
// verb does not read, so that nothing typed is dropped without a word.
#include <algorithm>
#include <array>
#include <variant>

#include "data/stata_names.h"
#include "rlang/evaluator.h"
#include "rlang/rerror.h"
#include "rlang/verbs.h"

namespace quobel::rlang {

namespace {

// Words R reads as constants, which no column can be called.
constexpr std::array<std::string_view, 6> R_WORDS = {"TRUE", "FALSE", "NA", "NULL", "Inf", "NaN"};

// dplyr's own arguments, which begin with a point: R mode reads none of them, and says what
// does the same where the subset has it.
RError dot_argument(std::string_view verb, const std::string& name) {
    std::string message =
        std::string(verb) + "(" + name + " = ) is not in the subset R mode understands";
    // Each hint ends the message with a form that works here; a dotted name without a hint gets
    // the plain refusal.
    if (name == ".groups") message += ": add %>% ungroup() to drop the grouping";
    if (name == ".preserve") message += ": leave it out; filter() keeps the grouping either way";
    if (name == ".by_group")
        message += ": name the grouping columns first, as in arrange(g, desc(x))";
    if (name == ".keep_all") message += ": distinct() gives only the columns it names here";
    if (name == ".keep") message += ": follow it with select() naming the columns to keep";
    if (name == ".before" || name == ".after")
        message += ": follow it with select() naming the columns in the order you want";
    return RError(message);
}

// count()'s own arguments, each refused with the steps that give the same counts.
RError count_argument(const Call& node, const std::string& name, const Node& value) {
    std::string message = "count(" + name + " = ) is not in the subset R mode understands";
    if (name == "sort") return RError(message + ": add %>% arrange(desc(n))");
    if (name == "name") {
        // A literal text that is a valid variable name is used in the suggestion, so name =
        // "total" gives rename(total = n). Anything else, such as an expression, an empty text or
        // an invalid name, leaves the placeholder "new", so that the advice itself can be typed.
        std::string wanted = "new";
        if (value.type == Node::Type::Const)
            if (const auto* text =
                    std::get_if<std::string>(&static_cast<const Const&>(value).value))
                if (!text->empty() && !data::stata_name_fault(*text)) wanted = *text;
        return RError(message + ": add %>% rename(" + wanted + " = n)");
    }
    if (name == "wt") {
        // dplyr sums the weights with missing ones left out.
        std::string columns;
        // Argument 0 is the data, so the columns start at 1. Counting by g and h with wt = w
        // suggests group_by(g, h) %>% summarise(n = sum(w, na.rm = TRUE)); with no columns the
        // group_by() step is left out.
        for (size_t i = 1; i < node.args.size(); ++i)
            columns += (columns.empty() ? "" : ", ") + source_text(*node.args[i]);
        const std::string sum = "summarise(n = sum(" + source_text(value) + ", na.rm = TRUE))";
        return RError(message + ": sum the weights in summarise(), as in " +
                      (columns.empty() ? sum : "group_by(" + columns + ") %>% " + sum));
    }
    return RError(message);
}

bool is_across(const Node& node) {
    return node.type == Node::Type::Call && static_cast<const Call&>(node).name == "across";
}

}  // namespace

// Returns the error rather than throwing it, so the throw stands at the call, as in
// refuse_positional_after.
RError across_refusal() {
    return RError(
        "across() is not in the subset R mode understands: write each column's own expression, "
        "as in mutate(a = round(a), b = round(b))");
}

// The suggested replacement is given only for call shapes it really matches: tally() with nothing
// beyond the data, and add_count() with at least one column and no named argument. Other shapes
// get the message without advice.
RError outside_the_subset(const Call& node) {
    const std::string message = node.name + "() is not in the subset R mode understands";
    if (node.name == "tally" && node.named.empty() && node.args.size() <= 1)
        return RError(message + ": write count()");
    if (node.name == "add_count" && node.named.empty() && node.args.size() > 1) {
        std::string columns;
        for (size_t i = 1; i < node.args.size(); ++i)
            columns += (columns.empty() ? "" : ", ") + source_text(*node.args[i]);
        return RError(message + ": write group_by(" + columns +
                      ") %>% mutate(n = n()) %>% ungroup()");
    }
    return RError(message);
}

// Evaluates only the first argument. The rest stay unevaluated nodes, because a verb reads them as
// column names or as expressions over the data's columns.
Value verb_data(const Call& node, const Scope& scope, std::string_view verb) {
    if (node.args.empty())
        throw RError(std::string(verb) + "() needs a data frame as its first argument");
    return evaluate(*node.args[0], scope);
}

// The pointers are borrowed from the call, so they are valid only while the node lives. A call
// without arguments gives an empty list.
std::vector<const Node*> nodes_after_data(const Call& node) {
    std::vector<const Node*> out;
    for (size_t i = 1; i < node.args.size(); ++i) out.push_back(node.args[i].get());
    return out;
}

// Reports only the first named argument and returns quietly when there is none. Names with a
// leading point are tested before the verb's own cases, so count(.drop = x) gets the general
// refusal and not the one for count's arguments.
void refuse_named(const Call& node, std::string_view verb) {
    if (node.named.empty()) return;
    const auto& [name, value] = node.named.front();
    if (name.starts_with(".")) throw dot_argument(verb, name);
    if (verb == "count") throw count_argument(node, name, *value);
    if (verb == "filter") {
        // The typed name and value are turned into the comparison probably meant: filter(x = 1) is
        // answered with x == 1.
        throw RError("filter(" + name + " = " + source_text(*value) +
                     "): a condition compares with ==, as in " + name +
                     " == " + source_text(*value));
    }
    throw RError(std::string(verb) + "(" + name + " = ) is not in the subset R mode understands");
}

// The kept count includes the data, so 1 allows the data alone and args[kept] is the first
// argument too many. Only that one is named in the message.
void refuse_positional_after(const Call& node, size_t kept, std::string_view verb) {
    if (node.args.size() <= kept) return;
    const Node& extra = *node.args[kept];
    // This comes before the verb's own messages, since advice to write mutate(name = across(...))
    // would lead to another refusal.
    if (is_across(extra)) throw across_refusal();
    const std::string call(verb);
    if (verb == "mutate" || verb == "summarise") {
        throw RError(call + "() names each new column: write " + call +
                     "(name = " + source_text(extra) + ")");
    }
    if (verb == "rename")
        throw RError("rename() takes new = old pairs, as in rename(pay = income)");
    if (kept == 1) throw RError(call + "() takes nothing but the data here");
    throw RError(call + "() with " + source_text(extra) +
                 " after the two frames is not in the subset R mode understands");
}

// Grouping columns come first and a repeated name keeps its first place: grouping g with given h
// and g yields g, h.
std::vector<std::string> counted_columns(const std::vector<std::string>& grouping,
                                         const std::vector<std::string>& given) {
    std::vector<std::string> out;
    for (const std::vector<std::string>* names : {&grouping, &given})
        for (const std::string& name : *names)
            if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    return out;
}

// Puts another n in front until the name is free: with n among the counted columns the result is
// nn, and with n and nn both taken it is nnn. Each try is longer than the last, so the loop ends.
std::string count_column_name(const std::vector<std::string>& counted) {
    std::string name = "n";
    while (std::find(counted.begin(), counted.end(), name) != counted.end()) name = "n" + name;
    return name;
}

// A leading point is tested first, so that a dplyr argument such as .by_group is explained as one
// instead of being called a bad name. The R constants are looked up only when the name has no
// other fault, which keeps the first reason found.
void check_new_name(const std::string& name, std::string_view verb) {
    if (name.starts_with(".")) throw dot_argument(verb, name);
    std::optional<std::string> fault = data::stata_name_fault(name);
    if (!fault && std::find(R_WORDS.begin(), R_WORDS.end(), name) != R_WORDS.end())
        fault = "R reads it as a constant";
    if (fault)
        throw RError(std::string(verb) + "(): " + name + " cannot be a variable name (" + *fault +
                     ")");
}

}  // namespace quobel::rlang
