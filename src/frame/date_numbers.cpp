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

}  // namespace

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
