#include "expr/func.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/errors.h"
#include "expr/date_text.h"
#include "expr/excelfuncs.h"
#include "expr/function_text.h"
#include "expr/functions.h"
#include "expr/nodes.h"
#include "text/number_text.h"

namespace quobel::expr {

bool Func::is_stored_result() const {
    return std::find(RESULT_CLASSES.begin(), RESULT_CLASSES.end(), name_) != RESULT_CLASSES.end();
}

std::vector<std::string> Func::variables() const {
    std::vector<std::string> names;
    if (is_stored_result()) return names;
    for (const auto& arg : args_) {
        auto more = arg->variables();
        names.insert(names.end(), more.begin(), more.end());
    }
    return names;
}

namespace {

// Whether a node is a bare name of a date or date-time column.
bool names_date_column(const Node& node, const Environment& env) {
    const auto* var = dynamic_cast<const Var*>(&node);
    if (!var || env.scalars().count(var->name()) != 0) return false;
    const std::optional<size_t> index = env.df().find(var->name());
    return index && env.df().column(*index).kind() == Kind::Datetime;
}

// string() of a date: its number of days (or milliseconds) written as the whole number it is,
// never with the ".0" of a decimal number.
Value date_texts(const Value& numbers) {
    const std::vector<double> values = numbers.column().to_doubles();
    std::vector<std::string> texts(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        texts[i] = std::isfinite(values[i]) && values[i] == std::trunc(values[i]) &&
                           std::fabs(values[i]) < 9e15
                       ? text::whole_digits(values[i])
                       : text::python_repr(values[i]);
    return Value(Column(std::move(texts)));
}

}  // namespace

Value Func::evaluate(const Environment& env) const {
    if (is_stored_result()) return stored_result(env);
    if (args_.size() == 1 && function_key(name_) == "string" && names_date_column(*args_[0], env))
        return date_texts(args_[0]->evaluate(env));
    std::vector<Value> values;
    values.reserve(args_.size());
    for (const auto& arg : args_) values.push_back(arg->evaluate(env));
    return call_function(name_, std::move(values));
}

Value Func::stored_result(const Environment& env) const {
    const auto* key = args_.size() == 1 ? dynamic_cast<const Var*>(args_[0].get()) : nullptr;
    if (key == nullptr) throw ExprError(name_ + "() takes the name of a stored result");
    const ResultMap* stored = env.results().member(name_);
    if (stored != nullptr) {
        if (auto it = stored->find(key->name()); it != stored->end()) {
            if (const double* number = std::get_if<double>(&it->second))
                return Scalar::of_float(*number);
            return Scalar::of_text(std::get<std::string>(it->second));
        }
    }
    // The names held, in character-code order (capitals first).
    std::string held;
    if (stored != nullptr)
        for (const auto& [name, value] : *stored) held += (held.empty() ? "" : ", ") + name;
    throw ExprError(name_ + "(" + key->name() + ") is not set; the last command left " +
                    (held.empty() ? "nothing" : held));
}

std::string Func::to_python(const RContext& context) const {
    const std::string key = function_key(name_);
    if (excelfuncs::NAMES.count(key) != 0) return excelfuncs::to_python(key, args_, context);
    std::vector<std::string> texts;
    texts.reserve(args_.size());
    for (const auto& arg : args_) texts.push_back(arg->to_python(context));
    // string() of a date is its whole number, missing as "nan", as the function writes it.
    if (key == "string" && args_.size() == 1)
        if (const auto* var = dynamic_cast<const Var*>(args_[0].get());
            var && date_column_unit(context, var->name()))
            return texts[0] + ".astype(\"Int64\").astype(str).replace(\"<NA>\", \"nan\")";
    return python_call(key, texts);
}

namespace {

// A start or length of substr written as a number (or minus a number): its whole part, as the
// function cuts it.
std::optional<int64_t> constant_whole(const Node& node) {
    double sign = 1;
    const Node* inner = &node;
    if (const auto* unary = dynamic_cast<const Unary*>(&node); unary && unary->op() != "!") {
        if (unary->op() == "-") sign = -1;
        inner = &unary->operand();
    }
    const auto* number = dynamic_cast<const Num*>(inner);
    if (!number || !(std::fabs(number->value()) < 1e15)) return std::nullopt;
    return static_cast<int64_t>(sign * std::trunc(number->value()));
}

// substr as the function slices: from start - 1 up to start - 1 + length, a negative position
// counting back from the end, clipped to the text; R's substr() counts only forwards.
std::string substr_text(const std::vector<NodePtr>& args, const std::vector<std::string>& texts) {
    const std::optional<int64_t> start = constant_whole(*args[1]);
    const std::optional<int64_t> length = constant_whole(*args[2]);
    if (!start || !length)
        throw NoRForm(
            "substr() with a start or length worked out from the data has no R form here");
    if (*length < 0) return "\"\"";
    if (*start >= 1) return r_call("substr", texts);
    const int64_t from = *start - 1;
    const int64_t to = from + *length;
    const std::string& text = texts[0];
    const std::string first = "pmax(nchar(" + text + ") - " + std::to_string(-from) + ", 0) + 1";
    const std::string last =
        to >= 0 ? std::to_string(to) : "nchar(" + text + ") - " + std::to_string(-to);
    return "substr(" + text + ", " + first + ", " + last + ")";
}

// Whether a value's text form is the same in R: text, and whole numbers stored as integers
// (a float prints as 2.0 here and as 2 in R).
bool same_text_in_r(const Node& node, const RContext& context) {
    if (holds_text(node, context) == true) return true;
    const auto* var = dynamic_cast<const Var*>(&node);
    if (!var || !context.data || !context.data->has(var->name())) return false;
    switch (context.data->column(var->name()).kind()) {
        case Kind::Int8:
        case Kind::Int16:
        case Kind::Int32:
        case Kind::Int64:
            return true;
        default:
            return false;
    }
}

bool is_literal(const Node& node) {
    return node.is_r_literal();
}

}  // namespace

std::string Func::to_r(const RContext& context) const {
    std::vector<std::string> texts;
    texts.reserve(args_.size());
    for (const auto& arg : args_) texts.push_back(arg->to_r(context));
    const std::string key = function_key(name_);
    check_argument_count(key, args_.size());
    // A missing test is true, as the command language reads it; R's ifelse(NA, ...) is NA.
    if (key == "cond")
        return "ifelse(" + r_truth(*args_[0], context) + ", " + texts[1] + ", " + texts[2] + ")";
    // A missing value or bound gives false, where R's comparisons would give NA.
    if (key == "inrange") {
        std::string text = "(";
        for (size_t i = 0; i < texts.size(); ++i)
            if (!is_literal(*args_[i])) text += "!is.na(" + texts[i] + ") & ";
        return text + texts[0] + " >= " + texts[1] + " & " + texts[0] + " <= " + texts[2] + ")";
    }
    if (key == "substr") return substr_text(args_, texts);
    // string() of a date: its whole number, "nan" where it is missing, as the function writes it.
    if (key == "string")
        if (const auto* var = dynamic_cast<const Var*>(args_[0].get());
            var && date_column_unit(context, var->name()))
            return "ifelse(is.na(" + texts[0] + "), \"nan\", sprintf(\"%.0f\", " + texts[0] + "))";
    if (key == "string" && context.data && !same_text_in_r(*args_[0], context))
        throw NoRForm("string() of a decimal number has no R form here: R writes 2 for 2.0");
    return r_call(name_, texts);
}

bool Func::needs_r_missing_helper() const {
    const std::string key = function_key(name_);
    if (key == "cond" && !args_.empty() && !gives_truth_values(*args_[0])) return true;
    return std::any_of(args_.begin(), args_.end(),
                       [](const NodePtr& arg) { return arg->needs_r_missing_helper(); });
}

}  // namespace quobel::expr
