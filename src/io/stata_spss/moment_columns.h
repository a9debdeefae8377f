#pragma once
// Numeric variables whose display format makes them dates, date-times or times of day, as
// columns of the date-time kind. A variable holding a value outside the nanoseconds' range
// (before 1677-09-22 or after 2262-04-11) is kept in microseconds, still a date with its
// format; only a count beyond any calendar year (about 290,000 years from 1970) makes the
// column the texts of its values, with a note saying how many values lay outside.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/column.h"

namespace quobel::io::stata_spss {

// What a display format says about a number.
enum class Moment { None, Date, DateTime };

struct MomentScale {
    Moment moment = Moment::None;
    int64_t unit_ns = 0;     // nanoseconds per stored unit
    int64_t epoch_days = 0;  // the stored zero, in days from 1970-01-01
};

// Stata: %td days since 1960-01-01; %tc and %tC (times of day included) milliseconds since then.
MomentScale stata_moment(const std::string& format);
// SPSS: dates and date-times in seconds since 1582-10-14; TIME, DTIME and MTIME durations in
// seconds, read as date-times on 1960-01-01.
MomentScale spss_moment(const std::string& format);

// The display format a date-time column keeps: a Stata file's own (%td, %tcHH:MM:SS, ...); for
// SPSS "%td" for dates and "%tc" for date-times and times of day.
std::string kept_format(const MomentScale& scale, const std::string& stata_format);

// The column of counts (NaN where missing) on that scale, with the display format given; a
// note is added to notes when the column had to become text.
Column moment_column(const std::vector<double>& counts, const MomentScale& scale,
                     const std::string& name, const std::string& format,
                     std::vector<std::string>& notes);

}  // namespace quobel::io::stata_spss
