/*
 * Carries out a parse tree by recursion: evaluate() switches on the node's type and passes infix
 * operators to evaluate_binary and calls to evaluate_call, which come back to it for their
 * operands and arguments. Values travel up as results, and the scope is only read. Verbs are
 * handed their node unevaluated, while functions get evaluated arguments after a check against
 * their arity. What cannot be carried out ends in an RError, and a text compared with a number is
 * refused with advice built from the source of both sides.
 */
#include "rlang/evaluator.h"

#include "rlang/arguments.h"
#include "rlang/arithmetic.h"
#include "rlang/dates.h"
#include "rlang/functions.h"
#include "rlang/logic.h"
#include "rlang/rerror.h"
#include "rlang/verbs.h"
#include "text/number_parse.h"
#include "text/pystring.h"

namespace quobel::rlang {

namespace {

// evaluate_call asks only this list, so a new function whose result should carry its argument's
// label has to be named here as well as in the function table.
bool keeps_label(std::string_view function) {
    for (const std::string_view name : {"log", "log10", "exp", "sqrt", "abs", "floor", "ceiling",
                                        "round", "toupper", "tolower"}) {
        if (name == function) return true;
    }
    return false;
}

// The same six operators that op_of() in logic.cpp accepts; one added here alone would reach
// compare() and be refused there.
bool is_comparison(const std::string& op) {
    return op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

// The scope may have no frame, and then only the environment is searched. With a column x and a
// made name x, a bare x is the column.
Value look_up(const std::string& name, const Scope& scope) {
    if (scope.frame) {
        if (const auto index = scope.frame->find(name)) {
            return Vector::of_frame_column(scope.frame, *index);
        }
    }
    if (const auto it = scope.environment.find(name); it != scope.environment.end()) {
        return it->second;
    }
    throw RError("object '" + name + "' not found in the data or among the names you have made");
}

}  // namespace

// Each static_cast relies on node.type naming the node's real class. A type with no case of its
// own falls out of the switch to the refusal at the end.
Value evaluate(const Node& node, const Scope& scope) {
    switch (node.type) {
        case Node::Type::Const:
            return static_cast<const Const&>(node).value;
        case Node::Type::Name:
            return look_up(static_cast<const Name&>(node).text, scope);
        case Node::Type::Dollar: {
            const auto& dollar = static_cast<const Dollar&>(node);
            const Value frame = evaluate(*dollar.frame, scope);
            // The pointer refers to the value held in the local above, which therefore has to live
            // until the column has been taken.
            const FramePtr* plain = frame.frame();
            if (!plain) throw RError("$ works on a data frame here");
            const auto index = (*plain)->find(dollar.column);
            if (!index) throw RError("there is no column called " + dollar.column);
            return Vector::of_frame_column(*plain, *index);
        }
        case Node::Type::Unary: {
            const auto& unary = static_cast<const Unary&>(node);
            const Value operand = evaluate(*unary.operand, scope);
            if (is_dates(operand))
                throw RError("unary " + unary.op + " is not defined for \"" +
                             class_of(*operand.vector()) + "\" objects");
            // The result of ! is a new logical vector without a label, while the two signs keep
            // the operand's.
            if (unary.op == "!") return logical_not(operand);
            if (unary.op == "-") return keeping_label(negate(operand), operand);
            // Reached for any operator other than ! and -, with no test of its text, so a further
            // prefix operator needs its own branch above.
            return keeping_label(unary_plus(operand), operand);
        }
        case Node::Type::Binary:
            return evaluate_binary(static_cast<const Binary&>(node), scope);
        case Node::Type::Call:
            return evaluate_call(static_cast<const Call&>(node), scope);
        // An assignment has no value as an expression here, so it ends in the refusal below.
        case Node::Type::Assign:
            break;
    }
    throw RError("this is more R than the subset understands");
}

namespace {

// The refusal of a text compared with a number, with the line written the two ways that
// compare numbers: as.numeric(level) == 1 or level == 1.
RError text_number_refusal(const Binary& node, bool text_on_left) {
    const Node& text_side = text_on_left ? *node.left : *node.right;
    const Node& number_side = text_on_left ? *node.right : *node.left;
    // Puts the two sides back in the order the user typed them, so that the advice for 1 < level
    // does not turn the comparison round.
    const auto in_order = [&](const std::string& text, const std::string& number) {
        return text_on_left ? text + " " + node.op + " " + number
                            : number + " " + node.op + " " + text;
    };
    const std::string intro = "comparing text with a number: ";
    const std::string number = source_text(number_side);
    if (text_side.type == Node::Type::Const) {
        const auto* text = std::get_if<std::string>(&static_cast<const Const&>(text_side).value);
        // For level == "1" the text reads as a number, and the advice is as.numeric(level) == 1 or
        // level == 1. For level == "high" nothing is read, and the message says that level holds
        // numbers.
        const auto read = text ? text::parse_pandas_numeric(text::py_strip(*text)) : std::nullopt;
        if (!read) {
            return RError(intro + number + " holds numbers; compare it with a number, not " +
                          source_text(text_side));
        }
        // The user's own digits are shown, not the parsed number, so "1.50" is suggested as 1.50.
        const std::string written(text::py_strip(*text));
        return RError(intro + "write " + in_order(written, "as.numeric(" + number + ")") + " or " +
                      in_order(written, number));
    }
    const std::string text = source_text(text_side);
    // For level == 1 with level a text, either side can be changed: as.numeric(level) == 1 or
    // level == "1". When neither side is a constant there is nothing to put in quotes, and only
    // the conversion is offered.
    if (number_side.type == Node::Type::Const) {
        return RError(intro + "write " + in_order("as.numeric(" + text + ")", number) + " or " +
                      in_order(text, "\"" + number + "\""));
    }
    return RError(intro + "write " + in_order("as.numeric(" + text + ")", number));
}

}  // namespace

// Both sides are evaluated before the operator is looked at, so && and || do not stop early: an
// error on the right is raised even where the left side settles the answer.
Value evaluate_binary(const Binary& node, const Scope& scope) {
    const Value left = evaluate(*node.left, scope);
    const Value right = evaluate(*node.right, scope);
    const std::string& op = node.op;
    if (is_comparison(op)) {
        try {
            // compare() sees values and not the source they came from, so its refusal is caught
            // here, where the nodes can supply the text for the message.
            return compare(op, left, right);
        } catch (const TextNumberComparison& refusal) {
            throw text_number_refusal(node, refusal.text_on_left);
        }
    }
    if (op == "&" || op == "&&") return logical_and(left, right);
    if (op == "|" || op == "||") return logical_or(left, right);
    if (op == "+" || op == "-" || op == "*" || op == "/" || op == "^") {
        // One date side is enough, and it must be tested before arithmetic(), so that date * 2
        // meets the refusal in date_arithmetic.
        if (is_dates(left) || is_dates(right)) return date_arithmetic(op, left, right);
        return keeping_label(arithmetic(op, left, right), left, &right);
    }
    throw RError("the operator " + op + " is not in the subset");
}

Value evaluate_call(const Call& node, const Scope& scope) {
    // Verbs are looked up first because they evaluate their own arguments. The three names after
    // them get a message of their own before the general refusal of an unknown name.
    if (const VerbFunction verb = find_verb(node.name)) return verb(node, scope);
    if (node.name == "desc") throw RError("desc() belongs inside arrange()");
    if (node.name == "across") throw across_refusal();
    if (node.name == "case_when")
        throw RError(
            "case_when() is not in the subset R mode understands: write nested ifelse(), as in "
            "ifelse(x > 1, \"a\", ifelse(x > 0, \"b\", \"c\"))");
    const FunctionTableEntry* entry = function_named(node.name);
    if (!entry) throw outside_the_subset(node);
    std::vector<std::string_view> names;
    for (const auto& named : node.named) names.push_back(named.first);
    // Done before any argument is evaluated, so a call of the wrong shape is refused for its shape
    // and not for an error inside an argument.
    check_arguments(node.name, entry->arity, node.args.size(), names);
    // NULL reads as NA everywhere else; its length is R's, 0.
    if (node.name == "length" && node.args.size() == 1 && node.args[0]->type == Node::Type::Const &&
        static_cast<const Const&>(*node.args[0]).is_null)
        return 0.0;
    std::vector<Value> args;
    args.reserve(node.args.size());
    for (const NodePtr& arg : node.args) args.push_back(evaluate(*arg, scope));
    NamedValues named;
    for (const auto& [name, value] : node.named) named.emplace_back(name, evaluate(*value, scope));
    Value result = entry->entry(args, named, scope.rows);
    // R's mathematical functions and toupper()/tolower() keep a plain vector's label; the
    // others make a new vector.
    if (keeps_label(node.name) && !args.empty()) {
        // In log(x, b) and log(x, base = b) alike, b is handed to keeping_label as the second
        // operand, as the right side of an infix operator is.
        const Value* second = args.size() > 1 ? &args[1] : named_argument(named, "base");
        return keeping_label(std::move(result), args[0], second);
    }
    return result;
}

}  // namespace quobel::rlang
