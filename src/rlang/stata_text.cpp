// R expressions and conditions as Stata text, and the helpers both renderings share.
#include <algorithm>
#include <cmath>
#include <set>

#include "rlang/functions.h"
#include "rlang/rtranslate.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::rlang {

// round() is left out on purpose: R rounds ties to even, Stata away from zero.
// as.character() is left out too: string() writes numbers in Stata's own format; a whole
// column made text is tostring (see the mutate rendering).
const std::array<NamePair, 14> STATA_FUNCTIONS = {{
    {"log", "ln"},
    {"log10", "log10"},
    {"exp", "exp"},
    {"sqrt", "sqrt"},
    {"abs", "abs"},
    {"floor", "floor"},
    {"ceiling", "ceil"},
    {"is.na", "missing"},
    {"ifelse", "cond"},
    {"if_else", "cond"},
    {"toupper", "upper"},
    {"tolower", "lower"},
    {"nchar", "strlen"},
    {"as.numeric", "real"},
}};

// Looked up by _summary_call; a name absent from this table is treated as no summary at all, not
// as an error.
const std::array<NamePair, 7> SUMMARIES = {{
    {"mean", "mean"},
    {"sum", "sum"},
    {"median", "median"},
    {"sd", "sd"},
    {"min", "min"},
    {"max", "max"},
    {"n", "count"},
}};

namespace {

// Scans in table order and hands back a view into the table's own text, so the result stays valid
// as long as the table does. No match gives nullopt, and each caller decides whether that is an
// error.
template <size_t N>
std::optional<std::string_view> look_up(const std::array<NamePair, N>& table,
                                        std::string_view name) {
    for (const NamePair& pair : table)
        if (pair.r == name) return pair.other;
    return std::nullopt;
}

// Stata has no doubled logical operators, so R's && and || become the single forms; other
// operators pass through unchanged.
std::string stata_operator(const std::string& op) {
    if (op == "&&") return "&";
    if (op == "||") return "|";
    return op;
}

bool is_and(const Node& node) {
    return node.type == Node::Type::Binary && (static_cast<const Binary&>(node).op == "&" ||
                                               static_cast<const Binary&>(node).op == "&&");
}

bool is_or(const Node& node) {
    return node.type == Node::Type::Binary && (static_cast<const Binary&>(node).op == "|" ||
                                               static_cast<const Binary&>(node).op == "||");
}

bool is_not(const Node& node) {
    return node.type == Node::Type::Unary && static_cast<const Unary&>(node).op == "!";
}

// is.na() is TRUE or FALSE, never NA, so its leaf needs no guard.
bool is_missing_test(const Node& node) {
    return node.type == Node::Type::Call && static_cast<const Call&>(node).name == "is.na";
}

// Stata orders a missing value above every number, so x > y would hold for a missing x where R
// gives NA. The result is a suffix that starts with " & ", to be appended to a rendered leaf
// condition: for x > y it is " & !missing(x) & !missing(y)". A leaf without variables gets an
// empty suffix.
std::string stata_guards(const Node& node) {
    if (is_missing_test(node)) return "";
    const std::vector<std::string> names = variables(node);
    // variables() keeps repeats; the set leaves one guard per name, in an order that doesn't
    // depend on how the condition was written.
    const std::set<std::string> sorted(names.begin(), names.end());
    std::string guards;
    for (const std::string& name : sorted) guards += " & !missing(" + name + ")";
    return guards;
}

}  // namespace

// A log with a base renders as a bare quotient, which would regroup beside another operator: y /
// log(x, b) must become y / (ln(x)/ln(b)), not y / ln(x)/ln(b). The renderer is a parameter, so
// the same rule serves any output language.
std::string stata_operand(const Node& node, std::string (*render)(const Node&)) {
    const std::string text = render(node);
    return log_base(node) ? "(" + text + ")" : text;
}

// Callers must have dealt with missing, logical and text constants first, since std::get throws on
// anything but a double once the integer case is past. `form` only names the target language in
// the error message.
std::string number_text(const Scalar& value, std::string_view form) {
    if (const int64_t* integer = std::get_if<int64_t>(&value)) return text::python_repr(*integer);
    const double number = std::get<double>(value);
    if (!std::isfinite(number))
        throw NoStataForm("a number that is not finite has no " + std::string(form) + " form");
    return text::python_repr(number);
}

// Returns the base of a log() call, given either as the second positional argument or as base =,
// and null for one-argument logs and all other nodes. The pointer refers into the tree and owns
// nothing.
const Node* log_base(const Node& node) {
    if (node.type != Node::Type::Call) return nullptr;
    const auto& call = static_cast<const Call&>(node);
    if (call.name != "log") return nullptr;
    if (call.args.size() >= 2) return call.args[1].get();
    return call.argument("base");
}

// Unwinds nested verb calls through their first arguments until it meets something that isn't a
// verb call, which is the source of the data. For g(f(d)) with f and g both verbs, it collects g,
// then f, and returns d with the steps f, g. All pointers borrow from `node`, which must outlive
// them.
std::pair<const Node*, std::vector<const Call*>> chain(const Node& node) {
    std::vector<const Call*> steps;
    const Node* current = &node;
    while (current->type == Node::Type::Call) {
        const auto& call = static_cast<const Call&>(*current);
        if (!is_verb(call.name)) break;
        steps.push_back(&call);
        if (call.args.empty()) throw NoStataForm(call.name + "() with nothing to work on");
        current = call.args.front().get();
    }
    // Collected outermost first; reversing puts them in the order in which they run.
    std::reverse(steps.begin(), steps.end());
    return {current, steps};
}

// Appends names in order of appearance, left before right, with repeats kept. `found` is passed
// along and returned, so each recursive call extends the same list.
std::vector<std::string> variables(const Node& node, std::vector<std::string> found) {
    switch (node.type) {
        case Node::Type::Name:
            found.push_back(static_cast<const Name&>(node).text);
            break;
        case Node::Type::Binary: {
            const auto& binary = static_cast<const Binary&>(node);
            found = variables(*binary.left, std::move(found));
            found = variables(*binary.right, std::move(found));
            break;
        }
        case Node::Type::Unary:
            found = variables(*static_cast<const Unary&>(node).operand, std::move(found));
            break;
        case Node::Type::Call:
            for (const NodePtr& arg : static_cast<const Call&>(node).args)
                found = variables(*arg, std::move(found));
            break;
        default:
            break;
    }
    return found;
}

std::string stata_expression(const Node& node) {
    switch (node.type) {
        case Node::Type::Const: {
            const Scalar& value = static_cast<const Const&>(node).value;
            if (std::holds_alternative<Missing>(value)) return ".";
            if (const bool* flag = std::get_if<bool>(&value)) return *flag ? "1" : "0";
            if (const std::string* text = std::get_if<std::string>(&value))
                return "\"" + *text + "\"";
            return number_text(value, "Stata");
        }
        case Node::Type::Name:
            return static_cast<const Name&>(node).text;
        case Node::Type::Unary: {
            const auto& unary = static_cast<const Unary&>(node);
            const std::string operand = stata_expression(*unary.operand);
            if (unary.op == "!") return "!(" + operand + ")";
            return unary.op + operand;
        }
        case Node::Type::Binary: {
            const auto& binary = static_cast<const Binary&>(node);
            const std::string left = stata_operand(*binary.left, stata_expression);
            const std::string right = stata_operand(*binary.right, stata_expression);
            // Always parenthesised, so the grouping of the tree survives whatever precedence Stata
            // gives the operators.
            return "(" + left + " " + stata_operator(binary.op) + " " + right + ")";
        }
        case Node::Type::Call: {
            const auto& call = static_cast<const Call&>(node);
            // Must come before the table lookup, which would turn a two-argument log into ln()
            // with two arguments. A log without a base falls through to the table.
            if (const Node* base = log_base(node))
                return "ln(" + stata_expression(*call.args[0]) + ")/ln(" + stata_expression(*base) +
                       ")";
            const auto stata_name = look_up(STATA_FUNCTIONS, call.name);
            if (!stata_name) throw NoStataForm(call.name + "() has no Stata form here");
            std::string joined;
            for (size_t i = 0; i < call.args.size(); ++i)
                joined += (i ? ", " : "") + stata_expression(*call.args[i]);
            return std::string(*stata_name) + "(" + joined + ")";
        }
        default:
            throw NoStataForm("this expression has no Stata form");
    }
}

// Renders a condition that holds only where R gives TRUE, not NA. The guards sit on each leaf, not
// on the whole, because TRUE | NA is TRUE in R: one side of an OR may be missing while the other
// decides. A NOT is handed to definitely_false, so negation moves inward to the leaves.
std::string definitely_true(const Node& node) {
    if (is_and(node)) {
        const auto& binary = static_cast<const Binary&>(node);
        // Needs no parentheses even inside an OR, as Stata binds & tighter than |.
        return definitely_true(*binary.left) + " & " + definitely_true(*binary.right);
    }
    if (is_or(node)) {
        const auto& binary = static_cast<const Binary&>(node);
        return "(" + definitely_true(*binary.left) + " | " + definitely_true(*binary.right) + ")";
    }
    if (is_not(node)) return definitely_false(*static_cast<const Unary&>(node).operand);
    return stata_expression(node) + stata_guards(node);
}

// The mirror of definitely_true by De Morgan: an AND is false as soon as one side is, even if the
// other is NA. A leaf x > y gives !((x > y)) & !missing(x) & !missing(y), with the guards outside
// the negation so that missing rows stay out.
std::string definitely_false(const Node& node) {
    if (is_and(node)) {
        const auto& binary = static_cast<const Binary&>(node);
        return "(" + definitely_false(*binary.left) + " | " + definitely_false(*binary.right) + ")";
    }
    if (is_or(node)) {
        const auto& binary = static_cast<const Binary&>(node);
        return definitely_false(*binary.left) + " & " + definitely_false(*binary.right);
    }
    if (is_not(node)) return definitely_true(*static_cast<const Unary&>(node).operand);
    return "!(" + stata_expression(node) + ")" + stata_guards(node);
}

// Accepts bare names and quoted text alike, in the given order; any other node throws, with `verb`
// naming the call in the message.
std::vector<std::string> _names(const std::vector<const Node*>& nodes, std::string_view verb) {
    std::vector<std::string> names;
    for (const Node* node : nodes) {
        if (node->type == Node::Type::Name) {
            names.push_back(static_cast<const Name*>(node)->text);
            continue;
        }
        if (node->type == Node::Type::Const) {
            if (const auto* text =
                    std::get_if<std::string>(&static_cast<const Const*>(node)->value)) {
                names.push_back(*text);
                continue;
            }
        }
        throw NoStataForm(std::string(verb) + "() takes column names here");
    }
    return names;
}

// Three outcomes: nullopt when the node isn't a summary, a SummaryCall when it can be rendered,
// and an exception when it is a summary without a faithful form.
std::optional<SummaryCall> _summary_call(const Node& node) {
    if (node.type != Node::Type::Call) return std::nullopt;
    const auto& call = static_cast<const Call&>(node);
    const auto statistic = look_up(SUMMARIES, call.name);
    if (!statistic) return std::nullopt;
    // Handled before the argument check, which n() would fail because it takes no column.
    if (call.name == "n") return SummaryCall{"count", std::nullopt};
    if (call.args.size() != 1 || call.args.front()->type != Node::Type::Name)
        throw NoStataForm(call.name + "() of something other than a column");
    const Node* na_rm = call.argument("na.rm");
    // Only the literal TRUE counts. A variable, or the number 1, holds a different node or variant
    // type and compares unequal.
    const bool removes = na_rm && na_rm->type == Node::Type::Const &&
                         static_cast<const Const*>(na_rm)->value == Scalar(true);
    if (!removes)
        throw NoStataForm(call.name +
                          "() without na.rm = TRUE is NA when the group has a missing value; "
                          "collapse and .agg skip missing values instead, so there is no "
                          "faithful one-line form");
    return SummaryCall{std::string(*statistic), static_cast<const Name&>(*call.args.front()).text};
}

void _check_name(const std::string& name) {
    // Lowercasing makes the test ignore case; the prefix test below then covers sized and long
    // string types such as str20 and strL.
    const std::string lowered = text::py_lower(name);
    const bool type_word = std::find(STATA_TYPE_WORDS.begin(), STATA_TYPE_WORDS.end(), lowered) !=
                           STATA_TYPE_WORDS.end();
    if (type_word || lowered.starts_with("str"))
        throw NoStataForm("Stata reads `" + name + "` as a storage type, so `generate " + name +
                          " = ...` would not mean a variable of that name");
}

}  // namespace quobel::rlang
