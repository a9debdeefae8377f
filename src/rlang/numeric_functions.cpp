/*
 * Carries out R's round(), the one-argument maths functions, log() with a base, and as.numeric()
 * on R-mode values. Each first turns a list into a vector and has numbers() read a vector of
 * texts; round() and the maths functions hand dates to not_for_dates before that. Work then
 * splits: integer and logical vectors without NA stay whole numbers where the function allows it,
 * and the rest is computed as doubles, with a missing element held as NaN. A single value given to
 * round() or a maths function comes back as a single value, not as a one-element vector.
 */
#include "rlang/numeric_functions.h"

#include <cmath>
#include <limits>

#include "rlang/arguments.h"
#include "rlang/dates.h"
#include "rlang/logic.h"
#include "rlang/r_numbers.h"
#include "rlang/rerror.h"
#include "text/number_parse.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::rlang {

namespace {

// The number of decimals, made whole by cutting off any fraction.
int64_t whole_number(const Value& value) {
    const Scalar* s = value.scalar();
    const auto refused = [] { return RError("round(): the number of decimals must be a number"); };
    if (!s) throw refused();
    if (const auto* b = std::get_if<bool>(s)) return *b ? 1 : 0;
    if (const auto* i = std::get_if<int64_t>(s)) return *i;
    if (const auto* d = std::get_if<double>(s)) {
        // NaN and the infinities have no whole part to cut to, so they are refused like a missing
        // value.
        if (!std::isfinite(*d)) throw refused();
        const double cut = std::trunc(*d);
        // Casting a double outside the int64_t range is undefined, so huge counts are clamped
        // before the cast. 2.7 becomes 2 and -2.7 becomes -2.
        if (cut > 1e18) return std::numeric_limits<int64_t>::max();
        if (cut < -1e18) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(cut);
    }
    if (const auto* text = std::get_if<std::string>(s)) {
        const auto parsed = text::parse_pandas_numeric(text::py_strip(*text));
        // A text counts only when the parser reports an integer; otherwise control falls through
        // to the refusal below, as it does for the missing marker.
        if (parsed && parsed->integer) return *parsed->integer;
    }
    throw refused();
}

RError not_numeric(const std::string& name) {
    return RError("non-numeric argument to mathematical function " + name + "()");
}

double apply_maths(const std::string& name, double x) {
    if (name == "log") return std::log(x);
    if (name == "log10") return std::log10(x);
    if (name == "exp") return std::exp(x);
    if (name == "sqrt") return std::sqrt(x);
    if (name == "abs") return std::fabs(x);
    if (name == "floor") return std::floor(x);
    // Any name without a branch above ends up here, so a new function needs its own branch before
    // this line.
    return std::ceil(x);
}

// The logarithm to a base, as R takes it (bases 2 and 10 exactly).
double log_base(double x, double base) {
    // The quotient of two rounded logarithms can miss a whole result: log(1000) / log(10) gives
    // 2.9999999999999996, where log10 gives 3.
    if (base == 10) return std::log10(x);
    if (base == 2) return std::log2(x);
    return std::log(x) / std::log(base);
}

bool is_integer_vector(const Vector& v) {
    // A nullable vector is turned away even when its kind is an integer, because int64_t has no
    // value to spare for NA; it takes the double path instead.
    return !v.is_nullable() && (is_integer_kind(v.kind()) || v.kind() == Kind::Bool);
}

std::vector<int64_t> int64s_of(const Vector& v) {
    const std::vector<double> d = v.column().to_doubles();
    // Int64 values are read directly, since a double holds whole numbers exactly only up to 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    if (v.kind() == Kind::Int64) return v.column().values<int64_t>();
    return std::vector<int64_t>(d.begin(), d.end());
}

}  // namespace

// Scales the wanted place to the units, rounds there and scales back. nearbyint sends ties to the
// even neighbour under the default rounding mode: 0.125 to 2 digits goes 12.5, 12, 0.12, and 1250
// to -2 digits goes 12.5, 12, 1200.
double round_half_even(double value, int64_t digits) {
    if (!std::isfinite(value)) return value;
    if (digits >= 0) {
        const double scale = digits > 400 ? HUGE_VAL : std::pow(10.0, static_cast<double>(digits));
        const double scaled = value * scale;
        // Also catches zero times an infinite scale, which is NaN.
        if (!std::isfinite(scaled)) return value;  // every decimal the number has is kept
        return std::nearbyint(scaled) / scale;
    }
    // The range test comes before the negation, so the smallest int64_t is never negated, which
    // would overflow.
    const double scale = digits < -400 ? HUGE_VAL : std::pow(10.0, static_cast<double>(-digits));
    if (!std::isfinite(scale)) return 0.0;  // nothing is left at that place
    const double rounded = std::nearbyint(value / scale) * scale;
    // Rounding up can pass the largest double: 1.7e308 to -308 digits would become 2e308, so the
    // value is returned as it was.
    return std::isfinite(rounded) ? rounded : value;
}

Value round_values(const std::vector<Value>& args, const NamedValues& named, size_t) {
    int64_t digits = 0;
    if (args.size() >= 2) {
        // A second positional argument wins over a named digits, and a bad count throws before the
        // first argument is looked at.
        digits = whole_number(args[1]);
    } else if (const Value* given = named_argument(named, "digits")) {
        digits = whole_number(*given);
    }
    const Value& argument = positional(args, 0);
    if (is_dates(argument)) not_for_dates("round", *argument.vector());
    const Value converted =
        numbers(argument.list() ? Value(list_as_vector(*argument.list())) : argument);
    if (const Scalar* s = converted.scalar()) {
        if (std::holds_alternative<Missing>(*s)) return Missing{};
        if (const auto* d = std::get_if<double>(s)) return round_half_even(*d, digits);
        // numbers() converts vectors only, so a single text is still a text here and is refused,
        // while a vector of texts has been read as numbers.
        if (std::holds_alternative<std::string>(*s)) throw not_numeric("round");
        // Only bool and int64_t are left by now, so the second std::get cannot fail; TRUE rounds
        // to the integer 1.
        const int64_t whole =
            std::holds_alternative<bool>(*s) ? std::get<bool>(*s) : std::get<int64_t>(*s);
        if (digits >= 0) return whole;
        return static_cast<int64_t>(round_half_even(static_cast<double>(whole), digits));
    }
    const Vector vector = as_vector(converted);
    if (!vector.column().is_numeric()) throw not_numeric("round");
    if (is_integer_vector(vector)) {
        std::vector<int64_t> values = int64s_of(vector);
        if (digits < 0) {
            for (int64_t& v : values) {
                v = static_cast<int64_t>(round_half_even(static_cast<double>(v), digits));
            }
        }
        return Vector(Column(std::move(values)));
    }
    std::vector<double> values = doubles_of(vector);
    for (double& v : values) v = round_half_even(v, digits);
    return Vector(Column(std::move(values)));
}

FunctionEntry maths_entry(std::string name) {
    // The name is captured by value, because the returned function outlives this call.
    return [name](const std::vector<Value>& args, const NamedValues& named, size_t) -> Value {
        const Value& argument = positional(args, 0);
        if (is_dates(argument)) not_for_dates(name, *argument.vector());
        const Value* base = args.size() >= 2 ? &args[1] : named_argument(named, "base");
        // Only log takes a base; for the other names a second argument is ignored.
        if (name != "log") base = nullptr;
        const Value converted =
            numbers(argument.list() ? Value(list_as_vector(*argument.list())) : argument);
        // Points into converted and serves later as the mark that the result must be a single
        // value again.
        const Scalar* single = converted.scalar();
        if (single && std::holds_alternative<std::string>(*single)) throw not_numeric(name);
        const Vector vector = as_vector(converted);
        if (!vector.column().is_numeric()) throw not_numeric(name);
        if (name == "abs" && is_integer_vector(vector)) {
            std::vector<int64_t> values = int64s_of(vector);
            bool fits = true;
            // The smallest int64_t has no positive counterpart, so one such element sends the
            // whole vector down the double path.
            for (int64_t v : values) fits = fits && v != std::numeric_limits<int64_t>::min();
            if (fits) {
                for (int64_t& v : values) v = v < 0 ? -v : v;
                if (single) return values[0];
                return Vector(Column(std::move(values)));
            }
        }
        std::vector<double> values = doubles_of(vector);
        if (base) {
            const Value base_numbers =
                numbers(base->list() ? Value(list_as_vector(*base->list())) : *base);
            const Scalar* base_single = base_numbers.scalar();
            if (base_single && std::holds_alternative<std::string>(*base_single))
                throw not_numeric(name);
            const std::vector<double> bases = doubles_of(as_vector(base_numbers));
            const size_t n = paired_length(values.size(), bases.size());
            std::vector<double> out(n);
            for (size_t i = 0; i < n; ++i) {
                // A side of length one lends its only element to every row: log(c(8, 100), c(2,
                // 10)) gives 3 and 2. The base declared in the loop hides the outer pointer of
                // that name.
                const double x = values[values.size() == 1 ? 0 : i];
                const double base = bases[bases.size() == 1 ? 0 : i];
                out[i] =
                    std::isnan(x) || std::isnan(base) ? kNaN : made_from_numbers(log_base(x, base));
            }
            // A vector on either side makes the result a vector.
            if (single && base_single) return out[0];
            return Vector(Column(std::move(out)));
        }
        // sqrt(-1) and log(-1) are R's NaN, not NA.
        for (double& v : values) v = std::isnan(v) ? v : made_from_numbers(apply_maths(name, v));
        if (single) return values[0];
        return Vector(Column(std::move(values)));
    };
}

// R's as.numeric(): double numbers whatever it is given (TRUE and FALSE as 1 and 0, texts read
// as numbers, unreadable ones NA), with no attributes, so no labels.
Value as_numeric(const std::vector<Value>& args, const NamedValues&, size_t) {
    const Value& argument = positional(args, 0);
    if (argument.vector() || argument.list()) {
        const Value converted =
            numbers(argument.list() ? Value(list_as_vector(*argument.list())) : argument);
        const Vector& vector = *converted.vector();
        if (!vector.column().is_numeric()) throw not_numeric("as.numeric");
        return Vector(Column(doubles_of(vector)));
    }
    if (const Scalar* s = argument.scalar()) {
        if (const auto* text = std::get_if<std::string>(s)) {
            // numbers() would leave a single text unchanged, so it is parsed here.
            const auto parsed = text::parse_pandas_numeric(*text);
            return parsed ? parsed->value : kNaN;
        }
        if (const auto* b = std::get_if<bool>(s)) return *b ? 1.0 : 0.0;
        if (const auto* i = std::get_if<int64_t>(s)) return static_cast<double>(*i);
        if (const auto* d = std::get_if<double>(s)) return *d;
    }
    // The missing marker arrives here too and becomes NaN, so the result is still a double.
    return kNaN;
}

}  // namespace quobel::rlang
