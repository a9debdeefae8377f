// Charts on messy data through Session::run: every refusal a chart makes on infinite values,
// too many categories, bars, violins or x values, options its kind does not read, a third
// group of missing rows and words that name no chart, each writing no page; and, on the pages
// that are written, the observations that fed each chart and the notes of what it leaves out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../data/data_session.h"
#include "estimation/coef_table.h"
#include "graph/page_files.h"
#include "io/json/json_parse.h"
#include "io/json/json_value.h"
#include "payload_reading.h"

namespace quobel::charts {
namespace {

namespace fs = std::filesystem;
using testing::doubles;
using testing::NA;
using testing::run_line;
using testing::texts;

// 300 rows in an empty current folder: y and x numbers (x with one missing value), r with one
// infinite value, c a category of 3, c60 of 60, c70 of 70, id of 300, g8 of 8 groups, b3 two
// groups and some rows without one, w a weight with one infinite value, and z, all missing
// where c is 2.
struct MessyData : ::testing::Test {
    fs::path previous = fs::current_path();
    fs::path folder;
    Session session;

    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("quobel_messy_" + std::to_string(getpid()) + "_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
        setenv("QUOBEL_NO_BROWSER", "1", 1);
        std::vector<double> y, x, r, c, c60, c70, id, g8, b3, w, z;
        for (int i = 0; i < 300; ++i) {
            y.push_back((i * 37) % 101 - 20);
            x.push_back(i == 4 ? NA : i % 50);
            r.push_back(i == 7 ? INFINITY : i);
            c.push_back(i % 3);
            c60.push_back(i % 60);
            c70.push_back(i % 70);
            id.push_back(i);
            g8.push_back(i % 8);
            b3.push_back(i % 10 == 0 ? NA : i % 2);
            w.push_back(i == 9 ? INFINITY : 1);
            z.push_back(i % 3 == 2 ? NA : i);
        }
        Frame frame;
        for (const auto& [name, values] : {std::pair{"y", y},
                                           {"x", x},
                                           {"r", r},
                                           {"c", c},
                                           {"c60", c60},
                                           {"c70", c70},
                                           {"id", id},
                                           {"g8", g8},
                                           {"b3", b3},
                                           {"w", w},
                                           {"z", z}})
            frame.set(name, doubles(values));
        session.df = std::move(frame);
    }
    void TearDown() override {
        unsetenv("QUOBEL_NO_BROWSER");
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    io::json::Value page_data(const std::string& name) const {
        return testing::page_record(folder / name);
    }
    std::string member(const std::string& name, std::string_view key) const {
        const io::json::Value data = page_data(name);
        for (const auto& m : data.object())
            if (m.key == key) return m.value.string();
        return "(none)";
    }
};

TEST_F(MessyData, RefusalsWriteNoPage) {
    const std::string infinite = "r has infinite values, which a chart cannot draw";
    const std::pair<const char*, std::string> cases[] = {
        // Infinite values, in every kind that draws the variable.
        {"graph bar r, over(c)", infinite},
        {"graph hbar (max) r, over(c)", infinite},
        {"graph box r, over(c)", infinite},
        {"graph pie r, over(c)", infinite},
        {"graph kdensity r", infinite},
        {"graph violin r, over(c)", infinite},
        {"graph line r x", infinite},
        {"graph line y r", infinite},
        {"graph area r x", infinite},
        {"graph scatter y r", infinite},
        {"graph dot r, over(c)", infinite},
        {"graph lollipop r, over(c)", infinite},
        {"graph heatmap r, over(c) by(g8)", infinite},
        {"graph groupbar r, over(c) by(g8)", infinite},
        {"graph stackarea r, over(x) by(c)", infinite},
        {"graph stackarea y, over(r) by(c)", infinite},
        {"graph dumbbell r if !missing(b3), over(c) by(b3)", infinite},
        {"graph bar y [aw=w], over(c)",
         "the weight w has infinite values, which a chart cannot draw"},
        {"graph kdensity y [aw=w]", "the weight w has infinite values, which a chart cannot draw"},
        // Sizes past what a page can draw legibly.
        {"graph bar y, over(id)", "300 categories are too many to draw; use if or collapse first"},
        {"graph box y, over(id)", "300 categories are too many to draw; use if or collapse first"},
        {"graph dot y, over(id)", "300 categories are too many to draw; use if or collapse first"},
        {"graph heatmap y, over(c) by(id)",
         "300 categories are too many to draw; use if or collapse first"},
        {"graph groupbar y, over(c60) by(g8)",
         "480 bars (60 categories by 8 series) are more than the 120 a grouped bar chart can draw "
         "side by side; filter with `if`, or use stackbar"},
        {"graph violin y, over(c70)",
         "70 groups are more violins than fit side by side (60); filter with `if`"},
        {"graph area y x if id == 3", "graph area needs at least two values of x to draw an area"},
        // Options the kind does not read.
        {"graph kdensity y, over(c)",
         "option over not allowed; graph kdensity takes bwidth, by, saving, title, xtitle, ytitle"},
        {"graph violin y, over(c) by(g8)",
         "option by not allowed; graph violin takes bwidth, over, saving, title, xtitle, ytitle"},
        {"graph line y x, sort",
         "option sort not allowed; graph line takes by, saving, title, xtitle, ytitle"},
        {"graph hist y, over(c)",
         "option over not allowed; graph histogram takes bin, fraction, frequency, percent, "
         "saving, "
         "title, xtitle, ytitle"},
        // A third group that is the rows without a value.
        {"graph dumbbell y, over(c) by(b3)",
         "graph dumbbell needs by() to have exactly two groups, not 3: one of them is the rows "
         "with no value of b3; leave them out with `if !missing(b3)`"},
        // Words that name no chart.
        {"graph coefplot",
         "coefplot is a command of its own: type coefplot, without graph, after a model"},
        {"graph stack y, over(c) by(g8)",
         "graph stack could be stackbar or stackarea; type more of the name"},
        {"graph hbars y, over(c)", "no chart called hbars; type `help graph` for the list"},
    };
    for (const auto& [line, message] : cases) {
        const testing::Outcome outcome = run_line(session, line);
        EXPECT_EQ(outcome.error, message) << line;
    }
    EXPECT_TRUE(fs::is_empty(folder));
    // Within the limits, the same charts draw.
    for (const char* line :
         {"graph violin y, over(c60)", "graph bar y, over(c60)",
          "graph groupbar y if !missing(b3), over(c60) by(b3)", "graph bar r if r < 10, over(c)"})
        EXPECT_EQ(run_line(session, line).error, "") << line;
}

TEST_F(MessyData, ObservationsAreTheRowsThatFedTheChart) {
    const std::pair<const char*, const char*> cases[] = {
        {"graph histogram y, saving(a)", "300 observations"},
        // x is missing on one row, which no point or line can use.
        {"graph scatter y x, saving(b)", "299 of 300 observations"},
        {"graph line y x if c == 1, saving(c)", "99 of 300 observations"},
        // z is missing wherever c is 2: those rows feed no bar.
        {"graph bar z, over(c) saving(d)", "200 of 300 observations"},
        // Rows without a by() group draw no curve; the bars draw them as a group of their own.
        {"graph kdensity y, by(b3) saving(e)", "270 of 300 observations"},
        {"graph groupbar y, over(c) by(b3) saving(f)", "300 observations"},
        {"graph pie, over(c) saving(g)", "300 observations"},
    };
    for (const auto& [line, made_from] : cases) {
        ASSERT_EQ(run_line(session, line).error, "") << line;
        const std::string file = std::string(line).substr(std::string(line).find("saving(") + 7, 1);
        EXPECT_EQ(member(file + ".html", "madeFrom"), made_from) << line;
    }
    // A coefficient plot counts the model's estimation sample, not the rows in memory.
    auto table = std::make_shared<CoefTable>();
    table->command = "regress";
    table->terms = {{"x", 1, 0.5, 1.5}};
    table->observations = 120;
    session.coef_table = table;
    ASSERT_EQ(run_line(session, "coefplot, saving(model)").error, "");
    EXPECT_EQ(member("model.html", "madeFrom"), "120 of 300 observations");
}

TEST_F(MessyData, NotesSayWhatIsLeftOutOrThinned) {
    const std::pair<const char*, const char*> cases[] = {
        {"graph bar (sum) z if c == 2 | c == 1, over(c) saving(a)",
         "2 has no values of z, so it is left out."},
        {"graph dot (count) z, over(c) saving(b)", "2 has no values of z, so it is left out."},
        {"graph stackarea id, over(x) by(c) saving(c)",
         "1 row has no value of x, so it is left out."},
        {"graph pie z, over(c60) saving(d)",
         "20 groups have no values of z, so they are left out: 2, 5, 8, 11, 14 and 15 more."},
        {"graph bar y, over(c) saving(e)", "(none)"},
    };
    for (const auto& [line, note] : cases) {
        ASSERT_EQ(run_line(session, line).error, "") << line;
        const std::string file = std::string(line).substr(std::string(line).find("saving(") + 7, 1);
        const io::json::Value data = page_data(file + ".html");
        std::string shown = "(none)";
        for (const auto& m : data.object())
            if (m.key == "note") shown = m.value.string();
        EXPECT_EQ(shown, note) << line;
    }
}

}  // namespace
}  // namespace quobel::charts
