// Charts on messy data, built through the catalogue as `graph` builds them: a text column is
// refused rather than read for the texts that look like numbers, dates keep their unit on every
// axis and table column and are refused where a chart grows from zero, what a chart leaves out
// or draws at 0 is said, capped tables carry their full length, years are told from other whole
// numbers by their values, decimal categories read at their column's precision, and coefplot
// names the data its model was fitted on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "../data/data_session.h"
#include "charts/rendering.h"
#include "graph/page_files.h"
#include "io/json/json_text.h"
#include "lang/command.h"
#include "payload_reading.h"

namespace quobel::charts {
namespace {

namespace fs = std::filesystem;
using testing::doubles;
using testing::json;
using testing::json_of;
using testing::NA;
using testing::run_line;
using testing::table_rows;
using testing::texts;

// The payload of a `graph KIND ...` line, or the message it is refused with.
struct Built {
    ChartPayload payload;
    std::string error;
};
Built chart(Session& session, const std::string& line) {
    Built built;
    try {
        const Command command = *parse_command(line);
        const std::string body(command.body);
        const size_t blank = body.find(' ');
        const std::string word = body.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : body.substr(blank + 1);
        built.payload = build_chart(session, command, word, rest).payload;
    } catch (const std::exception& failure) {
        built.error = failure.what();
    }
    return built;
}
// The payload's value under a key as JSON, "absent" when it has none.
std::string key_of(const ChartPayload& payload, std::string_view key) {
    for (const auto& member : payload)
        if (member.key == key) return json(member.value);
    return "absent";
}

constexpr int64_t kDay = 86400LL * 1000000000LL;
// Nanoseconds since 1970 of the day `days` after 1960-01-01.
int64_t day_1960(int64_t days) {
    return (days - 3653) * kDay;
}

TEST(ChartTextColumns, ATextVariableIsRefusedWhereAChartNeedsNumbers) {
    Session session;
    Frame frame;
    // Thousands separators keep these texts: "950" alone would read as a number.
    frame.set("pop", texts({"1,234,567", "2,345,678", "950", "12,000"}));
    frame.set("region", texts({"North", "North", "South", "South"}));
    frame.set("year", doubles({2001, 2002, 2001, 2002}));
    frame.set("v", doubles({1, 2, 3, 4}));
    session.df = std::move(frame);
    const char* const lines[] = {
        "graph groupbar (sum) pop, over(region) by(year)",
        "graph stackbar (sum) pop, over(region) by(year)",
        "graph heatmap pop, over(region) by(year)",
        "graph pie pop, over(region)",
        "graph dot (count) pop, over(region)",
        "graph lollipop pop, over(region)",
        "graph dumbbell pop, over(region) by(year)",
        "graph slope pop, over(region) by(year)",
        "graph bump pop, over(region) by(year)",
        "graph pyramid pop, over(region) by(year)",
        "graph stackarea pop, over(year) by(region)",
        "graph scatter pop v",
        "graph scatter v pop",
        "graph line pop v",
        "graph area v pop",
        "graph box pop",
        "graph violin pop",
        "graph kdensity pop",
        "graph histogram pop",
    };
    for (const char* line : lines)
        EXPECT_EQ(chart(session, line).error, "pop is text; destring it first") << line;
    for (const char* line :
         {"graph bar (sum) pop, over(region)", "graph hbar (count) pop, over(region)"})
        EXPECT_EQ(run_line(session, line).error, "pop is text; destring it first") << line;
    // A text over() or by() is a category, as ever.
    EXPECT_EQ(chart(session, "graph dot v, over(region)").error, "");
}

// Admissions: a %td date, a %tc time, wards and years.
void fill_dated(Session& session) {
    Frame frame;
    std::vector<int64_t> days, times;
    std::vector<double> ward, year, beds;
    for (int64_t i = 0; i < 24; ++i) {
        days.push_back(day_1960(20000 + i * 17 % 90));
        times.push_back(day_1960(20000 + i) + (i % 5) * 3600LL * 1000000000LL);
        ward.push_back(static_cast<double>(i % 3));
        year.push_back(static_cast<double>(2010 + i % 2));
        beds.push_back(static_cast<double>(10 + i));
    }
    frame.set("admitted", Column::datetimes(days, "%td"));
    frame.set("seen", Column::datetimes(times, "%tc"));
    frame.set("ward", doubles(ward));
    frame.set("year", doubles(year));
    frame.set("beds", doubles(beds));
    session.df = std::move(frame);
}

TEST(ChartDates, TheUnitTravelsWithEveryAxisValueAndColumnOfDates) {
    Session session;
    fill_dated(session);
    struct Case {
        const char* line;
        const char* key;
        const char* unit;
        const char* columns;
    };
    const Case cases[] = {
        {"graph kdensity admitted", "xDates", "\"day\"", "[[1, \"day\"]]"},
        {"graph box admitted, over(ward)", "valueDates", "\"day\"",
         "[[2, \"day\"], [3, \"day\"], [4, \"day\"], [5, \"day\"], [6, \"day\"]]"},
        {"graph violin seen, over(ward)", "valueDates", "\"ms\"", "[[2, \"ms\"]]"},
        {"graph dot (max) admitted, over(ward)", "valueDates", "\"day\"", "[[1, \"day\"]]"},
        {"graph dot (median) seen, over(ward)", "valueDates", "\"ms\"", "[[1, \"ms\"]]"},
        {"graph dumbbell (min) admitted, over(ward) by(year)", "valueDates", "\"day\"",
         "[[1, \"day\"], [2, \"day\"]]"},
        {"graph slope admitted, over(ward) by(year)", "valueDates", "\"day\"",
         "[[1, \"day\"], [2, \"day\"]]"},
        {"graph bump admitted, over(ward) by(year)", "valueDates", "\"day\"", "[[3, \"day\"]]"},
        {"graph heatmap (max) admitted, over(ward) by(year)", "valueDates", "\"day\"",
         "[[2, \"day\"]]"},
        {"graph scatter admitted beds", "yDates", "\"day\"", "[[1, \"day\"]]"},
        {"graph scatter beds seen, over(ward)", "xDates", "\"ms\"", "[[1, \"ms\"]]"},
        {"graph line seen beds", "yDates", "\"ms\"", "[[2, \"ms\"]]"},
        // A date along the axis of stacked bands, as a number is.
        {"graph stackarea beds, over(admitted) by(ward)", "xDates", "\"day\"", "[[1, \"day\"]]"},
        {"graph stream (count) beds, over(seen) by(ward)", "xDates", "\"ms\"", "[[1, \"ms\"]]"},
    };
    for (const Case& c : cases) {
        const Built built = chart(session, c.line);
        ASSERT_EQ(built.error, "") << c.line;
        EXPECT_EQ(key_of(built.payload, c.key), c.unit) << c.line;
        EXPECT_EQ(key_of(built.payload, "dateColumns"), c.columns) << c.line;
    }
    // The values are the command language's day numbers.
    const Built dots = chart(session, "graph dot (min) admitted, over(ward)");
    EXPECT_EQ(json_of(dots.payload, "values"), "[20000.0, 20002.0, 20007.0]");
    const Built bands = chart(session, "graph stackarea beds, over(admitted) by(ward)");
    EXPECT_EQ(json(get(bands.payload, "x").array().front()), "20000.0");
    // A count of dates is a number.
    EXPECT_EQ(
        key_of(chart(session, "graph dot (count) admitted, over(ward)").payload, "valueDates"),
        "absent");
    EXPECT_EQ(key_of(chart(session, "graph scatter beds ward").payload, "yDates"), "absent");
}

TEST(ChartDates, WhatGrowsFromZeroRefusesADate) {
    Session session;
    fill_dated(session);
    const std::string no_zero = "a date has no zero: use graph dot or graph box";
    const char* const refused[] = {
        "graph groupbar (max) admitted, over(ward) by(year)",
        "graph stackbar (sum) admitted, over(ward) by(year)",
        "graph pie (mean) admitted, over(ward)",
        "graph pie admitted, over(ward)",
        "graph lollipop (min) admitted, over(ward)",
        "graph pyramid (mean) admitted, over(ward) by(year)",
        "graph stackarea admitted, over(year) by(ward)",
        "graph stream seen, over(year) by(ward)",
        "graph area admitted beds",
    };
    for (const char* line : refused) EXPECT_EQ(chart(session, line).error, no_zero) << line;
    for (const char* line : {"graph bar (max) admitted, over(ward)", "graph hbar seen, over(ward)"})
        EXPECT_EQ(run_line(session, line).error, no_zero) << line;
    // A count of dates has a zero; a sum of dates means nothing anywhere.
    EXPECT_EQ(chart(session, "graph groupbar (count) admitted, over(ward) by(year)").error, "");
    EXPECT_EQ(chart(session, "graph dot (sum) admitted, over(ward)").error,
              "a date has no zero, so (sum) of admitted means nothing; use (min), (max), (mean), "
              "(median) or (count)");
}

TEST(ChartNotes, WhatAChartLeavesOutOrDrawsAtZeroIsSaid) {
    Session session;
    Frame frame;
    // Region c has no value in 2002 (no row) and b none in 2003 (a row without a value).
    frame.set("v", doubles({1, 2, 3, 4, 5, 6, 7, NA, 8, 9, 10}));
    frame.set("region", texts({"a", "b", "c", "a", "b", "a", "c", "b", "d", "d", "d"}));
    frame.set("year", doubles({2001, 2001, 2001, 2002, 2002, 2003, 2003, 2003, 2001, 2002, 2003}));
    session.df = std::move(frame);
    struct Case {
        const char* line;
        const char* note;
    };
    const Case cases[] = {
        {"graph stackarea v, over(year) by(region)",
         "2 places where a band has no value of v are drawn at 0: b at year 2003 and c at year "
         "2002."},
        {"graph stackarea v if region != \"b\", over(year) by(region)",
         "c has no value of v at year 2002, so its band is drawn at 0 there."},
        {"graph bump v, over(region) by(year)",
         "2 categories have no value of v at every step of year, so they are left out: b and c."},
        {"graph bump v if region != \"c\", over(region) by(year) ",
         "b has no value of v at year 2003, so it is left out."},
        {"graph slope v if year != 2001, over(region) by(year)",
         "2 categories have no value of v in one of the two groups, so they are left out: b "
         "(2003) and c (2002)."},
        {"graph dumbbell v if year != 2001 & region != \"b\", over(region) by(year)",
         "c has no value of v in 2002, so it is left out."},
    };
    for (const Case& c : cases) {
        const Built built = chart(session, c.line);
        ASSERT_EQ(built.error, "") << c.line;
        EXPECT_EQ(get(built.payload, "note").string(), c.note) << c.line;
    }
    // The counts travel as numbers, for the page to write in its own locale.
    EXPECT_EQ(json_of(chart(session, "graph bump v, over(region) by(year)").payload, "noteParts"),
              "[2, \" categories have no value of v at every step of year, so they are left out: b "
              "and c.\"]");
    // The empty cells are drawn, and listed, as 0.
    const Built bands = chart(session, "graph stackarea v, over(year) by(region)");
    EXPECT_EQ(json(table_rows(bands.payload)[5]), "[\"b\", 2003.0, 0.0]");
}

TEST(ChartTables, ACappedTableCarriesItsFullLength) {
    Session session;
    Frame frame;
    std::vector<double> v, row, column;
    for (int i = 0; i < 900; ++i) {
        v.push_back(i * 0.5);
        row.push_back(i / 30);
        column.push_back(i % 30);
    }
    frame.set("v", doubles(v));
    frame.set("r", doubles(row));
    frame.set("c", doubles(column));
    session.df = std::move(frame);
    // The rows listed and the table's "total".
    const auto listed = [&](const std::string& line) {
        const Built built = chart(session, line);
        EXPECT_EQ(built.error, "") << line;
        if (!built.error.empty()) return std::string();
        return std::to_string(table_rows(built.payload).size()) + " " +
               key_of(get(built.payload, "table").object(), "total");
    };
    EXPECT_EQ(listed("graph heatmap v, over(r) by(c)"), "400 900");
    EXPECT_EQ(listed("graph heatmap v if r < 10, over(r) by(c)"), "300 absent");
    EXPECT_EQ(listed("graph scatter v c"), "200 900");
    EXPECT_EQ(listed("graph line v c if r < 8, by(r)"), "240 absent");
    EXPECT_EQ(listed("graph line r v"), "400 900");
    // Eight bands over 128 values: the first 400 of 1,024 rows.
    EXPECT_EQ(listed("graph stackarea v if r < 16 & c < 8, over(v) by(c)"), "400 1024");
}

TEST(ChartAxes, YearsAreToldByTheirValues) {
    Session session;
    Frame frame;
    frame.set("y", doubles({1, 3, 2, 5, 4, 6}));
    frame.set("year", doubles({2000, 2001, 2002, 2003, 2004, 2005}));
    frame.set("amount", doubles({0, 1000, 2000, 3000, 4000, 5000}));
    frame.set("half", doubles({2000, 2000.5, 2001, 2001.5, 2002, 2002.5}));
    frame.set("g", doubles({1, 1, 1, 2, 2, 2}));
    session.df = std::move(frame);
    struct Case {
        const char* line;
        const char* years;
    };
    const Case cases[] = {
        {"graph line y year", "true"},
        {"graph scatter y year", "true"},
        {"graph histogram year", "true"},
        {"graph stackarea y, over(year) by(g)", "true"},
        // Whole numbers beside 0 and 4,000 are no years; nor are halves of years.
        {"graph line y amount", "absent"},
        {"graph scatter y half", "absent"},
        {"graph histogram amount", "absent"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(key_of(chart(session, c.line).payload, "xYears"), c.years) << c.line;
    // Too many distinct whole numbers for years: a count, not a calendar.
    std::vector<double> counts, ys;
    for (int i = 0; i < 400; ++i) {
        counts.push_back(1500 + i);
        ys.push_back(i);
    }
    Frame many;
    many.set("y", doubles(ys));
    many.set("n", doubles(counts));
    session.df = std::move(many);
    EXPECT_EQ(key_of(chart(session, "graph line y n").payload, "xYears"), "absent");
}

TEST(ChartLabels, DecimalCategoriesReadAtTheirColumnsPrecision) {
    Session session;
    Frame frame;
    // 3 * 0.1 and 7 * 0.1 as a rounding to tenths leaves them, and a float column's 0.26.
    frame.set("tenths", doubles({3 * 0.1, 3 * 0.1, 0.1, 7 * 0.1}));
    frame.set("single", Column(std::vector<float>{0.26f, 0.31f, 0.26f, 2.0f}));
    frame.set("close", doubles({0.3, 3 * 0.1, 0.3, 0.5}));
    frame.set("v", doubles({1, 2, 3, 4}));
    session.df = std::move(frame);
    EXPECT_EQ(json_of(chart(session, "graph dot v, over(tenths)").payload, "categories"),
              "[\"0.1\", \"0.3\", \"0.7\"]");
    EXPECT_EQ(json_of(chart(session, "graph dot v, over(single)").payload, "categories"),
              "[\"0.26\", \"0.31\", \"2\"]");
    // Two values that would read the same keep all their digits.
    EXPECT_EQ(json_of(chart(session, "graph dot v, over(close)").payload, "categories"),
              "[\"0.3\", \"0.30000000000000004\", \"0.5\"]");
}

TEST(ChartProvenance, CoefplotNamesTheDataItsModelWasFittedOn) {
    const fs::path previous = fs::current_path();
    const fs::path folder =
        fs::temp_directory_path() / ("quobel_coefplot_data_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
    setenv("QUOBEL_NO_BROWSER", "1", 1);
    Session session;
    Frame frame;
    frame.set("y", doubles({1, 3, 2, 5, 4, 6, NA}));
    frame.set("x", doubles({1, 2, 3, 4, 5, 6, 7}));
    session.df = std::move(frame);
    session.filename = "/data/first.dta";
    ASSERT_EQ(run_line(session, "quietly regress y x").error, "");
    // Other data in memory: the chart still names the model's.
    Frame other;
    other.set("z", doubles({1, 2}));
    session.df = std::move(other);
    session.filename = "/data/second.csv";
    ASSERT_EQ(run_line(session, "coefplot").error, "");
    const io::json::Value record = testing::page_record(folder / "graph_coefplot.html");
    EXPECT_EQ(get(record.object(), "madeFrom").string(), "6 of 7 observations  \u00b7  first.dta");
    EXPECT_EQ(json(get(record.object(), "madeFromParts")),
              "[6, \" of \", 7, \" observations  \u00b7  first.dta\"]");
    session.df.reset();
    session.filename.reset();
    ASSERT_EQ(run_line(session, "coefplot").error, "");
    EXPECT_EQ(
        get(testing::page_record(folder / "graph_coefplot_2.html").object(), "madeFrom").string(),
        "6 of 7 observations  \u00b7  first.dta");
    fs::current_path(previous);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace quobel::charts
