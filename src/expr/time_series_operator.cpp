#include "expr/time_series_operator.h"

#include <algorithm>
#include <cctype>

#include "core/errors.h"
#include "expr/date_text.h"
#include "expr/function_text.h"
#include "expr/time_series_settings.h"
#include "expr/time_shift.h"
#include "text/pystring.h"
#include "text/utf8.h"

namespace quobel::expr {

namespace {
// Orders beyond this reach no row of any dataset; they are held at this value.
constexpr int64_t kLargestOrder = int64_t{1} << 53;
// The highest order of difference whose pandas text is written out nested (5 kB).
constexpr int64_t kLongestNestedDifference = 8;
}  // namespace

TimeSeriesOperator::TimeSeriesOperator(const std::string& prefix, std::string name)
    : letter_(static_cast<char>(std::toupper(static_cast<unsigned char>(prefix.at(0))))),
      order_(1),
      name_(std::move(name)) {
    if (prefix.size() == 1) return;
    int64_t order = 0;
    text::for_each_code_point(std::string_view(prefix).substr(1), [&](char32_t c, size_t, size_t) {
        int digit = std::max(text::py_decimal_value(c), 0);
        order = order > kLargestOrder / 10 ? kLargestOrder : order * 10 + digit;
    });
    if (order == 0)
        throw ExprError(prefix + "." + name_ + ": the operator needs a positive number");
    order_ = order;
}

std::string TimeSeriesOperator::written_form() const {
    std::string text(1, letter_);
    if (order_ > 1) text += std::to_string(order_);
    return text + "." + name_;
}

Value TimeSeriesOperator::evaluate(const Environment& env) const {
    // The settings come first: without them even an unknown name reports the missing tsset.
    const std::optional<timeseries::TimeSeriesSettings> settings =
        timeseries::settings_of(env.df());
    if (!settings)
        throw ExprError("time variable not set; use tsset first (needed for " + written_form() +
                        ")");
    const Value named = env.series(name_);
    if (named.is_scalar()) throw ExprError(name_ + " cannot take a time-series operator");
    return Value(
        apply_time_operator(env.time_index(*settings), *settings, named.column(), letter_, order_));
}

namespace {

// The operator as rows, not periods, for a text without the dataset's settings: L2.x is
// df["x"].shift(2). Only a lone expression's text is written so; the commands give the settings.
std::string shifted_rows(char letter, int64_t order, const std::string& column) {
    const std::string k = std::to_string(order);
    switch (letter) {
        case 'L':
            return column + ".shift(" + k + ")";
        case 'F':
            return column + ".shift(-" + k + ")";
        case 'S':
            return "(" + column + " - " + column + ".shift(" + k + "))";
        default:
            break;
    }
    if (order > kLongestNestedDifference)
        return "functools.reduce(lambda t, _: t - t.shift(1), range(" + k + "), " + column + ")";
    std::string text = column;
    for (int64_t round = 0; round < order; ++round) text = "(" + text + " - " + text + ".shift(1))";
    return text;
}

}  // namespace

std::string TimeSeriesOperator::to_python(const RContext& context) const {
    std::string column = "df[\"" + name_ + "\"]";
    if (const std::optional<DateUnit> unit = date_column_unit(context, name_))
        column = python_date_number(column, *unit);
    const std::optional<timeseries::TimeSeriesSettings> settings =
        context.data ? timeseries::settings_of(*context.data) : std::nullopt;
    if (!settings) return shifted_rows(letter_, order_, column);
    // The value at another period is found by its time within its panel unit (at_period, which
    // the pandas block defines), as the operator finds it: .shift() would count rows.
    std::string time = "df[\"" + settings->time + "\"]";
    if (const std::optional<DateUnit> unit = date_column_unit(context, settings->time))
        time = python_date_number(time, *unit);
    const std::string panel = settings->panel ? ", df[\"" + *settings->panel + "\"]" : "";
    const auto at = [&](const std::string& x, int64_t periods) {
        return "at_period(" + x + ", " + time + ", " + std::to_string(periods) + panel + ")";
    };
    const int64_t step = settings->delta;
    switch (letter_) {
        case 'L':
            return at(column, -order_ * step);
        case 'F':
            return at(column, order_ * step);
        case 'S':
            return "(" + column + " - " + at(column, -order_ * step) + ")";
        default:
            break;
    }
    // Each round differences the one before, as the operator does; beyond a few rounds the
    // doubling text is written as a fold.
    if (order_ > kLongestNestedDifference)
        return "functools.reduce(lambda v, _: v - " + at("v", -step) + ", range(" +
               std::to_string(order_) + "), " + column + ")";
    std::string text = column;
    for (int64_t round = 0; round < order_; ++round)
        text = "(" + text + " - " + at(text, -step) + ")";
    return text;
}

std::string r_at_period(const std::string& name, const std::string& time, int64_t periods) {
    if (periods == 0) return name;
    const std::string shift =
        periods < 0 ? " - " + std::to_string(-periods) : " + " + std::to_string(periods);
    return name + "[match(" + time + shift + ", " + time + ")]";
}

std::string TimeSeriesOperator::to_r(const RContext& context) const {
    // The value at another period is found by its time, as the operator finds it: R's lag()
    // and lead() would count rows. Panels would need the rows grouped, which an expression
    // cannot do.
    const std::optional<timeseries::TimeSeriesSettings> settings =
        context.data ? timeseries::settings_of(*context.data) : std::nullopt;
    if (!settings)
        throw NoRForm(written_form() + " counts time, and R's lag() counts rows: no R form here");
    if (settings->panel) throw NoRForm(written_form() + " within panels has no R form here");
    if (letter_ == 'D' && order_ > kLongestNestedDifference)
        throw NoRForm(written_form() + " reaches too many periods back for an R form here");
    std::string x = r_symbol(name_);
    if (const std::optional<DateUnit> unit = date_column_unit(context, name_))
        x = r_date_number(x, *unit);
    std::string t = r_symbol(settings->time);
    if (const std::optional<DateUnit> unit = date_column_unit(context, settings->time))
        t = r_date_number(t, *unit);
    const int64_t step = settings->delta;
    switch (letter_) {
        case 'L':
            return r_at_period(x, t, -order_ * step);
        case 'F':
            return r_at_period(x, t, order_ * step);
        case 'S':
            return "(" + x + " - " + r_at_period(x, t, -order_ * step) + ")";
        default:
            break;
    }
    // D of order k: the sum over j of (-1)^j C(k, j) times the value j periods back.
    std::string text = "(" + x;
    int64_t binomial = 1;
    for (int64_t j = 1; j <= order_; ++j) {
        binomial = binomial * (order_ - j + 1) / j;
        text += (j % 2 ? " - " : " + ") + (binomial == 1 ? "" : std::to_string(binomial) + " * ") +
                r_at_period(x, t, -j * step);
    }
    return text + ")";
}

}  // namespace quobel::expr
