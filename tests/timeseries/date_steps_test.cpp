// The note tsset prints on a date time variable whose every step is longer than delta: the
// calendar period or fixed step it moves by and the way to count it; nothing where some
// observations are delta apart. And the reasons an operator that finds nothing gives.
#include <gtest/gtest.h>

#include "../data/data_session.h"
#include "frame/date_numbers.h"

#include <sstream>

namespace quobel::testing {
namespace {

// Days since 1960-01-01 of some first days of months (1960-01 .. 1960-04, 1961-01, 1962-01).
constexpr double kJan1960 = 0, kFeb1960 = 31, kMar1960 = 60, kApr1960 = 91, kJul1960 = 182,
                 kOct1960 = 274, kJan1961 = 366, kJan1962 = 731;

// y holds the row position 0, 1, 2 and so on with no missing values, so a missing result from a
// time operator comes from the spacing of the dates and not from y. The conversion has to succeed,
// since its result is dereferenced directly.
Frame dated(const std::vector<double>& numbers, DateUnit unit, const char* format) {
    Frame df;
    df.set("t", *dates_from_numbers(numbers, unit, format));
    std::vector<double> y(numbers.size());
    for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<double>(i);
    df.set("y", doubles(y));
    return df;
}

// A plain double column carries no date unit, so 1, 3, 5 is expected to give no note although no
// two of its values are 1 apart.
Frame numbered(const std::vector<double>& numbers) {
    Frame df;
    df.set("t", doubles(numbers));
    return df;
}

std::vector<std::string> lines_in(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The note's lines are laid out for reading: the text with its breaks as blanks.
std::string unbroken(std::string text) {
    // The pattern is a newline and six blanks, 7 characters in all, which become one blank; the
    // search then goes on from that blank. A newline with fewer blanks after it stays, so separate
    // lines of output are not joined.
    for (size_t at = text.find("\n      "); at != std::string::npos; at = text.find("\n      ", at))
        text.replace(at, 7, " ");
    return text;
}

TEST(TssetDateSteps, NoteSaysHowTheDateStepsAndHowToCountIt) {
    struct Case {
        const char* name;
        Frame data;
        const char* line;
        const char* note;  // a piece of the note, or "" for no note
    };
    // Date-times count milliseconds, so an hour is 3,600 x 1,000 and a day is 24 of those. The
    // notes print the same figures, as in delta(3600000).
    const double hour = 3'600'000, day = 86'400'000;
    // The calendar cases have uneven steps: month starts 31, 29 and 31 days apart, month ends 29,
    // 31 and 30, quarters 91, 91 and 92, years 366 and 365. The fixed cases share a common step:
    // 0, 7, 14, 28 moves by 7, 7 and 14 days, which is delta(7) with one week missing. Steps of 5,
    // 7 and 8 days share nothing above 1, so that note names no period to count by.
    const Case cases[] = {
        {"months", dated({kJan1960, kFeb1960, kMar1960, kApr1960}, DateUnit::Days, "%td"),
         "tsset t", "t steps by whole months, and a date counts days"},
        {"months out of order, one missing",
         dated({kMar1960, kJan1960, kApr1960}, DateUnit::Days, "%td"), "tsset t",
         "df[\"period\"] = df[\"t\"].dt.year * 12 + df[\"t\"].dt.month, then tsset period"},
        {"month ends", dated({30, 59, 90, 120}, DateUnit::Days, "%td"), "tsset t",
         "steps by whole months"},
        {"quarters", dated({kJan1960, kApr1960, kJul1960, kOct1960}, DateUnit::Days, "%td"),
         "tsset t", "df[\"period\"] = df[\"t\"].dt.year * 4 + df[\"t\"].dt.quarter"},
        {"years", dated({kJan1960, kJan1961, kJan1962}, DateUnit::Days, "%td"), "tsset t",
         "df[\"period\"] = df[\"t\"].dt.year,"},
        {"weeks", dated({0, 7, 14, 28}, DateUnit::Days, "%td"), "tsset t",
         "tsset t, delta(7) counts weeks."},
        {"fortnights", dated({0, 14, 28}, DateUnit::Days, "%td"), "tsset t",
         "tsset t, delta(14) counts steps of 14 days."},
        {"hours", dated({0, hour, 2 * hour, 5 * hour}, DateUnit::Milliseconds, "%tc"), "tsset t",
         "tsset t, delta(3600000) counts hours."},
        {"days of date-times", dated({0, day, 3 * day}, DateUnit::Milliseconds, "%tc"), "tsset t",
         "tsset t, delta(86400000) counts days."},
        {"irregular steps", dated({0, 5, 12, 20}, DateUnit::Days, "%td"), "tsset t",
         "note: t: no two observations are 1 day apart"},
        // Some observations are delta apart: the operators find those.
        {"days with a week-end", dated({0, 1, 2, 5, 6}, DateUnit::Days, "%td"), "tsset t", ""},
        {"weeks with delta(7)", dated({0, 7, 14, 28}, DateUnit::Days, "%td"), "tsset t, delta(7)",
         ""},
        {"one observation", dated({kJan1960}, DateUnit::Days, "%td"), "tsset t", ""},
        {"plain numbers", numbered({1, 3, 5}), "tsset t", ""},
    };
    // A new session for each case keeps the settings and data of one tsset from reaching the next.
    for (const Case& c : cases) {
        Session session;
        session.df = c.data;
        const Outcome outcome = run_line(session, c.line);
        ASSERT_EQ(outcome.error, "") << c.name;
        if (std::string(c.note).empty()) {
            EXPECT_EQ(outcome.text.find("note:"), std::string::npos) << c.name << outcome.text;
            continue;
        }
        // The expected piece may run over a line break in the printed note, so it is looked for in
        // the joined text. The width check below needs the real breaks and reads the raw text: at
        // most 79 characters a line.
        const std::string text = unbroken(outcome.text);
        EXPECT_NE(text.find(c.note), std::string::npos) << c.name << ":\n" << outcome.text;
        for (const std::string& line : lines_in(outcome.text)) EXPECT_LE(line.size(), 79u) << line;
    }
}

TEST(TssetDateSteps, PanelsCountWithinEachUnit) {
    Frame df;
    df.set("store", doubles({1, 1, 1, 2, 2, 2}));
    // Both stores hold the same three dates, which is accepted because repeats are judged within a
    // store. The gaps are also measured there: 31 and 29 days, never 1.
    df.set("t", *dates_from_numbers({kJan1960, kFeb1960, kMar1960, kJan1960, kFeb1960, kMar1960},
                                    DateUnit::Days, "%td"));
    Session session;
    session.df = df;
    const Outcome outcome = run_line(session, "tsset store t");
    ASSERT_EQ(outcome.error, "");
    const std::string text = unbroken(outcome.text);
    EXPECT_NE(text.find("no two observations of one store are 1 day apart"), std::string::npos)
        << outcome.text;
    // _n restarts at 1 in each store once the rows are sorted by store and t, so both stores get
    // periods 1, 2, 3 and their months line up.
    EXPECT_NE(text.find("sort store t, then by store: generate period = _n and tsset store period"),
              std::string::npos)
        << outcome.text;
}

TEST(TimeOperatorReasons, SayWhyAnOperatorFindsNothing) {
    struct Case {
        const char* line;
        const char* said;  // the reason line, or "" for none
    };
    // The dates are 7 days apart while delta is 1 day. L7.y finds a value for days 7, 14 and 21,
    // and one found row is enough to print no reason. window(0 1 7) reaches a real date 7 days
    // ahead but also needs the days 1 to 6 ahead, so its mean is missing on every row. An
    // expression with two failing operators gives one reason line for each, in the order they are
    // written.
    const Case cases[] = {
        {"generate a = L.y",
         "L.y is missing on every row: t moves by 1 day and no two observations are 1 day apart"},
        {"generate b = F2.y + S3.y",
         "F2.y is missing on every row: t moves by 1 day and no two observations are 2 days "
         "apart\nS3.y is missing on every row: t moves by 1 day and no two observations are 3 "
         "days apart"},
        {"generate c = D2.y", "D2.y is missing on every row"},
        {"generate d = L7.y", ""},  // a week back is there
        {"replace y = L.y", "L.y is missing on every row"},
        {"tssmooth ma m = y, window(1 1 1)",
         "m is missing on every row: t moves by 1 day and no two observations are 1 day apart"},
        {"tssmooth ma m = y, window(0 1 7)", "m is missing on every row: t moves by 1 day"},
    };
    for (const Case& c : cases) {
        Session session;
        // The frame is built again for each case because generate, replace and tssmooth change it.
        session.df = dated({0, 7, 14, 21}, DateUnit::Days, "%td");
        ASSERT_EQ(run_line(session, "tsset t").error, "");
        const Outcome outcome = run_line(session, c.line);
        ASSERT_EQ(outcome.error, "") << c.line;
        if (std::string(c.said).empty())
            EXPECT_EQ(outcome.text.find("on every row"), std::string::npos) << c.line;
        else
            EXPECT_NE(outcome.text.find(c.said), std::string::npos) << c.line << "\n"
                                                                    << outcome.text;
    }
}

}  // namespace
}  // namespace quobel::testing
