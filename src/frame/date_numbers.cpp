#include "frame/date_numbers.h"

#include <cmath>

namespace quobel {

namespace {

constexpr int64_t kNanosPerMilli = 1'000'000;
constexpr int64_t kNanosPerDay = 86'400'000 * kNanosPerMilli;
constexpr int64_t kDaysFrom1960To1970 = 3653;

std::optional<DateUnit> unit_of_format(const std::string& format) {
    size_t at = 0;
    if (at < format.size() && format[at] == '%')
        ++at;
    else
        return std::nullopt;
    if (at < format.size() && format[at] == '-') ++at;
    const std::string_view rest = std::string_view(format).substr(at);
    if (rest.starts_with("tc") || rest.starts_with("tC")) return DateUnit::Milliseconds;
    if (rest.starts_with("td") || rest.starts_with("d")) return DateUnit::Days;
    return std::nullopt;
}

// Floor division, so that times before 1970 fall in the day they belong to.
int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = floor_div(year, 400);
    const int64_t of_era = year - era * 400;
    const int64_t of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t of_cycle = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
    return era * 146097 + of_cycle - 719468;
}

bool leap_year(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Reads `count` digits at most (at least `least`) from `at` on into `value`.
bool read_digits(std::string_view text, size_t& at, size_t least, size_t count, int64_t& value) {
    size_t taken = 0;
    value = 0;
    while (taken < count && at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++taken;
    }
    return taken >= least;
}

bool read_char(std::string_view text, size_t& at, char wanted) {
    if (at >= text.size() || text[at] != wanted) return false;
    ++at;
    return true;
}

}  // namespace

std::optional<double> iso_date_number(std::string_view text, DateUnit unit) {
    size_t at = 0;
    int64_t year = 0;
    int64_t month = 0;
    int64_t day = 0;
    if (!read_digits(text, at, 4, 4, year) || !read_char(text, at, '-') ||
        !read_digits(text, at, 1, 2, month) || !read_char(text, at, '-') ||
        !read_digits(text, at, 1, 2, day))
        return std::nullopt;
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return std::nullopt;
    if (day > kMonthDays[month - 1] + (month == 2 && leap_year(year) ? 1 : 0)) return std::nullopt;
    const int64_t days = days_from_civil(year, month, day) + kDaysFrom1960To1970;
    if (at == text.size()) {
        return unit == DateUnit::Days ? static_cast<double>(days)
                                      : static_cast<double>(days) * 86'400'000.0;
    }
    if (unit == DateUnit::Days || (text[at] != ' ' && text[at] != 'T')) return std::nullopt;
    ++at;
    int64_t hour = 0;
    int64_t minute = 0;
    int64_t second = 0;
    if (!read_digits(text, at, 2, 2, hour) || !read_char(text, at, ':') ||
        !read_digits(text, at, 2, 2, minute))
        return std::nullopt;
    double fraction = 0;
    if (read_char(text, at, ':')) {
        if (!read_digits(text, at, 2, 2, second)) return std::nullopt;
        if (read_char(text, at, '.')) {
            const size_t from = at;
            int64_t digits = 0;
            if (!read_digits(text, at, 1, 9, digits)) return std::nullopt;
            fraction = static_cast<double>(digits) / std::pow(10.0, static_cast<double>(at - from));
        }
    }
    if (at != text.size() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const int64_t whole_ms = days * 86'400'000 + ((hour * 60 + minute) * 60 + second) * 1000;
    return static_cast<double>(whole_ms) + fraction * 1000.0;
}

DateUnit date_unit(const Datetimes& dates) {
    if (const auto unit = unit_of_format(dates.format)) return *unit;
    for (int64_t ns : dates.values)
        if (ns != kNaT && ns % kNanosPerDay != 0) return DateUnit::Milliseconds;
    return DateUnit::Days;
}

std::string date_format(const Datetimes& dates) {
    if (!dates.format.empty()) return dates.format;
    return date_unit(dates) == DateUnit::Days ? "%td" : "%tc";
}

double date_number(int64_t ns, DateUnit unit) {
    if (ns == kNaT) return kNaN;
    const int64_t per_unit = unit == DateUnit::Days ? kNanosPerDay : kNanosPerMilli;
    const int64_t shift =
        unit == DateUnit::Days ? kDaysFrom1960To1970 : kDaysFrom1960To1970 * 86'400'000;
    const int64_t whole = floor_div(ns, per_unit);
    const int64_t rest = ns - whole * per_unit;
    return static_cast<double>(whole + shift) +
           static_cast<double>(rest) / static_cast<double>(per_unit);
}

std::optional<int64_t> date_nanos(double number, DateUnit unit) {
    if (!std::isfinite(number)) return std::nullopt;
    const int64_t per_unit = unit == DateUnit::Days ? kNanosPerDay : kNanosPerMilli;
    const double shift = static_cast<double>(
        unit == DateUnit::Days ? kDaysFrom1960To1970 : kDaysFrom1960To1970 * 86'400'000);
    const double whole = std::floor(number);
    const double units = whole - shift;
    // The date-time kind spans about 292 years either side of 1970.
    if (!(std::fabs(units) < 9.3e18 / static_cast<double>(per_unit))) return std::nullopt;
    const auto fraction =
        static_cast<int64_t>(std::llround((number - whole) * static_cast<double>(per_unit)));
    int64_t ns;
    if (__builtin_mul_overflow(static_cast<int64_t>(units), per_unit, &ns) ||
        __builtin_add_overflow(ns, fraction, &ns) || ns == kNaT)
        return std::nullopt;
    return ns;
}

double r_date_number(int64_t ns, DateUnit unit) {
    if (ns == kNaT) return kNaN;
    const int64_t per_unit = unit == DateUnit::Days ? kNanosPerDay : 1000 * kNanosPerMilli;
    const int64_t whole = floor_div(ns, per_unit);
    return static_cast<double>(whole) +
           static_cast<double>(ns - whole * per_unit) / static_cast<double>(per_unit);
}

std::optional<int64_t> r_date_nanos(double number, DateUnit unit) {
    if (!std::isfinite(number)) return std::nullopt;
    const int64_t per_unit = unit == DateUnit::Days ? kNanosPerDay : 1000 * kNanosPerMilli;
    const double whole = std::floor(number);
    if (!(std::fabs(whole) < 9.2e18 / static_cast<double>(per_unit))) return std::nullopt;
    const auto fraction =
        static_cast<int64_t>(std::llround((number - whole) * static_cast<double>(per_unit)));
    int64_t ns;
    if (__builtin_mul_overflow(static_cast<int64_t>(whole), per_unit, &ns) ||
        __builtin_add_overflow(ns, fraction, &ns) || ns == kNaT)
        return std::nullopt;
    return ns;
}

std::vector<double> date_numbers(const Datetimes& dates) {
    const DateUnit unit = date_unit(dates);
    std::vector<double> out(dates.values.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = date_number(dates.values[i], unit);
    return out;
}

std::optional<Column> dates_from_numbers(const std::vector<double>& numbers, DateUnit unit,
                                         std::string format) {
    std::vector<int64_t> ns(numbers.size(), kNaT);
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (std::isnan(numbers[i])) continue;
        const std::optional<int64_t> value = date_nanos(numbers[i], unit);
        if (!value) return std::nullopt;
        ns[i] = *value;
    }
    return Column::datetimes(std::move(ns), std::move(format));
}

Frame dates_as_numbers(const Frame& frame) {
    Frame out = frame;
    for (size_t i = 0; i < frame.ncols(); ++i)
        if (frame.column(i).kind() == Kind::Datetime)
            out.set(frame.name(i), Column(date_numbers(frame.column(i).datetime_values())));
    return out;
}

}  // namespace quobel
