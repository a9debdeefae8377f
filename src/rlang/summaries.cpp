#include "rlang/summaries.h"

#include <algorithm>
#include <cmath>

#include "frame/factorize.h"
#include "rlang/arguments.h"
#include "rlang/dates.h"
#include "rlang/functions.h"
#include "rlang/logic.h"
#include "rlang/r_numbers.h"
#include "rlang/rerror.h"

namespace quobel::rlang {

namespace {

// The mean as R takes it: the sum in extended precision, then one correction pass.
double mean_of(const std::vector<double>& x) {
    long double sum = 0;
    for (double v : x) sum += v;
    const long double n = static_cast<long double>(x.size());
    long double mean = sum / n;
    if (std::isfinite(static_cast<double>(mean))) {
        long double correction = 0;
        for (double v : x) correction += v - mean;
        mean += correction / n;
    }
    return static_cast<double>(mean);
}

double variance_of(const std::vector<double>& x) {
    if (x.size() < 2) return kNaN;
    const long double mean = mean_of(x);
    long double squares = 0;
    for (double v : x) squares += (v - mean) * (v - mean);
    return static_cast<double>(squares / static_cast<long double>(x.size() - 1));
}

double median_of(std::vector<double> x) {
    if (x.empty()) return kNaN;
    const size_t half = x.size() / 2;
    std::nth_element(x.begin(), x.begin() + half, x.end());
    const double upper = x[half];
    if (x.size() % 2 == 1) return upper;
    const double lower = *std::max_element(x.begin(), x.begin() + half);
    return static_cast<double>((static_cast<long double>(lower) + upper) / 2);
}

double statistic(const std::string& how, std::vector<double> x) {
    if (how == "sum") {
        long double sum = 0;
        for (double v : x) sum += v;
        return static_cast<double>(sum);
    }
    // The mean of nothing is R's NaN (0/0), not NA.
    if (how == "mean") return x.empty() ? r_nan() : mean_of(x);
    if (how == "var") return variance_of(x);
    if (how == "std") return std::sqrt(variance_of(x));
    if (how == "median") return median_of(std::move(x));
    if (x.empty()) return kNaN;
    if (how == "min") return *std::min_element(x.begin(), x.end());
    return *std::max_element(x.begin(), x.end());
}

// The R name of a statistic, for messages.
std::string r_name(const std::string& how) {
    return how == "std" ? "sd" : how;
}

// True when the argument holds text: a text, or a vector with a text in it.
bool holds_text(const Value& argument) {
    if (const Scalar* s = argument.scalar()) return std::holds_alternative<std::string>(*s);
    const Vector vector = as_vector(argument);
    if (vector.kind() != Kind::Object) return false;
    const ObjectData& cells = vector.column().objects();
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells.tag(i) == CellTag::Text) return true;
    return false;
}

// min() and max() of texts: the first and last text in code-point order; NA when a text is
// missing and na.rm is not TRUE, or when nothing is left.
Value text_extreme(const std::string& how, const Value& argument, bool drop) {
    const Vector vector = as_vector(argument);
    const std::string* best = nullptr;
    std::vector<std::string> texts;
    texts.reserve(vector.size());
    for (size_t i = 0; i < vector.size(); ++i) {
        if (vector.is_missing(i)) {
            if (!drop) return Missing{};
            continue;
        }
        texts.push_back(text_form(Value(vector.element(i))));
    }
    for (const std::string& text : texts)
        if (!best || (how == "min" ? text < *best : text > *best)) best = &text;
    if (!best) return Missing{};
    return *best;
}

// The argument of a statistic as numbers. A text is refused: R gives NA with a warning, or
// fails, and the number R mode would give instead is not R's.
std::vector<double> statistic_input(const std::string& how, const Value& argument) {
    const Value converted =
        numbers(argument.list() ? Value(list_as_vector(*argument.list())) : argument);
    const Vector vector = as_vector(converted);
    if (!vector.column().is_numeric()) throw RError(r_name(how) + "() needs numbers");
    return doubles_of(vector);
}

}  // namespace

FunctionEntry summary_entry(std::string how) {
    return [how](const std::vector<Value>& args, const NamedValues& named, size_t) -> Value {
        if (args.empty()) throw RError(r_name(how) + "() needs a vector");
        if (is_dates(args[0]))
            return date_statistic(how, *args[0].vector(), is_exactly(named, "na.rm", true));
        if (holds_text(args[0])) {
            if (how == "min" || how == "max")
                return text_extreme(how, args[0], is_exactly(named, "na.rm", true));
            throw RError(r_name(how) + "() needs numbers, not text");
        }
        std::vector<double> x = statistic_input(how, args[0]);
        const bool drop = is_exactly(named, "na.rm", true);
        const auto missing = [](double v) { return std::isnan(v); };
        if (drop) {
            x.erase(std::remove_if(x.begin(), x.end(), missing), x.end());
        } else if (std::any_of(x.begin(), x.end(), missing)) {
            return kNaN;
        }
        return statistic(how, std::move(x));
    };
}

Value row_count(const std::vector<Value>& args, const NamedValues&, size_t rows) {
    if (!args.empty()) throw RError("n() takes no arguments");
    return static_cast<double>(rows);
}

Value distinct_count(const std::vector<Value>& args, const NamedValues& named, size_t) {
    const Value& argument = positional(args, 0);
    if (!argument.vector() && !argument.list()) return 1.0;
    const Vector vector = as_vector(argument);
    const size_t n = vector.size();
    if (n == 0) return 0.0;
    Column keys = vector.column();
    bool any_missing = false;
    if (const auto* na = vector.na()) {
        // The NA of a nullable vector becomes a missing key of its own.
        std::vector<double> values = doubles_of(vector);
        any_missing = std::any_of(na->begin(), na->end(), [](uint8_t m) { return m != 0; });
        keys = Column(std::move(values));
    } else {
        const std::vector<uint8_t> mask = keys.missing_mask();
        any_missing = std::any_of(mask.begin(), mask.end(), [](uint8_t m) { return m != 0; });
    }
    int64_t count = factorize(keys, GroupOrder::FirstAppearance).count;
    if (any_missing && is_exactly(named, "na.rm", true)) --count;
    return static_cast<double>(count);
}

}  // namespace quobel::rlang
