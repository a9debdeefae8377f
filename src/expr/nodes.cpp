#include "expr/nodes.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/errors.h"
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

std::string Num::to_r(const RContext&) const {
    return to_python();
}

// ----- Str

Value Str::evaluate(const Environment&) const {
    return Scalar::of_text(value_);
}

std::string Str::to_python() const {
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

std::string Missing::to_python() const {
    return "np.nan";
}

std::string Missing::to_r(const RContext&) const {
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

std::string Var::to_r(const RContext&) const {
    if (name_ == "_n") return "row_number()";
    if (name_ == "_N") return "n()";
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

std::string Unary::to_python() const {
    if (op_ == "!") return "(~" + truth_text(*operand_) + ")";
    return "(" + op_ + number_text(*operand_) + ")";
}

std::string Unary::to_r(const RContext& context) const {
    // A missing operand is true, so its negation is false: R's !NA would be NA.
    if (op_ == "!") return "(!(" + r_truth(*operand_, context) + "))";
    return "(" + op_ + operand_->to_r(context) + ")";
}

// ----- Binary

Value Binary::evaluate(const Environment& env) const {
    Value left = left_->evaluate(env);
    Value right = right_->evaluate(env);
    return binary_operation(op_, std::move(left), std::move(right));
}

namespace {

std::string guarded(const Node& node, std::string text, bool comparison) {
    if (comparison && !node.is_r_literal()) return "stata_missing(" + text + ")";
    return text;
}

}  // namespace

std::string Binary::to_python() const {
    if (op_ == "&" || op_ == "|")
        return "(" + truth_text(*left_) + " " + op_ + " " + truth_text(*right_) + ")";
    const bool comparison = is_comparison(op_);
    if (comparison)
        return "(" + guarded(*left_, left_->to_python(), true) + " " + op_ + " " +
               guarded(*right_, right_->to_python(), true) + ")";
    const std::string left = number_text(*left_);
    const std::string right = number_text(*right_);
    // A float power: numpy refuses integers to negative integer powers.
    if (op_ == "^") return "np.float_power(" + left + ", " + right + ")";
    return "(" + left + " " + op_ + " " + right + ")";
}

std::string Binary::to_r(const RContext& context) const {
    // The operands of & and | are true or false on every row: R's NA & TRUE would be NA.
    if (is_logical(op_))
        return "(" + r_truth(*left_, context) + " " + op_ + " " + r_truth(*right_, context) + ")";
    const bool comparison = is_comparison(op_);
    std::string left = guarded(*left_, left_->to_r(context), comparison);
    std::string right = guarded(*right_, right_->to_r(context), comparison);
    if (op_ == "+") {
        // + joins texts; R's + is arithmetic only.
        const std::optional<bool> left_text = holds_text(*left_, context);
        const std::optional<bool> right_text = holds_text(*right_, context);
        if (left_text == true || right_text == true) return "paste0(" + left + ", " + right + ")";
        if (!left_text || !right_text)
            throw NoRForm(
                "+ of a value whose kind is not known (number or text) has no R form here");
    }
    return "(" + left + " " + op_ + " " + right + ")";
}

std::vector<std::string> Binary::variables() const {
    std::vector<std::string> names = left_->variables();
    auto more = right_->variables();
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

bool Binary::needs_r_missing_helper() const {
    if (is_comparison(op_)) return true;
    if (is_logical(op_) && (!gives_truth_values(*left_) || !gives_truth_values(*right_)))
        return true;
    return left_->needs_r_missing_helper() || right_->needs_r_missing_helper();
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
        if (binary->op() != "+") return false;
        const std::optional<bool> left = holds_text(binary->left(), context);
        const std::optional<bool> right = holds_text(binary->right(), context);
        if (left == true || right == true) return true;
        if (left && right) return false;
        return std::nullopt;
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
