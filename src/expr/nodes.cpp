#include "expr/nodes.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/errors.h"
#include "expr/func.h"
#include "expr/functions.h"
#include "expr/operators.h"
#include "text/number_text.h"
#include "text/pystring.h"
#include "text/unexpected.h"
#include "text/utf8.h"

namespace quobel::expr {

bool is_comparison(std::string_view op) {
    return op == "==" || op == "!=" || op == ">" || op == ">=" || op == "<" || op == "<=";
}

bool is_logical(std::string_view op) {
    return op == "&" || op == "|";
}

namespace {

// Whether a node's pandas text is already true/false values: a comparison, a logical
// operator, or a function that answers true or false.
bool gives_truth_values(const Node& node) {
    if (const auto* binary = dynamic_cast<const Binary*>(&node))
        return is_comparison(binary->op()) || binary->op() == "&" || binary->op() == "|";
    if (const auto* unary = dynamic_cast<const Unary*>(&node)) return unary->op() == "!";
    if (const auto* call = dynamic_cast<const Func*>(&node)) {
        const std::string key = function_key(call->name());
        return key == "missing" || key == "inlist" || key == "inrange";
    }
    return false;
}

// An operand of "&", "|" or "!": a number is true when it is not zero (missing included).
std::string truth_text(const Node& node) {
    if (gives_truth_values(node)) return node.to_python();
    return "(" + node.to_python() + " != 0)";
}

// An operand of arithmetic: true/false values count as 1 and 0 (pandas would add two
// true/false columns as a logical or, and negate them as a logical not).
std::string number_text(const Node& node) {
    if (gives_truth_values(node)) return "(1 * " + node.to_python() + ")";
    return node.to_python();
}

}  // namespace

// ----- Num

std::unique_ptr<Num> Num::from_text(std::string_view text) {
    // The scanner admits any Unicode digit; like Python's float(), only decimal digits of
    // any script read as numbers.
    std::string ascii;
    ascii.reserve(text.size());
    bool readable = true;
    text::for_each_code_point(text, [&](char32_t c, size_t, size_t) {
        if (c == '.')
            ascii += '.';
        else if (text::py_isdecimal(c))
            ascii += static_cast<char>('0' + text::py_decimal_value(c));
        else
            readable = false;
    });
    if (!readable) throw unexpected::not_a_float(text);
    double value = 0.0;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Literals carry no sign or exponent, so only a too-large one is out of range.
        value = std::numeric_limits<double>::infinity();
    } else if (ec != std::errc() || end != ascii.data() + ascii.size()) {
        throw unexpected::not_a_float(text);
    }
    return std::make_unique<Num>(value);
}

Value Num::evaluate(const Environment&) const {
    return Scalar::of_float(value_);
}

std::string Num::to_python() const {
    // Whole values print all their digits; +infinity has none and fails as int() does.
    if (std::isinf(value_) || text::is_whole(value_)) return text::whole_digits(value_);
    return text::python_repr(value_);
}

std::string Num::to_r() const {
    return to_python();
}

// ----- Str

Value Str::evaluate(const Environment&) const {
    return Scalar::of_text(value_);
}

std::string Str::to_python() const {
    return text::python_str_repr(value_);
}

std::string Str::to_r() const {
    std::string out = "\"";
    for (char c : value_) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// ----- Missing

Value Missing::evaluate(const Environment&) const {
    return Scalar::missing();
}

std::string Missing::to_python() const {
    return "np.nan";
}

std::string Missing::to_r() const {
    return "NA_real_";
}

// ----- Var

Value Var::evaluate(const Environment& env) const {
    return env.series(name_);
}

std::string Var::to_python() const {
    if (name_ == "_n") return "np.arange(1, len(df) + 1)";
    if (name_ == "_N") return "len(df)";
    return "df[\"" + name_ + "\"]";
}

std::string Var::to_r() const {
    if (name_ == "_n") return "row_number()";
    if (name_ == "_N") return "n()";
    return name_;
}

std::vector<std::string> Var::variables() const {
    if (name_ == "_n" || name_ == "_N") return {};
    return {name_};
}

// ----- Unary

Value Unary::evaluate(const Environment& env) const {
    return unary_operation(op_, operand_->evaluate(env));
}

std::string Unary::to_python() const {
    if (op_ == "!") return "(~" + truth_text(*operand_) + ")";
    return "(" + op_ + number_text(*operand_) + ")";
}

std::string Unary::to_r() const {
    std::string operand = operand_->to_r();
    if (op_ == "!") return "(!(" + operand + "))";
    return "(" + op_ + operand + ")";
}

// ----- Binary

namespace {

// The operators of a chain down the left operands from `top` (a + b + c ... is parsed leaning
// left), top first, and the operand at the chain's foot. Walking a chain this way, in a loop,
// keeps a chain of thousands of terms from recursing as deep as it is long.
std::vector<const Binary*> left_chain(const Binary& top, const Node*& foot) {
    std::vector<const Binary*> chain;
    foot = &top;
    while (const auto* binary = dynamic_cast<const Binary*>(foot)) {
        chain.push_back(binary);
        foot = &binary->left();
    }
    return chain;
}

}  // namespace

Value Binary::evaluate(const Environment& env) const {
    const Node* foot = nullptr;
    const std::vector<const Binary*> chain = left_chain(*this, foot);
    Value value = foot->evaluate(env);
    for (auto level = chain.rbegin(); level != chain.rend(); ++level) {
        Value right = (*level)->right().evaluate(env);
        value = binary_operation((*level)->op(), std::move(value), std::move(right));
    }
    return value;
}

namespace {

std::string guarded(const Node& node, std::string text, bool comparison) {
    if (comparison && !node.is_r_literal()) return "stata_missing(" + text + ")";
    return text;
}

// The text of a binary operator around its left operand's text: what comes before it and what
// comes after it; a chain is rendered down its left operands in a loop (left_chain).
struct Around {
    std::string before;
    std::string after;
};

Around python_around(const std::string& op, const Node& left, const Node& right) {
    const bool truth = gives_truth_values(left);
    if (op == "&" || op == "|")
        return {truth ? "(" : "((",
                (truth ? "" : " != 0)") + (" " + op + " ") + truth_text(right) + ")"};
    if (is_comparison(op)) {
        const bool literal = left.is_r_literal();
        return {literal ? "(" : "(stata_missing(", (literal ? "" : ")") + (" " + op + " ") +
                                                       guarded(right, right.to_python(), true) +
                                                       ")"};
    }
    // A float power: numpy refuses integers to negative integer powers.
    const std::string opening = op == "^" ? "np.float_power(" : "(";
    const std::string between = op == "^" ? ", " : " " + op + " ";
    return {opening + (truth ? "(1 * " : ""),
            (truth ? ")" : "") + between + number_text(right) + ")"};
}

Around r_around(const std::string& op, const Node& left, const Node& right) {
    const bool comparison = is_comparison(op);
    const bool missing_helper = comparison && !left.is_r_literal();
    return {missing_helper ? "(stata_missing(" : "(",
            (missing_helper ? ")" : "") + (" " + op + " ") +
                guarded(right, right.to_r(), comparison) + ")"};
}

// The rendering of `top` and the chain of binary operators down its left operands.
template <typename AroundOf, typename Leaf>
std::string chain_text(const Binary& top, AroundOf around_of, Leaf leaf_text) {
    const Node* foot = nullptr;
    std::vector<Around> levels;
    for (const Binary* binary : left_chain(top, foot))
        levels.push_back(around_of(binary->op(), binary->left(), binary->right()));
    std::string text;
    for (const Around& level : levels) text += level.before;
    text += leaf_text(*foot);
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) text += level->after;
    return text;
}

}  // namespace

std::string Binary::to_python() const {
    return chain_text(*this, python_around, [](const Node& leaf) { return leaf.to_python(); });
}

std::string Binary::to_r() const {
    return chain_text(*this, r_around, [](const Node& leaf) { return leaf.to_r(); });
}

std::vector<std::string> Binary::variables() const {
    const Node* foot = nullptr;
    const std::vector<const Binary*> chain = left_chain(*this, foot);
    std::vector<std::string> names = foot->variables();
    for (auto level = chain.rbegin(); level != chain.rend(); ++level) {
        const std::vector<std::string> more = (*level)->right().variables();
        names.insert(names.end(), more.begin(), more.end());
    }
    return names;
}

bool Binary::needs_r_missing_helper() const {
    const Node* foot = nullptr;
    for (const Binary* level : left_chain(*this, foot))
        if (is_comparison(level->op()) || level->right().needs_r_missing_helper()) return true;
    return foot->needs_r_missing_helper();
}

}  // namespace quobel::expr
