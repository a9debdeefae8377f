// The shapes a line is printed for are read from the line and from the data it ran on, and a
// shape no comparison case ran takes the checked note away.
#include <gtest/gtest.h>

#include "equivalents/r_block.h"
#include "equivalents/r_shapes.h"
#include "lang/command.h"
#include "session/session.h"

namespace quobel::equivalents {
namespace {

const std::string STAFF = std::string(QUOBEL_TEST_DATA) + "/equivalents/python/fixtures/staff.dta";

// The line is run before its shapes are asked for, so r_for and r_shapes both see the session as
// the command left it. The text is then parsed again to get the Command they take.
std::set<std::string> shapes_of(const std::vector<std::string>& setup, const std::string& name,
                                const std::string& line) {
    Session session;
    session.run("use \"" + STAFF + "\", clear");
    for (const std::string& step : setup) session.run(step);
    session.run(line);
    EXPECT_EQ(session.return_code, 0) << line;
    const Command command = *parse_command(line);
    return r_shapes(name, command, session, r_for(name, command, session));
}

TEST(RShapes, ComeFromTheLineAndItsData) {
    struct Case {
        std::vector<std::string> setup;
        const char* name;
        const char* line;
        std::set<std::string> shapes;
    };
    // The sets are compared whole, so an extra shape fails a case just as a missing one does. In
    // the second collapse the mean already takes the name salary, and the sd then reads salary as
    // its source, which adds a shape. Lowering first before the sort keeps the capitals shape out,
    // while Ann-Marie has both capitals and a hyphen and brings it in.
    const Case cases[] = {
        {{}, "collapse", "collapse (mean) salary, by(dept)", {"collapse: by()"}},
        {{},
         "collapse",
         "collapse (mean) salary (sd) sdsal=salary, by(dept)",
         {"collapse: by()", "collapse: a result named as a source read later"}},
        {{"replace dept = . in 1"},
         "collapse",
         "collapse (mean) salary [aw=w], by(dept)",
         {"collapse: by()", "collapse: weights", "collapse: a missing by() group"}},
        {{}, "sort", "sort age", {}},
        {{"replace first = lower(first)"}, "sort", "sort first", {"sort: a text key"}},
        {{"replace first = \"Ann-Marie\" in 1"},
         "gsort",
         "gsort -first",
         {"gsort: a text key", "gsort: a text key with capitals or punctuation",
          "gsort: a descending key"}},
        {{}, "regress", "regress salary age", {}},
        {{"replace w = 0 in 1/3"},
         "regress",
         "regress salary age [pw=w]",
         {"regress: weights", "regress: zero weights"}},
        {{},
         "tabulate",
         "tabulate dept level, column",
         {"tabulate: two variables", "tabulate: col"}},
        {{}, "tsset", "tsset dept id", {"tsset: a panel"}},
        {{}, "summarize", "summarize salary", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(shapes_of(c.setup, c.name, c.line), c.shapes) << c.line;
}

TEST(RShapes, AShapeNoCaseRanLeavesTheRUnchecked) {
    const std::vector<std::string> lines = {"df <- df[order(df$age, method = \"radix\"), ]"};
    const std::string run = checked_note("sort");
    // Without this check the comparisons with run below could hold even if sort had no checked
    // note to lose.
    ASSERT_NE(run.find("was run in a real R"), std::string::npos);
    EXPECT_EQ(checked_note("sort", lines, {}), run);
    EXPECT_EQ(checked_note("sort", lines, {"sort: a shape no case ran"}), checked_note(""));
    // The shapes in this table are tried with sort whatever command their prefix names, so the
    // note depends on a shape being in the table and not on its belonging to the command.
    for (const std::string& shape : COMMAND_CASE_R_SHAPES)
        EXPECT_EQ(checked_note("sort", lines, {shape}), run) << shape;
}

}  // namespace
}  // namespace quobel::equivalents
