#pragma once
// Civil dates and times of the date-time kind (nanoseconds since 1970-01-01), shared by the
// readers and writers that convert between files' own date counts and the frame's.

#include <cstdint>
#include <string>
#include <vector>

#include "frame/column.h"

namespace quobel::io {

inline constexpr int64_t kNanosPerSecond = 1'000'000'000;
inline constexpr int64_t kNanosPerDay = 86'400 * kNanosPerSecond;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t days_from_civil(int64_t year, unsigned month, unsigned day);
void civil_from_days(int64_t days, int64_t& year, unsigned& month, unsigned& day);

// Floor division of nanoseconds into days and the nanoseconds within the day.
void split_nanos(int64_t ns, int64_t& days, int64_t& nanos_of_day);

// A day and a time of day as nanoseconds since 1970-01-01, when the date-time kind holds it
// (1677-09-21 00:12:43.145224193 to 2262-04-11 23:47:16.854775807); false, without
// overflowing, when it lies outside.
bool nanos_of_moment(int64_t days, int64_t nanos_of_day, int64_t& ns);

// Python's str of a datetime: "YYYY-MM-DD HH:MM:SS", with ".ffffff" when there are
// microseconds; of a date: "YYYY-MM-DD" (dates_only).
std::string moment_text(int64_t days, int64_t nanos_of_day, bool date_only = false);

// How pandas writes a column of date-times as text: "YYYY-MM-DD" when every value is at
// midnight, else "YYYY-MM-DD HH:MM:SS" with the fraction of a second every value needs
// (milli-, micro- or nanoseconds). Missing values (kNaT) give the empty text.
class DatetimeLayout {
  public:
    explicit DatetimeLayout(const Datetimes& dates);
    // The text of one of the column's stored values.
    std::string format(int64_t value) const;

  private:
    TimeResolution resolution_;
    bool dates_only_ = true;
    int fraction_digits_ = 0;
};

// "HH:MM:SS", with ".ffffff" when there are microseconds, as Python's str of a time.
std::string time_text(int64_t nanos_of_day);

}  // namespace quobel::io
