// Date-time columns as the command language's numbers. The reference numbers are R 4.2's:
// as.numeric(as.Date(d) - as.Date("1960-01-01")) for days, and the difftime in seconds of the
// POSIXct (UTC) from 1960-01-01 times 1000 for milliseconds.
#include "frame/date_numbers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "frame/concat.h"
#include "frame/gather.h"
#include "frame/sort.h"

namespace quobel {
namespace {

// Date-time cells are nanoseconds from 1970-01-01; these are one day and one millisecond in that
// unit.
constexpr int64_t kDay = 86'400'000'000'000;
constexpr int64_t kMilli = 1'000'000;
// Days from 1970-01-01 of the dates in the table below.
constexpr int64_t k20151102 = 16741;

// A format wins over the values: the same midnight reads as milliseconds under "%tc" and as days
// under "%tdCCYY-NN-DD" or even "%d". Where the values decide, a single nanosecond past midnight
// is enough for milliseconds, and missing cells have no say.
TEST(DateNumbers, UnitFollowsTheFormatThenTheValues) {
    struct Case {
        std::vector<int64_t> values;
        std::string format;
        DateUnit unit;
        std::string shown;
    };
    const Case cases[] = {
        {{k20151102 * kDay, kNaT}, "", DateUnit::Days, "%td"},
        {{k20151102 * kDay + 1}, "", DateUnit::Milliseconds, "%tc"},
        {{k20151102 * kDay}, "%tc", DateUnit::Milliseconds, "%tc"},
        {{k20151102 * kDay}, "%tcHH:MM:SS", DateUnit::Milliseconds, "%tcHH:MM:SS"},
        {{k20151102 * kDay}, "%tC", DateUnit::Milliseconds, "%tC"},
        {{k20151102 * kDay}, "%-td", DateUnit::Days, "%-td"},
        {{k20151102 * kDay}, "%tdCCYY-NN-DD", DateUnit::Days, "%tdCCYY-NN-DD"},
        {{k20151102 * kDay}, "%d", DateUnit::Days, "%d"},
        {{kNaT, kNaT}, "", DateUnit::Days, "%td"},
        {{}, "", DateUnit::Days, "%td"},
    };
    for (const Case& c : cases) {
        const Datetimes dates{c.values, c.format};
        EXPECT_EQ(date_unit(dates), c.unit) << c.format << " " << c.values.size();
        EXPECT_EQ(date_format(dates), c.shown) << c.format;
    }
}

// 1960-01-01 lies 3653 days before 1970-01-01, so day 16741 becomes 16741 + 3653 = 20394, and noon
// of that day 20394.5. In milliseconds, ten o'clock that day is 20394 * 86400000 + 36000000 =
// 1762077600000.
TEST(DateNumbers, ValuesCountFrom1960) {
    struct Case {
        int64_t ns;
        DateUnit unit;
        double number;
    };
    const Case cases[] = {
        {k20151102 * kDay, DateUnit::Days, 20394},
        {-3653 * kDay, DateUnit::Days, 0},          // 1960-01-01
        {-3654 * kDay, DateUnit::Days, -1},         // 1959-12-31
        {-106751 * kDay, DateUnit::Days, -103098},  // 1677-09-22
        {106751 * kDay, DateUnit::Days, 110404},    // 2262-04-11
        {k20151102 * kDay + kDay / 2, DateUnit::Days, 20394.5},
        {k20151102 * kDay + 36'000'000 * kMilli, DateUnit::Milliseconds, 1762077600000},
        {-3653 * kDay - 500 * kMilli, DateUnit::Milliseconds, -500},  // 1959-12-31 23:59:59.5
        {-3653 * kDay + 1, DateUnit::Milliseconds, 0.000001},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(date_number(c.ns, c.unit), c.number) << c.ns;
        // The way back must hit the exact nanosecond, while the number itself is compared with a
        // small rounding tolerance.
        EXPECT_EQ(date_nanos(c.number, c.unit), std::optional<int64_t>(c.ns)) << c.number;
    }
    EXPECT_TRUE(std::isnan(date_number(kNaT, DateUnit::Days)));
    EXPECT_EQ(date_nanos(kNaN, DateUnit::Days), std::nullopt);
    EXPECT_EQ(date_nanos(INFINITY, DateUnit::Milliseconds), std::nullopt);
    EXPECT_EQ(date_nanos(1e9, DateUnit::Days), std::nullopt);  // beyond the year 2262
    // This would be -1e19 nanoseconds, below the int64 minimum of about -9.22e18, so it must be
    // refused before it overflows.
    EXPECT_EQ(date_nanos(-1e13, DateUnit::Milliseconds), std::nullopt);
}

TEST(DateNumbers, ColumnsAndFrames) {
    const Column dates = Column::datetimes({k20151102 * kDay, kNaT, (k20151102 + 4) * kDay});
    // All present values fall on midnight, so the column is read in days: 16741 + 4 + 3653 = 20398
    // for the last.
    const std::vector<double> numbers = dates.to_doubles();
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers[0], 20394);
    EXPECT_TRUE(std::isnan(numbers[1]));
    EXPECT_EQ(numbers[2], 20398);
    EXPECT_TRUE(reads_as_numbers(dates));
    EXPECT_FALSE(reads_as_numbers(Column(std::vector<std::string>{"2015-11-02"})));

    const std::optional<Column> back = dates_from_numbers(numbers, DateUnit::Days, "%td");
    ASSERT_TRUE(back.has_value());
    // The whole vectors are equal, so the NaN in the middle has come back as kNaT.
    EXPECT_EQ(back->datetime_values().values, dates.datetime_values().values);
    EXPECT_EQ(back->datetime_values().format, "%td");
    // One number out of range refuses the whole column, whereas a NaN only makes its own cell
    // missing.
    EXPECT_EQ(dates_from_numbers({1.0, 1e12}, DateUnit::Days, ""), std::nullopt);

    Frame frame;
    frame.set("when", dates);
    frame.set("y", Column(std::vector<double>{1, 2, 3}));
    const Frame plain = dates_as_numbers(frame);
    EXPECT_EQ(plain.column("when").kind(), Kind::Float64);
    EXPECT_EQ(plain.column("when").values<double>()[2], 20398);
    // The conversion returns a new frame; the one passed in keeps its date-times.
    EXPECT_EQ(frame.column("when").kind(), Kind::Datetime);
}

// The display format travels with the values through the row operations.
TEST(DateNumbers, FormatTravelsWithTheRows) {
    // The values are whole days, which by themselves would suggest "%td", so a "%tc" in the
    // results can only have been carried along.
    const Column dates = Column::datetimes({2 * kDay, kDay, kNaT}, "%tc");
    EXPECT_EQ(take(dates, std::vector<int64_t>{1, -1}).datetime_values().format, "%tc");
    EXPECT_EQ(filter(dates, {1, 0, 1}).datetime_values().format, "%tc");
    EXPECT_EQ(concat_columns(std::vector<const Column*>{&dates, &dates}).datetime_values().format,
              "%tc");
    Frame frame;
    frame.set("when", dates);
    const Frame sorted = sort_rows(frame, {{"when", true}});
    EXPECT_EQ(sorted.column("when").datetime_values().format, "%tc");
    // The smallest date comes first, so the missing cell was not sorted to the front.
    EXPECT_EQ(sorted.column("when").datetime_values().values[0], kDay);
}

}  // namespace
}  // namespace quobel

namespace quobel {
namespace {

// Dates typed as the data browser shows them.
TEST(DateNumbers, IsoTextsAsNumbers) {
    struct Case {
        const char* text;
        DateUnit unit;
        std::optional<double> number;
    };
    // Month and day may have one digit, but the year needs four and the hour two. A time is
    // refused when days are asked for, while a bare date in milliseconds means midnight. The year
    // 2000 has a 29 February and 1900 has none. 12:30 on day 21915 is 21915 * 86400000 + 45000000
    // = 1893501000000. The date in 1600 lies outside the range of int64 nanoseconds and still has
    // a number.
    const Case cases[] = {
        {"1960-01-01", DateUnit::Days, 0},
        {"2020-01-01", DateUnit::Days, 21915},
        {"2020-2-29", DateUnit::Days, 21974},
        {"1959-12-31", DateUnit::Days, -1},
        {"1600-03-01", DateUnit::Days, -131427},
        {"2000-02-29", DateUnit::Days, 14669},
        {"1900-02-29", DateUnit::Days, std::nullopt},
        {"2021-02-29", DateUnit::Days, std::nullopt},
        {"2020-13-01", DateUnit::Days, std::nullopt},
        {"2020-04-31", DateUnit::Days, std::nullopt},
        {"2020-01-00", DateUnit::Days, std::nullopt},
        {"20-01-01", DateUnit::Days, std::nullopt},
        {"2020/01/01", DateUnit::Days, std::nullopt},
        {"2020-01-01 00:00", DateUnit::Days, std::nullopt},
        {"2020-01-01x", DateUnit::Days, std::nullopt},
        {"", DateUnit::Days, std::nullopt},
        {"1960-01-01", DateUnit::Milliseconds, 0},
        {"1960-01-01 00:00:01", DateUnit::Milliseconds, 1000},
        {"2020-01-01 12:30", DateUnit::Milliseconds, 1893501000000},
        {"2020-01-01T12:30:00", DateUnit::Milliseconds, 1893501000000},
        {"2020-01-01 12:30:00.250", DateUnit::Milliseconds, 1893501000250},
        {"1959-12-31 23:59:59", DateUnit::Milliseconds, -1000},
        {"2020-01-01 24:00", DateUnit::Milliseconds, std::nullopt},
        {"2020-01-01 12:60", DateUnit::Milliseconds, std::nullopt},
        {"2020-01-01 12:30:", DateUnit::Milliseconds, std::nullopt},
        {"2020-01-01 12:30:00.", DateUnit::Milliseconds, std::nullopt},
        {"2020-01-01 1:30", DateUnit::Milliseconds, std::nullopt},
        {"2020-01-01  12:30", DateUnit::Milliseconds, std::nullopt},
    };
    // The optionals are compared whole, so a refused text cannot pass for 1960-01-01, whose number
    // is 0.
    for (const Case& c : cases) EXPECT_EQ(iso_date_number(c.text, c.unit), c.number) << c.text;
}

}  // namespace
}  // namespace quobel
