/*
 * Holds dates as 64-bit nanosecond counts and turns them into R's numbers, days for a Date and
 * seconds for a POSIXct, whenever arithmetic, comparison or variance needs them. Arithmetic goes
 * out through r_numbers and comes back through dates_of, which restores unit and format;
 * comparable converts both sides to plain numbers and leaves the comparing to its caller. Minimum,
 * maximum, mean and median work on the nanoseconds directly. kNaT marks a missing date and NaN a
 * missing number, so each crossing between the two forms has to respect both.
 */
#include "rlang/dates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "io/calendar.h"
#include "rlang/arguments.h"
#include "rlang/logic.h"
#include "rlang/rerror.h"

namespace quobel::rlang {

namespace {

// The reference points into the vector, so the vector must outlive it.
const std::vector<int64_t>& nanos_of(const Vector& dates) {
    return dates.column().datetime_values().values;
}

std::string format_of(const Vector& dates) {
    return date_format(dates.column().datetime_values());
}

Vector dates_of_nanos(std::vector<int64_t> ns, const std::string& format) {
    return Vector(Column::datetimes(std::move(ns), format));
}

// Digits from `at`: between one and `most` of them, as a number; none when there is no digit.
std::optional<int> digits(std::string_view text, size_t& at, size_t most) {
    size_t end = at;
    while (end < text.size() && end - at < most && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == at) return std::nullopt;
    int value = 0;
    for (size_t i = at; i < end; ++i) value = value * 10 + (text[i] - '0');
    at = end;
    return value;
}

bool take(std::string_view text, size_t& at, char c) {
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

// Expects a month from 1 to 12, as it indexes the table with month - 1. The year 2000 is a leap
// year and 1900 is not.
unsigned days_in_month(int64_t year, unsigned month) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// A text as R's as.Date() and as.POSIXct() read it: year, month and day joined by - or /,
// then for a date-time an optional time of day "HH:MM" or "HH:MM:SS" (with a fraction of a
// second) after a blank. A date ignores what follows the day, as as.Date() does.
std::optional<int64_t> nanos_of_text(std::string_view text, DateUnit unit) {
    size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    const std::optional<int> year = digits(text, at, 4);
    if (!year) return std::nullopt;
    // The character after the year must be repeated after the month: "2024/3/5" is read and
    // "2024-3/5" is not. "20240305" fails too, because a digit follows the four taken for the
    // year.
    const char separator = at < text.size() ? text[at] : '\0';
    if (separator != '-' && separator != '/') return std::nullopt;
    ++at;
    const std::optional<int> month = digits(text, at, 2);
    if (!month || !take(text, at, separator)) return std::nullopt;
    const std::optional<int> day = digits(text, at, 2);
    // The range of the month is tested before days_in_month is called, which would otherwise read
    // outside its table.
    if (!day || *month < 1 || *month > 12 || *day < 1 ||
        static_cast<unsigned>(*day) > days_in_month(*year, static_cast<unsigned>(*month)))
        return std::nullopt;
    const int64_t days =
        io::days_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    int64_t nanos_of_day = 0;
    if (unit == DateUnit::Milliseconds && take(text, at, ' ')) {
        const std::optional<int> hours = digits(text, at, 2);
        if (!hours || !take(text, at, ':')) return std::nullopt;
        const std::optional<int> minutes = digits(text, at, 2);
        if (!minutes) return std::nullopt;
        double seconds = 0;
        if (take(text, at, ':')) {
            const std::optional<int> whole = digits(text, at, 2);
            if (!whole) return std::nullopt;
            seconds = *whole;
            if (take(text, at, '.')) {
                // Each further digit weighs a tenth of the one before: "05.25" adds 2 * 0.1 and 5
                // * 0.01 to 5. The rounding to whole nanoseconds below removes the small error
                // this leaves, giving 5250000000.
                double scale = 0.1;
                while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                    seconds += (text[at++] - '0') * scale;
                    scale /= 10;
                }
            }
        }
        if (*hours > 24 || *minutes > 59 || seconds >= 62) return std::nullopt;
        nanos_of_day =
            (*hours * 3600LL + *minutes * 60LL) * io::kNanosPerSecond + std::llround(seconds * 1e9);
    }
    if (unit == DateUnit::Milliseconds) {
        while (at < text.size() && text[at] == ' ') ++at;
        // A date-time must use up the whole text, so "2024-03-05 10:00 UTC" is unreadable, while
        // for a Date everything after the day is ignored.
        if (at != text.size()) return std::nullopt;
    }
    int64_t ns = 0;
    if (!io::nanos_of_moment(days, nanos_of_day, ns)) return std::nullopt;
    return ns;
}

[[noreturn]] void unreadable_text() {
    throw RError("character string is not in a standard unambiguous format");
}

// An unreadable text is an error, not a missing value, so one bad text stops the whole comparison.
double number_of_text(const std::string& text, DateUnit unit) {
    const std::optional<int64_t> ns = nanos_of_text(text, unit);
    if (!ns) unreadable_text();
    return r_date_number(*ns, unit);
}

// One side of a comparison as R's numbers in `unit`.
Value side_in(const Value& side, DateUnit unit) {
    // Both sides of a comparison are brought to the same `unit`, whatever their own: dates are
    // converted, texts are parsed as dates, and numbers are taken to be in that unit already.
    const Value value = side.list() ? Value(list_as_vector(*side.list())) : side;
    if (const Vector* v = value.vector()) {
        if (v->kind() == Kind::Datetime) {
            std::vector<double> out;
            out.reserve(v->size());
            for (int64_t ns : nanos_of(*v)) out.push_back(r_date_number(ns, unit));
            return Vector(Column(std::move(out)));
        }
        if (v->kind() != Kind::Object) return value;
        // Starts as NaN throughout, so a missing cell can simply be skipped. Object cells can
        // differ in type, hence the test on each one.
        std::vector<double> out(v->size(), kNaN);
        for (size_t i = 0; i < v->size(); ++i) {
            if (v->is_missing(i)) continue;
            const Scalar e = v->element(i);
            if (const auto* text = std::get_if<std::string>(&e))
                out[i] = number_of_text(*text, unit);
            else if (const auto* d = std::get_if<double>(&e))
                out[i] = *d;
            else if (const auto* integer = std::get_if<int64_t>(&e))
                out[i] = static_cast<double>(*integer);
        }
        return Vector(Column(std::move(out)));
    }
    if (const Scalar* s = value.scalar())
        if (const auto* text = std::get_if<std::string>(s)) return number_of_text(*text, unit);
    return value;
}

// The numbers added to or taken from a date: a number, a vector of numbers or NA.
std::vector<double> offsets(const Value& value) {
    const Value converted = value.list() ? Value(list_as_vector(*value.list())) : value;
    if (const Scalar* s = converted.scalar()) {
        if (std::holds_alternative<std::string>(*s))
            throw RError("non-numeric argument to binary operator");
        if (std::holds_alternative<Missing>(*s)) return {kNaN};
    }
    const Vector vector = as_vector(converted);
    if (!vector.column().is_numeric()) throw RError("non-numeric argument to binary operator");
    return doubles_of(vector);
}

// Sample variance, dividing by n - 1, so fewer than two values give NaN. For 1 and 3 the mean is
// 2, the squares sum to 2 and the result is 2 / 1 = 2.
double variance(const std::vector<double>& x) {
    if (x.size() < 2) return kNaN;
    long double sum = 0;
    for (double v : x) sum += v;
    const long double mean = sum / static_cast<long double>(x.size());
    long double squares = 0;
    for (double v : x) squares += (v - mean) * (v - mean);
    return static_cast<double>(squares / static_cast<long double>(x.size() - 1));
}

}  // namespace

bool is_dates(const Value& value) {
    const Vector* vector = value.vector();
    return vector && vector->kind() == Kind::Datetime;
}

DateUnit unit_of(const Vector& dates) {
    return date_unit(dates.column().datetime_values());
}

std::string class_of(const Vector& dates) {
    return unit_of(dates) == DateUnit::Days ? "Date" : "POSIXct";
}

std::vector<double> r_numbers(const Vector& dates) {
    const DateUnit unit = unit_of(dates);
    std::vector<double> out;
    out.reserve(dates.size());
    for (int64_t ns : nanos_of(dates)) out.push_back(r_date_number(ns, unit));
    return out;
}

// The inverse of r_numbers: `numbers` must be in `unit`. NaN stays at the initial kNaT, and a
// number with no nanosecond value raises an error instead of wrapping round.
Vector dates_of(const std::vector<double>& numbers, DateUnit unit, const std::string& format) {
    std::vector<int64_t> ns(numbers.size(), kNaT);
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (std::isnan(numbers[i])) continue;
        const std::optional<int64_t> value = r_date_nanos(numbers[i], unit);
        if (!value) throw RError("a date outside the years 1677 to 2262 cannot be held here");
        ns[i] = *value;
    }
    return dates_of_nanos(std::move(ns), format);
}

Vector date_texts(const Vector& dates) {
    const std::vector<int64_t>& values = nanos_of(dates);
    // Whether times are shown is settled for the whole vector, so all its texts have the same
    // form: one value with a time of day makes the midnights show 00:00:00. Fractions below one
    // second do not count.
    bool with_time = false;
    if (unit_of(dates) == DateUnit::Milliseconds) {
        for (int64_t ns : values) {
            if (ns == kNaT) continue;
            int64_t days = 0, nanos = 0;
            io::split_nanos(ns, days, nanos);
            with_time = with_time || nanos / io::kNanosPerSecond != 0;
        }
    }
    ObjectData cells;
    cells.reserve(values.size());
    for (int64_t ns : values) {
        if (ns == kNaT) {
            cells.push_missing();
            continue;
        }
        int64_t days = 0, nanos = 0, year = 0;
        unsigned month = 0, day = 0;
        io::split_nanos(ns, days, nanos);
        io::civil_from_days(days, year, month, day);
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u", static_cast<long long>(year),
                      month, day);
        std::string text = buffer;
        if (with_time) {
            // Split into hours, minutes and seconds: 3725 gives 3725 / 3600 = 1, 62 % 60 = 2 and
            // 3725 % 60 = 5, written " 01:02:05". The buffer can be reused because the date has
            // already been copied into text.
            const int64_t seconds = nanos / io::kNanosPerSecond;
            std::snprintf(buffer, sizeof buffer, " %02lld:%02lld:%02lld",
                          static_cast<long long>(seconds / 3600),
                          static_cast<long long>(seconds / 60 % 60),
                          static_cast<long long>(seconds % 60));
            text += buffer;
        }
        cells.push_text(std::move(text));
    }
    return Vector(Column(std::move(cells)));
}

// At least one side must be dates, since the right one is dereferenced when the left is not. A
// single element on either side serves every position of the other.
Value date_arithmetic(std::string_view op, const Value& left, const Value& right) {
    const bool left_dates = is_dates(left), right_dates = is_dates(right);
    const Vector& some = left_dates ? *left.vector() : *right.vector();
    const std::string quoted = "\"" + class_of(some) + "\"";
    if (op != "+" && op != "-")
        throw RError(std::string(op) + " not defined for " + quoted + " objects");
    if (left_dates && right_dates) {
        if (op == "+") throw RError("binary + is not defined for " + quoted + " objects");
        const Vector& a = *left.vector();
        const Vector& b = *right.vector();
        // Only two Dates have a difference with a fixed unit here, and it comes out as plain
        // numbers: 2024-03-01 minus 2024-02-28 is 2.
        if (unit_of(a) != DateUnit::Days || unit_of(b) != DateUnit::Days)
            throw RError(
                "the difference of two date-times is in a unit R chooses for it; write "
                "as.numeric(a) - as.numeric(b) for seconds");
        // R's difference of two dates, as its number of days.
        const std::vector<double> x = r_numbers(a), y = r_numbers(b);
        const size_t n = paired_length(x.size(), y.size());
        std::vector<double> out(n);
        for (size_t i = 0; i < n; ++i) out[i] = x[x.size() == 1 ? 0 : i] - y[y.size() == 1 ? 0 : i];
        return Vector(Column(std::move(out)));
    }
    // From here on exactly one side holds dates, and under "-" it is the left one. That is why a -
    // b below, with a from the dates and b from the offsets, has the right sign.
    if (right_dates && op == "-") throw RError("can only subtract from " + quoted + " objects");
    const Vector& dates = left_dates ? *left.vector() : *right.vector();
    const std::vector<double> x = r_numbers(dates);
    const std::vector<double> y = offsets(left_dates ? right : left);
    const size_t n = paired_length(x.size(), y.size());
    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i) {
        const double a = x[x.size() == 1 ? 0 : i], b = y[y.size() == 1 ? 0 : i];
        out[i] = op == "+" ? a + b : a - b;
    }
    // Offsets count in the unit of the dates, so adding 1 moves a Date by a day and a POSIXct by a
    // second.
    return dates_of(out, unit_of(dates), format_of(dates));
}

// At least one side must be dates. The left one decides the unit when both are, and the right one
// is then converted to it. In d > "2024-01-31" the text becomes the same kind of number as d.
std::pair<Value, Value> comparable(const Value& left, const Value& right) {
    const Vector& dates = is_dates(left) ? *left.vector() : *right.vector();
    const DateUnit unit = unit_of(dates);
    return {side_in(left, unit), side_in(right, unit)};
}

Value date_statistic(const std::string& how, const Vector& dates, bool drop) {
    if (how == "sum") {
        const std::string quoted = unit_of(dates) == DateUnit::Days ? "\"Date\"" : "\"POSIXt\"";
        throw RError("sum not defined for " + quoted + " objects");
    }
    std::vector<int64_t> present;
    bool any_missing = false;
    for (int64_t ns : nanos_of(dates)) {
        if (ns == kNaT)
            any_missing = true;
        else
            present.push_back(ns);
    }
    // Handled before the other statistics because the result is a number, in days or seconds
    // (squared for "var"), so a missing result is NaN here and not a missing date.
    if (how == "var" || how == "std") {
        if (any_missing && !drop) return kNaN;
        std::vector<double> numbers;
        for (int64_t ns : present) numbers.push_back(r_date_number(ns, unit_of(dates)));
        const double v = variance(numbers);
        return how == "var" ? v : std::sqrt(v);
    }
    const std::string format = format_of(dates);
    const auto one = [&](int64_t ns) { return Value(dates_of_nanos({ns}, format)); };
    // No values left, or a missing one that is not to be dropped, gives a missing date. This also
    // guards the code below, which needs at least one value.
    if ((any_missing && !drop) || present.empty()) return one(kNaT);
    if (how == "min") return one(*std::min_element(present.begin(), present.end()));
    if (how == "max") return one(*std::max_element(present.begin(), present.end()));
    if (how == "mean") {
        // Summed in long double because present-day dates are near 1.7e18 nanoseconds, and six of
        // them would already overflow a 64-bit integer.
        long double sum = 0;
        for (int64_t ns : present) sum += static_cast<long double>(ns);
        return one(static_cast<int64_t>(std::llround(sum / present.size())));
    }
    // The median: the middle value, or the mean of the two middle values.
    std::sort(present.begin(), present.end());
    // Any `how` not matched above ends up here as the median. With four values half is 2, so the
    // elements at 1 and 2 are averaged; with five, the element at 2 is taken.
    const size_t half = present.size() / 2;
    if (present.size() % 2 == 1) return one(present[half]);
    const long double middle =
        (static_cast<long double>(present[half - 1]) + static_cast<long double>(present[half])) / 2;
    return one(static_cast<int64_t>(std::llround(middle)));
}

// Throws on every call, so nothing placed after a call to it will run.
void not_for_dates(std::string_view function, const Vector& dates) {
    throw RError(std::string(function) + " not defined for \"" + class_of(dates) + "\" objects");
}

}  // namespace quobel::rlang
