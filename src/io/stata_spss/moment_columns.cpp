#include "io/stata_spss/moment_columns.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>

#include "io/calendar.h"

namespace quobel::io::stata_spss {

namespace {

constexpr int64_t kStataEpochDays = -3653;  // 1960-01-01

// Ticks of tick_ns nanoseconds each (1 or 1,000) since 1970-01-01 from a count of units of
// unit_ns each since an epoch epoch_days days from 1970-01-01: whole units exactly (the epoch
// is shifted in the file's own unit, where whole counts are exact), a fraction of a unit to the
// nearest microsecond (as Python's datetime keeps it). Counts beyond the range of the ticks
// give nothing.
std::optional<int64_t> count_to_ticks(double count, int64_t unit_ns, int64_t epoch_days,
                                      int64_t tick_ns) {
    const double units_per_day = static_cast<double>(kNanosPerDay / unit_ns);
    count += static_cast<double>(epoch_days) * units_per_day;
    if (!std::isfinite(count)) return std::nullopt;
    const double whole = std::floor(count);
    if (!(std::fabs(whole) < 9.2e18)) return std::nullopt;
    const auto units = static_cast<int64_t>(whole);
    const auto fraction = static_cast<int64_t>(std::llround(
                              (count - whole) * static_cast<double>(unit_ns) / 1000.0)) *
                          (1000 / tick_ns);
    int64_t ticks;
    if (__builtin_mul_overflow(units, unit_ns / tick_ns, &ticks) ||
        __builtin_add_overflow(ticks, fraction, &ticks) || ticks == kNaT)
        return std::nullopt;
    return ticks;
}

// The counts as ticks of tick_ns; the number of counts the ticks cannot hold.
size_t counts_to_ticks(const std::vector<double>& counts, const MomentScale& scale, int64_t tick_ns,
                       std::vector<int64_t>& out) {
    out.assign(counts.size(), kNaT);
    size_t outside = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (std::isnan(counts[i])) continue;
        const auto ticks = count_to_ticks(counts[i], scale.unit_ns, scale.epoch_days, tick_ns);
        if (ticks)
            out[i] = *ticks;
        else
            ++outside;
    }
    return outside;
}

// The text Python gives a date or a date-time: "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" with
// ".ffffff" when there are microseconds. A count too large for any calendar is shown as the
// number itself.
std::string moment_text(double count, const MomentScale& scale) {
    const double whole = std::floor(count);
    const int64_t micros_per_unit = scale.unit_ns / 1000;
    const int64_t units_per_day = kNanosPerDay / scale.unit_ns;
    if (!(std::fabs(whole) < 9.0e15) ||
        std::fabs(whole / static_cast<double>(units_per_day)) > 1e12)
        return fmt::format("{}", count);
    const auto units = static_cast<int64_t>(whole);
    int64_t days = units / units_per_day;
    int64_t rest = units % units_per_day;
    if (rest < 0) {
        rest += units_per_day;
        --days;
    }
    int64_t micros = rest * micros_per_unit +
                     std::llround((count - whole) * static_cast<double>(micros_per_unit));
    constexpr int64_t kMicrosPerDay = 86'400'000'000;
    if (micros >= kMicrosPerDay) {
        micros -= kMicrosPerDay;
        ++days;
    }
    int64_t year;
    unsigned month, day;
    civil_from_days(days + scale.epoch_days, year, month, day);
    std::string out = fmt::format("{:04d}-{:02d}-{:02d}", year, month, day);
    if (scale.moment == Moment::Date) return out;
    const int64_t seconds = micros / 1'000'000;
    out += fmt::format(" {:02d}:{:02d}:{:02d}", seconds / 3600, seconds / 60 % 60, seconds % 60);
    if (micros % 1'000'000) out += fmt::format(".{:06d}", micros % 1'000'000);
    return out;
}

std::string upper_word(const std::string& format) {
    std::string word;
    for (char ch : format) {
        if (!std::isalpha(static_cast<unsigned char>(ch))) break;
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return word;
}

}  // namespace

MomentScale stata_moment(const std::string& text) {
    std::string format = text;
    if (format.empty() || format[0] != '%') return {};
    format.erase(0, 1);
    if (!format.empty() && format[0] == '-') format.erase(0, 1);
    if (format.rfind("td", 0) == 0 || (!format.empty() && format[0] == 'd'))
        return {Moment::Date, kNanosPerDay, kStataEpochDays};
    if (format.rfind("tc", 0) == 0 || format.rfind("tC", 0) == 0)
        return {Moment::DateTime, 1'000'000, kStataEpochDays};
    return {};
}

MomentScale spss_moment(const std::string& format) {
    const std::string word = upper_word(format);
    static const char* dates[] = {"DATE", "ADATE", "EDATE", "JDATE", "SDATE",
                                  "QYR",  "MOYR",  "WKYR",  "DATEW"};
    const int64_t gregorian = days_from_civil(1582, 10, 14);
    for (const char* d : dates)
        if (word == d) return {Moment::Date, kNanosPerSecond, gregorian};
    if (word == "DATETIME" || word == "YMDHMS")
        return {Moment::DateTime, kNanosPerSecond, gregorian};
    if (word == "TIME" || word == "DTIME" || word == "MTIME")
        return {Moment::DateTime, kNanosPerSecond, kStataEpochDays};
    return {};
}

std::string kept_format(const MomentScale& scale, const std::string& stata_format) {
    if (!stata_format.empty()) return stata_format;
    return scale.moment == Moment::Date ? "%td" : "%tc";
}

Column moment_column(const std::vector<double>& counts, const MomentScale& scale,
                     const std::string& name, const std::string& format,
                     std::vector<std::string>& notes) {
    // Nanoseconds where they hold every value; else microseconds, which hold any calendar year
    // (an "open end" of 9999-12-31, a 1583 date), so that the column stays a date.
    std::vector<int64_t> ticks;
    if (counts_to_ticks(counts, scale, 1, ticks) == 0)
        return Column::datetimes(std::move(ticks), format);
    const size_t outside = counts_to_ticks(counts, scale, 1000, ticks);
    if (outside == 0)
        return Column::datetimes(std::move(ticks), format, TimeResolution::Microseconds);
    ObjectData texts;
    texts.reserve(counts.size());
    for (double count : counts) {
        if (std::isnan(count))
            texts.push_missing();
        else
            texts.push_text(moment_text(count, scale));
    }
    notes.push_back(fmt::format(
        "({} value{} of {} {} beyond any year the dates can hold (290,000 years either side of "
        "1970); {} is read as text)",
        outside, outside == 1 ? "" : "s", name, outside == 1 ? "lies" : "lie", name));
    return Column(std::move(texts));
}

}  // namespace quobel::io::stata_spss
