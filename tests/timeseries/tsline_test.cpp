// tsline through the session: its refusals in order, none writing a page or changing the data;
// the line payload (series, titles, the table view and its cut) on single series and panels,
// with by() giving one line per unit; and the page it writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "../data/data_session.h"
#include "charts/payload.h"
#include "io/json/json_text.h"
#include "lang/command.h"
#include "timeseries/tsline.h"

namespace quobel::testing {
namespace {

namespace fs = std::filesystem;

// The member comes back as JSON text, so the tests compare key order, spacing and number form too:
// a whole number held as a double prints as 1.0.
std::string dumped(const charts::ChartPayload& payload, std::string_view key) {
    return io::json::dumps(charts::get(payload, key));
}

// Builds the payload straight from the parsed command without going through run_line, so tests can
// look at the data of a chart without naming a page. The line must be one that parse_command
// accepts, because its result is dereferenced unchecked.
charts::ChartPayload payload_of(Session& session, const std::string& line) {
    return timeseries::tsline_payload(session, *parse_command(line));
}

// Every column's name, kind and cells, in order.
std::string contents(const Frame& frame) {
    // Used as a snapshot before and after a command. Cells are listed in row order, so a changed
    // sort order shows up as a difference just as a changed value does.
    std::string text;
    for (const std::string& name : frame.names())
        text += name + ": " + shown(frame.column(name)) + "\n";
    return text;
}

// Counts the rows kept in the table view, after any cut, which can be fewer than the points in the
// series.
size_t table_rows(const charts::ChartPayload& payload) {
    return charts::get(charts::get(payload, "table").object(), "rows").array().size();
}

// Times 1..4 (row order 3 1 2 4), y with a missing value at time 2, a text variable of words
// and one of digits, and nine numeric variables.
Frame one_series() {
    // The rows start out of time order so that tsset has something to sort. Afterwards row 2 is
    // time 2, where y is missing, and digits reads "five", "6", "7", missing for times 1 to 4.
    Frame df;
    df.set("t", doubles({3, 1, 2, 4}));
    df.set("y", doubles({30, 10, NA, 40}));
    df.set("z", doubles({3, 1, 2, 4}));
    df.set("word", texts({"a", "b", "c", "d"}));
    df.set("digits", texts({"7", "five", "6", std::nullopt}));
    // Nine is one more than the number of lines a chart accepts, so v1-v9 is refused while any
    // eight of them can be drawn.
    for (int k = 1; k <= 9; ++k) df.set("v" + std::to_string(k), doubles({1, 2, 3, 4}));
    df.set("w", doubles({1, 1, 1, 1}));
    return df;
}

// Units 2, 1 and 3 (in that row order) and one row of unknown unit, times 1..3 each.
Frame panel() {
    // A y value spells out its own place, unit then time: 23 is unit 2 at time 3. A point put on
    // the wrong line or in the wrong order is therefore visible in the expected text. z is -y,
    // except that it is missing for unit 1 at time 2.
    Frame df;
    df.set("id", doubles({2, 2, 2, 1, 1, 1, 3, 3, 3, NA}));
    df.set("t", doubles({3, 1, 2, 1, 2, 3, 2, 1, 3, 1}));
    df.set("y", doubles({23, 21, 22, 11, 12, 13, 32, 31, 33, 99}));
    df.set("z", doubles({-23, -21, -22, -11, NA, -13, -32, -31, -33, -99}));
    df.set("u", doubles({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    return df;
}

// Loads the data and runs the given tsset line, which also sorts the rows. A refused tsset is
// reported with its text, but the calling test carries on.
void declare(Session& session, Frame data, const std::string& tsset) {
    session.df = std::move(data);
    const Outcome outcome = run_line(session, tsset);
    EXPECT_EQ(outcome.error, "") << tsset;
}

// Gives each test that writes pages an empty place to put them and removes it with its contents
// afterwards.
class TslinePages : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before any command runs, as these tests run commands that save a page. The variable
        // stays set for the rest of the process.
        setenv("QUOBEL_NO_BROWSER", "1", 1);
        // The process id in the name keeps test programs running at the same time out of each
        // other's folder.
        folder = fs::temp_directory_path() / ("quobel-tsline-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

// Order is pinned by lines that are wrong in two ways at once. For example, v1-v9 if t > 100 has
// too many variables and also selects no rows, and the count of variables is what gets reported.
TEST_F(TslinePages, RefusalsInOrderWriteNothing) {
    struct Case {
        Frame data;
        const char* tsset;  // empty: tsset not run
        const char* line;
        const char* message;
    };
    // Kept in a named string because the table below holds only a pointer to its characters, so it
    // must outlive the loop.
    const std::string nine = "9 variables is more than the 8 colours a chart can tell apart";
    // Some rows depend on the data. "in 2" picks the time 2 row, whose y is missing. Adding
    // missing(id) to id == 3 brings in the row of unknown unit, and that is enough to count as a
    // panel again. With by(id), three variables times three units make 9 groups, so the row of
    // unknown unit is not counted.
    const Case cases[] = {
        {one_series(), "", "tsline y", "time variable not set; use tsset first"},
        {Frame(), "", "tsline y", "time variable not set; use tsset first"},
        {one_series(), "tsset t", "tsline y [pw=w]", "tsline does not take weights"},
        {one_series(), "tsset t", "tsline y if nosuch > 1", "variable nosuch not found"},
        {one_series(), "tsset t", "tsline nosuch", "variable nosuch not found"},
        {one_series(), "tsset t", "tsline", "tsline what? name one or more variables"},
        {one_series(), "tsset t", "tsline , by(t)", "tsline what? name one or more variables"},
        {one_series(), "tsset t", "tsline v1-v9", nine.c_str()},
        {one_series(), "tsset t", "tsline v1-v9 if t > 100", nine.c_str()},
        {one_series(), "tsset t", "tsline y, note(x)",
         "option note not allowed; tsline takes by, saving, title, xtitle, ytitle"},
        {one_series(), "tsset t", "tsline y, title(Sales) z",
         "option z not allowed; tsline takes by, saving, title, xtitle, ytitle"},
        {one_series(), "tsset t", "tsline word", "no observations of word to graph"},
        {one_series(), "tsset t", "tsline y word", "no observations of word to graph"},
        {one_series(), "tsset t", "tsline y if t > 100", "no observations of y to graph"},
        {one_series(), "tsset t", "tsline y in 2", "no observations of y to graph"},
        {panel(), "tsset id t", "tsline y",
         "this is a panel: use tsline y if id == 3, to draw one unit"},
        {panel(), "tsset id t", "tsline y, by()",
         "this is a panel: use tsline y if id == 3, to draw one unit"},
        {panel(), "tsset id t", "tsline y if id == 3 | missing(id)",
         "this is a panel: use tsline y if id == 3, to draw one unit"},
        {panel(), "tsset id t", "tsline y nosuch if id == 3", "variable nosuch not found"},
        {panel(), "tsset id t", "tsline y u if id == 3 & u > 0", "no observations of y to graph"},
        {panel(), "tsset id t", "tsline y z u, by(id)",
         "9 groups is more than the 8 colours a chart can tell apart; filter with `if`"},
    };
    for (const Case& c : cases) {
        // A new session for each case keeps settings and data from one refusal out of the next.
        Session session;
        session.df = c.data;
        if (*c.tsset) {
            ASSERT_EQ(run_line(session, c.tsset).error, "") << c.tsset;
        }
        // Taken after tsset, which sorts the rows itself; a snapshot from before it would differ
        // for a reason unrelated to tsline.
        const std::string before = contents(*session.df);
        const auto settings = session.ts;
        const fs::path page = folder / "page.html";
        std::string line = c.line;
        // saving() is an option and needs the comma that starts the options, but only one. "tsline
        // y" becomes "tsline y, saving(...)", while "tsline y, note(x)" becomes "tsline y, note(x)
        // saving(...)".
        line += line.find(',') == std::string::npos ? ", " : " ";
        line += "saving(" + page.string() + ")";
        const Outcome outcome = run_line(session, line);
        EXPECT_EQ(outcome.error, c.message) << c.line;
        // The line did ask for a page at this path, so its absence shows that the refusal came
        // before any writing.
        EXPECT_FALSE(fs::exists(page)) << c.line;
        EXPECT_EQ(contents(*session.df), before) << c.line;
        EXPECT_EQ(session.ts, settings) << c.line;
    }
}

// Complements the refusal of an empty frame with no settings, which reports the time variable.
// Here the settings exist, so the check passes on to the dataset.
TEST(Tsline, SettingsComeBeforeTheDataset) {
    // clear keeps the settings, so the empty dataset is what tsline refuses.
    Session session;
    declare(session, one_series(), "tsset t");
    ASSERT_EQ(run_line(session, "clear").error, "");
    EXPECT_EQ(run_line(session, "tsline y").error, "no variables defined");
}

TEST(Tsline, SeriesInTimeOrderWithTheirOwnMissingValues) {
    Session session;
    declare(session, one_series(), "tsset t");
    // tsset sorted the rows; the payload is in time order whatever the row order.
    charts::ChartPayload payload = payload_of(session, "tsline y z");
    EXPECT_EQ(dumped(payload, "kind"), "\"line\"");
    // The missing y at time 2 drops that point of y's line only.
    EXPECT_EQ(dumped(payload, "series"),
              "[{\"name\": \"y\", \"x\": [1.0, 3.0, 4.0], \"y\": [10.0, 30.0, 40.0]}, "
              "{\"name\": \"z\", \"x\": [1.0, 2.0, 3.0, 4.0], \"y\": [1.0, 2.0, 3.0, 4.0]}]");
    // Names are joined with "and". With more than one variable no single name fits the y axis, so
    // it is called "value".
    EXPECT_EQ(dumped(payload, "title"), "\"y and z\"");
    EXPECT_EQ(dumped(payload, "xTitle"), "\"t\"");
    EXPECT_EQ(dumped(payload, "yTitle"), "\"value\"");
    EXPECT_EQ(dumped(payload, "table"),
              "{\"head\": [\"series\", \"t\", \"value\"], \"rows\": [[\"y\", 1.0, 10.0], "
              "[\"y\", 3.0, 30.0], [\"y\", 4.0, 40.0], [\"z\", 1.0, 1.0], [\"z\", 2.0, 2.0], "
              "[\"z\", 3.0, 3.0], [\"z\", 4.0, 4.0]]}");
    // The position counts from zero in the table head: 0 is "series" and 1 is "t", the column of x
    // values.
    EXPECT_EQ(dumped(payload, "xColumn"), "1");
    std::vector<std::string> keys;
    for (const auto& member : payload) keys.push_back(member.key);
    // The order of the members is checked along with their names, so adding or moving one in the
    // payload fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "series", "title", "xTitle", "yTitle",
                                              "table", "xColumn"}));

    // The title options replace the composed titles, as on every chart.
    const charts::ChartPayload titled =
        payload_of(session, "tsline y z, title(Sales) xtitle(Month) ytitle(\"\")");
    EXPECT_EQ(dumped(titled, "title"), "\"Sales\"");
    EXPECT_EQ(dumped(titled, "xTitle"), "\"Month\"");
    EXPECT_EQ(dumped(titled, "yTitle"), "\"value\"");

    // One variable names the y axis; a text variable gives the values that read as numbers;
    // if and in select the points.
    struct Case {
        const char* line;
        const char* series;
        const char* title;
        const char* y_title;
    };
    // In digits, "five" at time 1 does not read as a number and time 4 is missing, leaving times 2
    // and 3. "in 2/3" counts rows after the sort, so it selects times 2 and 3. Without a panel,
    // by(t) changes nothing: z stays one line.
    const Case cases[] = {
        {"tsline y", "[{\"name\": \"y\", \"x\": [1.0, 3.0, 4.0], \"y\": [10.0, 30.0, 40.0]}]",
         "\"y\"", "\"y\""},
        {"tsline digits", "[{\"name\": \"digits\", \"x\": [2.0, 3.0], \"y\": [6.0, 7.0]}]",
         "\"digits\"", "\"digits\""},
        {"tsline z if t != 2",
         "[{\"name\": \"z\", \"x\": [1.0, 3.0, 4.0], \"y\": [1.0, 3.0, 4.0]}]", "\"z\"", "\"z\""},
        {"tsline z in 2/3", "[{\"name\": \"z\", \"x\": [2.0, 3.0], \"y\": [2.0, 3.0]}]", "\"z\"",
         "\"z\""},
        {"tsline z, by(t)",
         "[{\"name\": \"z\", \"x\": [1.0, 2.0, 3.0, 4.0], \"y\": [1.0, 2.0, 3.0, 4.0]}]", "\"z\"",
         "\"z\""},
    };
    for (const Case& c : cases) {
        payload = payload_of(session, c.line);
        EXPECT_EQ(dumped(payload, "series"), c.series) << c.line;
        EXPECT_EQ(dumped(payload, "title"), c.title) << c.line;
        EXPECT_EQ(dumped(payload, "yTitle"), c.y_title) << c.line;
    }

    // Eight variables draw eight lines, titled in varlist order.
    payload = payload_of(session, "tsline v8 v1-v7");
    // Eight is the largest count accepted. v8 is named first although it comes later in the
    // dataset, so the title can only match if it follows the varlist.
    EXPECT_EQ(charts::get(payload, "series").array().size(), 8u);
    EXPECT_EQ(dumped(payload, "title"), "\"v8 and v1 and v2 and v3 and v4 and v5 and v6 and v7\"");
}

TEST(Tsline, TimeValuesAreKeptAcrossAHole) {
    Frame df;
    df.set("year", doubles({2001, 2002, 2004, 2005}));
    df.set("y", doubles({1, 2, 4, 5}));
    Session session;
    // 2003 has no row. The line goes from 2002 to 2004 with the true years as x, and no point is
    // filled in for the gap.
    declare(session, df, "tsset year");
    EXPECT_EQ(dumped(payload_of(session, "tsline y"), "series"),
              "[{\"name\": \"y\", \"x\": [2001.0, 2002.0, 2004.0, 2005.0], "
              "\"y\": [1.0, 2.0, 4.0, 5.0]}]");
}

TEST(Tsline, TheTableKeepsTheFirst400Rows) {
    Frame df;
    std::vector<double> t, a, b, c;
    // Three variables of 200 points make 600 rows, above the limit of 400. a and b fill the table
    // exactly and c gets no row in it.
    for (int i = 1; i <= 200; ++i) {
        t.push_back(i);
        a.push_back(i);
        b.push_back(-i);
        c.push_back(1000 + i);
    }
    df.set("t", doubles(t));
    df.set("a", doubles(a));
    df.set("b", doubles(b));
    df.set("c", doubles(c));
    Session session;
    declare(session, df, "tsset t");
    const charts::ChartPayload payload = payload_of(session, "tsline a b c");
    const auto& series = charts::get(payload, "series").array();
    ASSERT_EQ(series.size(), 3u);
    // c still has all its 200 points in the series: the cut applies to the table and not to the
    // lines drawn.
    EXPECT_EQ(charts::get(series[2].object(), "x").array().size(), 200u);
    const auto& rows = charts::get(charts::get(payload, "table").object(), "rows").array();
    ASSERT_EQ(rows.size(), 400u);
    // These three rows mark the borders: index 199 is the last of a, 200 the first of b and 399
    // the last of b.
    EXPECT_EQ(io::json::dumps(rows[199]), "[\"a\", 200.0, 200.0]");
    EXPECT_EQ(io::json::dumps(rows[200]), "[\"b\", 1.0, -1.0]");
    EXPECT_EQ(io::json::dumps(rows[399]), "[\"b\", 200.0, -200.0]");
    // Below the limit the table has one row for each point.
    EXPECT_EQ(table_rows(payload_of(session, "tsline a if t <= 100")), 100u);
}

TEST(Tsline, PanelsOneUnitOrOneLinePerUnit) {
    Session session;
    declare(session, panel(), "tsset id t");
    // One unit selected is drawn as a series.
    EXPECT_EQ(dumped(payload_of(session, "tsline y if id == 3"), "series"),
              "[{\"name\": \"y\", \"x\": [1.0, 2.0, 3.0], \"y\": [31.0, 32.0, 33.0]}]");

    struct Case {
        const char* line;
        const char* series;
    };
    // In the last case, & binds tighter than |, so unit 1 is selected only at time 2, exactly
    // where its z is missing.
    const Case cases[] = {
        // Units ascending, each in time order, the row of unknown unit left out.
        {"tsline y, by(id)",
         "[{\"name\": \"1.0\", \"x\": [1.0, 2.0, 3.0], \"y\": [11.0, 12.0, 13.0]}, "
         "{\"name\": \"2.0\", \"x\": [1.0, 2.0, 3.0], \"y\": [21.0, 22.0, 23.0]}, "
         "{\"name\": \"3.0\", \"x\": [1.0, 2.0, 3.0], \"y\": [31.0, 32.0, 33.0]}]"},
        // Several variables: each variable's units, named by variable and unit; z's missing
        // value drops one point of one line.
        {"tsline z y if id != 2, by(id)",
         "[{\"name\": \"z 1.0\", \"x\": [1.0, 3.0], \"y\": [-11.0, -13.0]}, "
         "{\"name\": \"z 3.0\", \"x\": [1.0, 2.0, 3.0], \"y\": [-31.0, -32.0, -33.0]}, "
         "{\"name\": \"y 1.0\", \"x\": [1.0, 2.0, 3.0], \"y\": [11.0, 12.0, 13.0]}, "
         "{\"name\": \"y 3.0\", \"x\": [1.0, 2.0, 3.0], \"y\": [31.0, 32.0, 33.0]}]"},
        // The value of by() is not read: the lines are the panel's units.
        {"tsline y if id == 2, by(whatever)",
         "[{\"name\": \"2.0\", \"x\": [1.0, 2.0, 3.0], \"y\": [21.0, 22.0, 23.0]}]"},
        // A unit with no point of a variable has no line for it.
        {"tsline z if id == 1 & t == 2 | id == 3, by(id)",
         "[{\"name\": \"3.0\", \"x\": [1.0, 2.0, 3.0], \"y\": [-31.0, -32.0, -33.0]}]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dumped(payload_of(session, c.line), "series"), c.series) << c.line;

    const charts::ChartPayload payload = payload_of(session, "tsline y z if id < 3, by(id)");
    EXPECT_EQ(dumped(payload, "title"), "\"y and z\"");
    EXPECT_EQ(dumped(payload, "yTitle"), "\"value\"");
    const auto& rows = charts::get(charts::get(payload, "table").object(), "rows").array();
    // y gives 3 points for each of two units, and z gives 2 for unit 1 and 3 for unit 2: 6 + 5 =
    // 11. Rows run variable by variable, then by unit, so z starts at index 6.
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(io::json::dumps(rows[0]), "[\"y 1.0\", 1.0, 11.0]");
    EXPECT_EQ(io::json::dumps(rows[3]), "[\"y 2.0\", 1.0, 21.0]");
    EXPECT_EQ(io::json::dumps(rows[6]), "[\"z 1.0\", 1.0, -11.0]");
    // Eight lines are drawn.
    EXPECT_EQ(charts::get(payload_of(session, "tsline y z u t if id < 3, by(id)"), "series")
                  .array()
                  .size(),
              8u);
}

TEST_F(TslinePages, WritesThePageAndRecordsNoLineOfItsOwn) {
    Session session;
    declare(session, one_series(), "tsset t");
    const fs::path page = folder / "visits.html";
    session.translation.clear();
    // Sizes are noted after tsset has run, so the comparison further down covers the tsline
    // command alone.
    const size_t r_before = session.results.r.size(), e_before = session.results.e.size();
    const Outcome outcome = run_line(session, "tsline y z, saving(" + page.string() + ")");
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text, "(graph saved to " + page.string() + ")");
    ASSERT_TRUE(fs::exists(page));
    // Stops the test unless there is exactly one note, since the next check reads it by index.
    ASSERT_EQ(outcome.notes.size(), 1u);
    EXPECT_NE(outcome.notes[0].find("visits.html"), std::string::npos) << outcome.notes[0];
    EXPECT_EQ(session.results.r.size(), r_before);
    EXPECT_EQ(session.results.e.size(), e_before);

    // Without saving(), graph_tsline.html in the current folder, then numbered.
    const fs::path here = fs::current_path();
    // The default page name is relative, so the test moves into its own folder to keep the pages
    // out of the folder it was started from.
    fs::current_path(folder);
    // "tsli" is accepted as a short form of tsline, yet the page is named after the full command.
    // The file it leaves behind is what makes the next line take the number 2.
    EXPECT_EQ(run_line(session, "tsli y").text, "(graph saved to graph_tsline.html)");
    EXPECT_EQ(run_line(session, "tsline y").text, "(graph saved to graph_tsline_2.html)");
    // The current folder belongs to the whole process, so it is put back before TearDown deletes
    // the one the test moved into.
    fs::current_path(here);
    EXPECT_TRUE(fs::exists(folder / "graph_tsline_2.html"));
}

}  // namespace
}  // namespace quobel::testing
