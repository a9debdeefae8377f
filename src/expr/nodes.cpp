#include "expr/nodes.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/errors.h"
#include "expr/date_text.h"
#include "expr/func.h"
#include "expr/function_text.h"
#include "expr/functions.h"
#include "expr/operators.h"
#include "expr/subscript.h"
#include "expr/time_series_operator.h"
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

namespace {

// An operand of "&", "|" or "!": a number is true when it is not zero (missing included).
std::string truth_text(const Node& node, const RContext& context) {
    if (gives_truth_values(node)) return node.to_python(context);
    return "(" + node.to_python(context) + " != 0)";
}

// An operand of arithmetic: true/false values count as 1 and 0 (pandas would add two
// true/false columns as a logical or, and negate them as a logical not).
std::string number_text(const Node& node, const RContext& context) {
    if (gives_truth_values(node)) return "(1 * " + node.to_python(context) + ")";
    return node.to_python(context);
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

std::string Num::to_python(const RContext&) const {
    // Whole values print all their digits; +infinity has none and fails as int() does.
    if (std::isinf(value_) || text::is_whole(value_)) return text::whole_digits(value_);
    return text::python_repr(value_);
}

std::string Num::to_r(const RContext& context) const {
    return to_python(context);
}

// ----- Str

Value Str::evaluate(const Environment&) const {
    return Scalar::of_text(value_);
}

std::string Str::to_python(const RContext&) const {
    return text::python_str_repr(value_);
}

std::string Str::to_r(const RContext&) const {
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

std::string Missing::to_python(const RContext&) const {
    return "np.nan";
}

std::string Missing::to_r(const RContext&) const {
    return "NA_real_";
}

// ----- Var

Value Var::evaluate(const Environment& env) const {
    return env.series(name_);
}

std::string Var::to_python(const RContext& context) const {
    if (name_ == "_n") return "np.arange(1, len(df) + 1)";
    if (name_ == "_N") return "len(df)";
    const std::string column = "df[\"" + name_ + "\"]";
    // A date is read as its number of days (or milliseconds) since 1960, as the command reads it.
    if (const std::optional<DateUnit> unit = date_column_unit(context, name_))
        return python_date_number(column, *unit);
    return column;
}

std::string Var::to_r(const RContext& context) const {
    if (name_ == "_n") return "row_number()";
    if (name_ == "_N") return "n()";
    if (const std::optional<DateUnit> unit = date_column_unit(context, name_))
        return r_date_number(r_symbol(name_), *unit);
    return r_symbol(name_);
}

std::vector<std::string> Var::variables() const {
    if (name_ == "_n" || name_ == "_N") return {};
    return {name_};
}

// ----- Unary

Value Unary::evaluate(const Environment& env) const {
    return unary_operation(op_, operand_->evaluate(env));
}

std::string Unary::to_python(const RContext& context) const {
    if (op_ == "!") return "(~" + truth_text(*operand_, context) + ")";
    return "(" + op_ + number_text(*operand_, context) + ")";
}

std::string Unary::to_r(const RContext& context) const {
    // A missing operand is true, so its negation is false: R's !NA would be NA.
    if (op_ == "!") return "(!(" + r_truth(*operand_, context) + "))";
    return "(" + op_ + operand_->to_r(context) + ")";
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

std::string guarded(const Node& node, std::string text, bool comparison) {
    if (comparison && !node.is_r_literal()) return "stata_missing(" + text + ")";
    return text;
}

// The text of a binary operator around its left operand's text: what comes before it and what
// comes after it. A chain is written from these, down its left operands in a loop.
struct Around {
    std::string before;
    std::string after;
};

Around python_around(const Binary& level, const RContext& context) {
    const std::string& op = level.op();
    const Node& left = level.left();
    const Node& right = level.right();
    const bool truth = gives_truth_values(left);
    if (is_logical(op))
        return {truth ? "(" : "((",
                (truth ? "" : " != 0)") + (" " + op + " ") + truth_text(right, context) + ")"};
    if (is_comparison(op)) {
        const bool literal = left.is_r_literal();
        return {literal ? "(" : "(stata_missing(",
                (literal ? "" : ")") + (" " + op + " ") +
                    guarded(right, right.to_python(context), true) + ")"};
    }
    // A float power: numpy refuses integers to negative integer powers.
    const std::string opening = op == "^" ? "np.float_power(" : "(";
    const std::string between = op == "^" ? ", " : " " + op + " ";
    return {opening + (truth ? "(1 * " : ""),
            (truth ? ")" : "") + between + number_text(right, context) + ")"};
}

// The same in R; `left_text` says whether the left operand holds text (for +).
Around r_around(const Binary& level, std::optional<bool> left_text, const RContext& context) {
    const std::string& op = level.op();
    const Node& left = level.left();
    const Node& right = level.right();
    // The operands of & and | are true or false on every row: R's NA & TRUE would be NA.
    if (is_logical(op)) {
        const bool truth = gives_truth_values(left);
        return {truth ? "(" : "((stata_missing(",
                (truth ? "" : ") != 0)") + (" " + op + " ") + r_truth(right, context) + ")"};
    }
    const bool comparison = is_comparison(op);
    const bool helper = comparison && !left.is_r_literal();
    const std::string right_text = guarded(right, right.to_r(context), comparison);
    std::string opening = helper ? "(stata_missing(" : "(";
    std::string between = (helper ? ")" : "") + (" " + op + " ");
    if (op == "+") {
        // + joins texts; R's + is arithmetic only.
        const std::optional<bool> right_holds = holds_text(right, context);
        if (left_text == true || right_holds == true) {
            opening = "paste0(";
            between = ", ";
        } else if (!left_text || !right_holds) {
            throw NoRForm(
                "+ of a value whose kind is not known (number or text) has no R form here");
        }
    }
    return {opening, between + right_text + ")"};
}

std::string joined(const std::vector<Around>& levels, const std::string& foot) {
    std::string text;
    for (const Around& level : levels) text += level.before;
    text += foot;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) text += level->after;
    return text;
}

// Whether a + of these operands holds text: yes when either side does, no when both are
// numbers, not known otherwise.
std::optional<bool> sum_holds_text(std::optional<bool> left, std::optional<bool> right) {
    if (left == true || right == true) return true;
    if (left && right) return false;
    return std::nullopt;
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

std::string Binary::to_python(const RContext& context) const {
    const Node* foot = nullptr;
    std::vector<Around> levels;
    for (const Binary* level : left_chain(*this, foot))
        levels.push_back(python_around(*level, context));
    return joined(levels, foot->to_python(context));
}

std::string Binary::to_r(const RContext& context) const {
    const Node* foot = nullptr;
    const std::vector<const Binary*> chain = left_chain(*this, foot);
    // Whether each level's left operand holds text, worked out from the foot up.
    std::vector<std::optional<bool>> left_text(chain.size());
    std::optional<bool> below = holds_text(*foot, context);
    for (size_t k = chain.size(); k-- > 0;) {
        left_text[k] = below;
        below = chain[k]->op() == "+"
                    ? sum_holds_text(below, holds_text(chain[k]->right(), context))
                    : std::optional<bool>(false);
    }
    std::vector<Around> levels;
    for (size_t k = 0; k < chain.size(); ++k)
        levels.push_back(r_around(*chain[k], left_text[k], context));
    return joined(levels, foot->to_r(context));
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
    for (const Binary* level : left_chain(*this, foot)) {
        if (is_comparison(level->op())) return true;
        if (is_logical(level->op()) &&
            (!gives_truth_values(level->left()) || !gives_truth_values(level->right())))
            return true;
        if (level->right().needs_r_missing_helper()) return true;
    }
    return foot->needs_r_missing_helper();
}

bool Unary::needs_r_missing_helper() const {
    if (op_ == "!" && !gives_truth_values(*operand_)) return true;
    return operand_->needs_r_missing_helper();
}

// ----- what the R text needs to know

std::optional<bool> holds_text(const Node& node, const RContext& context) {
    if (dynamic_cast<const Str*>(&node)) return true;
    if (dynamic_cast<const Num*>(&node) || dynamic_cast<const Missing*>(&node) ||
        dynamic_cast<const Unary*>(&node) || dynamic_cast<const TimeSeriesOperator*>(&node))
        return false;
    std::string name;
    if (const auto* var = dynamic_cast<const Var*>(&node)) name = var->name();
    if (const auto* subscript = dynamic_cast<const Subscript*>(&node)) name = subscript->name();
    if (!name.empty()) {
        if (name == "_n" || name == "_N" || !context.data) return false;
        if (!context.data->has(name)) return std::nullopt;
        return context.data->column(name).kind() == Kind::Object;
    }
    if (const auto* binary = dynamic_cast<const Binary*>(&node)) {
        // A chain of + down the left operands, in a loop.
        const Node* foot = nullptr;
        const std::vector<const Binary*> chain = left_chain(*binary, foot);
        std::optional<bool> text = holds_text(*foot, context);
        for (auto level = chain.rbegin(); level != chain.rend(); ++level)
            text = (*level)->op() == "+"
                       ? sum_holds_text(text, holds_text((*level)->right(), context))
                       : std::optional<bool>(false);
        return text;
    }
    if (const auto* call = dynamic_cast<const Func*>(&node)) {
        const std::string key = function_key(call->name());
        if (key == "string" || key == "upper" || key == "lower" || key == "substr") return true;
        if (key == "cond" && call->args().size() == 3) return holds_text(*call->args()[1], context);
        if (is_builtin_function(key)) return false;
    }
    return std::nullopt;
}

std::string r_truth(const Node& node, const RContext& context) {
    if (gives_truth_values(node)) return node.to_r(context);
    return "(stata_missing(" + node.to_r(context) + ") != 0)";
}

}  // namespace quobel::expr
