/*
 * Turns a parsed R line back into text in two ways, and looks up the named arguments of a call.
 * dump writes each operator in prefix form inside its own parentheses, so the shape of the tree
 * shows without knowing any precedence. source_text writes infix R and gets its parentheses from
 * operand_text, which compares binding strengths and calls source_text again for the operand. Both
 * writers choose by the node's type tag and then cast statically, so the tag must match the real
 * class.
 */
#include "rlang/nodes.h"

#include "rlang/r_numbers.h"
#include "rlang/tokenizer.h"
#include "text/number_text.h"

namespace quobel::rlang {

const Node* Call::argument(std::string_view argument_name) const {
    const Node* found = nullptr;
    for (const auto& [name, node] : named) {
        // The loop runs on after a match, so for f(a = 1, a = 2) the node of 2 wins. The pointer
        // is borrowed: the call still owns the node.
        if (name == argument_name) found = node.get();
    }
    return found;
}

namespace {

std::string dump_scalar(const Scalar& value) {
    struct Visitor {
        std::string operator()(const Missing&) const { return "NA"; }
        std::string operator()(bool b) const { return b ? "TRUE" : "FALSE"; }
        std::string operator()(int64_t i) const { return text::python_repr(i); }
        std::string operator()(double d) const { return text::python_repr(d); }
        std::string operator()(const std::string& s) const { return quoted(s); }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace

// Recurses once per tree level; x + 1 * 2 comes out as (+ x (* 1 2)).
std::string dump(const Node& node) {
    switch (node.type) {
        case Node::Type::Const:
            // The null flag is tested first, because the value beside it is the missing marker and
            // would print as NA.
            if (static_cast<const Const&>(node).is_null) return "NULL";
            return dump_scalar(static_cast<const Const&>(node).value);
        case Node::Type::Name:
            return static_cast<const Name&>(node).text;
        case Node::Type::Binary: {
            const auto& b = static_cast<const Binary&>(node);
            return "(" + b.op + " " + dump(*b.left) + " " + dump(*b.right) + ")";
        }
        case Node::Type::Unary: {
            const auto& u = static_cast<const Unary&>(node);
            return "(" + u.op + " " + dump(*u.operand) + ")";
        }
        case Node::Type::Dollar: {
            const auto& d = static_cast<const Dollar&>(node);
            return "($ " + dump(*d.frame) + " " + quoted(d.column) + ")";
        }
        case Node::Type::Assign: {
            const auto& a = static_cast<const Assign&>(node);
            return "(<- " + quoted(a.target) + " " + dump(*a.value) + ")";
        }
        case Node::Type::Call: {
            const auto& c = static_cast<const Call&>(node);
            std::string out = c.name + "(";
            bool first = true;
            const auto separate = [&] {
                if (!first) out += ", ";
                first = false;
            };
            for (const NodePtr& arg : c.args) {
                separate();
                out += dump(*arg);
            }
            // Positional and named arguments sit in separate lists, so the named ones come last
            // whatever order the line had: f(n = 1, x) prints as f(x, n = 1).
            for (const auto& [name, value] : c.named) {
                separate();
                out += name + " = " + dump(*value);
            }
            return out + ")";
        }
    }
    return "?";
}

namespace {

// How tightly an operator binds, loosest first, as the parser reads it.
int binding(const Node& node) {
    // 8 is for nodes that stand whole, such as names and calls, and the final 3 is what remains,
    // the comparisons. operand_text and source_text also use 7 and 8 as literals, so renumbering
    // has to reach them too.
    if (node.type == Node::Type::Unary) return 6;
    if (node.type != Node::Type::Binary) return 8;
    const std::string& op = static_cast<const Binary&>(node).op;
    if (op == "|" || op == "||") return 1;
    if (op == "&" || op == "&&") return 2;
    if (op == "+" || op == "-") return 4;
    if (op == "*" || op == "/") return 5;
    if (op == "^") return 7;
    return 3;
}

// An operand that binds looser than its parent is wrapped: in (a + b) * c that is 4 under 5. At
// equal strength only a right operand can be, since a - (b - c) without parentheses would read as
// (a - b) - c.
std::string operand_text(const Node& operand, int parent, bool right_side) {
    const int own = binding(operand);
    const bool wrap = own < parent || (own == parent && right_side && parent != 7);
    return wrap ? "(" + source_text(operand) + ")" : source_text(operand);
}

std::string constant_text(const Const& constant) {
    if (constant.is_null) return "NULL";
    struct Visitor {
        std::string operator()(const Missing&) const { return "NA"; }
        std::string operator()(bool b) const { return b ? "TRUE" : "FALSE"; }
        std::string operator()(int64_t i) const { return text::python_repr(i); }
        std::string operator()(double d) const { return r_number_text(d); }
        std::string operator()(const std::string& s) const {
            std::string out = "\"";
            for (char c : s) {
                // An unescaped quote would end the literal early, and a lone backslash would start
                // an escape.
                if (c == '"' || c == '\\') out += '\\';
                out += c;
            }
            return out + "\"";
        }
    };
    return std::visit(Visitor{}, constant.value);
}

}  // namespace

std::string source_text(const Node& node) {
    switch (node.type) {
        case Node::Type::Const:
            return constant_text(static_cast<const Const&>(node));
        case Node::Type::Name:
            return static_cast<const Name&>(node).text;
        case Node::Type::Binary: {
            const auto& b = static_cast<const Binary&>(node);
            const int own = binding(node);
            return operand_text(*b.left, own, false) + " " + b.op + " " +
                   operand_text(*b.right, own, true);
        }
        case Node::Type::Unary: {
            const auto& u = static_cast<const Unary&>(node);
            // The operand counts as a right side, so a second sign of equal strength is wrapped
            // and gives -(-x).
            return u.op + operand_text(*u.operand, binding(node), true);
        }
        case Node::Type::Dollar: {
            const auto& d = static_cast<const Dollar&>(node);
            // With 8 as the parent strength, an operator left of the $ is wrapped, as in (a +
            // b)$x, while a name or a call stays bare.
            return operand_text(*d.frame, 8, false) + "$" + d.column;
        }
        case Node::Type::Assign: {
            const auto& a = static_cast<const Assign&>(node);
            // The tree does not record which arrow was written, so 5 -> x also prints as x <- 5.
            return a.target + " <- " + source_text(*a.value);
        }
        case Node::Type::Call: {
            const auto& c = static_cast<const Call&>(node);
            std::string out = c.name + "(";
            bool first = true;
            for (const NodePtr& arg : c.args) {
                out += (first ? "" : ", ") + source_text(*arg);
                first = false;
            }
            for (const auto& [name, value] : c.named) {
                out += (first ? "" : ", ") + name + " = " + source_text(*value);
                first = false;
            }
            return out + ")";
        }
    }
    return "";
}

}  // namespace quobel::rlang
