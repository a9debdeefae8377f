// drop and keep: the variable form and the observation form, the labels of removed
// variables, and the refusals.
#include <gtest/gtest.h>

#include "../data_session.h"
#include "equivalents/group_wise.h"

namespace quobel::testing {
namespace {

// Column a holds 1 to 6, the row numbers, so its cells afterwards tell which rows survived. The
// second b is missing, c repeats x, y, z, and g puts rows 1, 3 and 5 in group 1, rows 2 and 4 in
// group 2 and row 6 in group 3. The order a b c g matters, because the ranges and the star in the
// tests expand in it.
Frame sample() {
    Frame df;
    df.set("a", doubles({1, 2, 3, 4, 5, 6}));
    df.set("b", doubles({10, NA, 30, 40, 50, 60}));
    df.set("c", texts({"x", "y", "z", "x", "y", "z"}));
    df.set("g", doubles({1, 2, 1, 2, 1, 3}));
    return df;
}

// One command line with all it must leave behind: the column names in order, the cells of a, the
// message and the recorded pandas lines. A line that removes columns expects an empty message; one
// that removes rows expects a count, even when that count is 0.
struct ShapeCase {
    const char* line;
    const char* names;  // the columns afterwards
    const char* a;      // column a afterwards ("" when a is gone)
    const char* text;
    std::vector<std::string> notes;
};

// The condition's translation is taken from python_of, not spelled out, so a case checks how the
// mask is assigned and used and does not pin the wording of the condition itself.
std::string mask_of(const std::string& condition) {
    return "mask = " + python_of(condition);
}

// The lines of a condition worked out within the groups of g, then `line`.
std::vector<std::string> within_g(const std::string& condition, const std::string& line) {
    std::vector<std::string> lines =
        equivalents::group_wise_lines("mask", {"g"}, python_of(condition));
    // The line that reads the mask goes last, since the group-wise lines before it are what assign
    // the mask.
    lines.push_back(line);
    return lines;
}

TEST(DropKeep, ChangeTheShapeAndNoteTheLine) {
    SKIP_UNLESS_ENGINE_HANDLES("x > 1");
    // In "drop if b > 35" the cells NA, 40, 50 and 60 go, which leaves a at 1 and 3. In "keep if c
    // == \"x\" in 1/3" the texts match in rows 1 and 4, the range leaves only row 1, and so 5 are
    // deleted. Both by-group lines keep rows 1, 2 and 6, the first of each group. A list keeps its
    // written order: "keep c a" also puts c before a, and c-g followed by a is recorded as c, g,
    // a.
    const ShapeCase cases[] = {
        {"drop b", "a c g", "float64 1.0 2.0 3.0 4.0 5.0 6.0", "", {"df = df.drop(columns=['b'])"}},
        {"drop c-g a", "b", "", "", {"df = df.drop(columns=['c', 'g', 'a'])"}},
        {"keep c a", "c a", "float64 1.0 2.0 3.0 4.0 5.0 6.0", "", {"df = df[['c', 'a']]"}},
        {"keep *",
         "a b c g",
         "float64 1.0 2.0 3.0 4.0 5.0 6.0",
         "",
         {"df = df[['a', 'b', 'c', 'g']]"}},
        {"drop if a < 3",
         "a b c g",
         "float64 3.0 4.0 5.0 6.0",
         "(2 observations deleted)",
         {mask_of("a < 3"), "df = df[~mask].reset_index(drop=True)"}},
        {"drop if a > 100",
         "a b c g",
         "float64 1.0 2.0 3.0 4.0 5.0 6.0",
         "(0 observations deleted)",
         {mask_of("a > 100"), "df = df[~mask].reset_index(drop=True)"}},
        // A missing b is greater than every number.
        {"drop if b > 35",
         "a b c g",
         "float64 1.0 3.0",
         "(4 observations deleted)",
         {mask_of("b > 35"), "df = df[~mask].reset_index(drop=True)"}},
        {"keep in 2/3",
         "a b c g",
         "float64 2.0 3.0",
         "(4 observations deleted)",
         {"mask = (np.arange(1, len(df) + 1) >= 2) & (np.arange(1, len(df) + 1) <= 3)",
          "df = df[mask].reset_index(drop=True)"}},
        {"keep if c == \"x\" in 1/3",
         "a b c g",
         "float64 1.0",
         "(5 observations deleted)",
         {mask_of("c == \"x\""),
          "mask = mask & ((np.arange(1, len(df) + 1) >= 1) & (np.arange(1, len(df) + 1) <= "
          "3))",
          "df = df[mask].reset_index(drop=True)"}},
        {"drop in 6",
         "a b c g",
         "float64 1.0 2.0 3.0 4.0 5.0",
         "(1 observations deleted)",
         {"mask = (np.arange(1, len(df) + 1) >= 6) & (np.arange(1, len(df) + 1) <= 6)",
          "df = df[~mask].reset_index(drop=True)"}},
        // Under by the condition is worked out within each group: the first row of each.
        {"by g: keep if _n == 1", "a b c g", "float64 1.0 2.0 6.0", "(3 observations deleted)",
         within_g("_n == 1", "df = df[mask].reset_index(drop=True)")},
        {"by g: drop if _n > 1", "a b c g", "float64 1.0 2.0 6.0", "(3 observations deleted)",
         within_g("_n > 1", "df = df[~mask].reset_index(drop=True)")},
    };
    for (const ShapeCase& c : cases) {
        // Each case needs its own session and frame, because drop and keep change the data held by
        // the session.
        Session session;
        session.df = sample();
        const Outcome outcome = run_line(session, c.line);
        // A line that fails ends the test here, as the checks on its data would mean little. The
        // later checks let the loop go on, and the streamed line says which case was wrong.
        ASSERT_EQ(outcome.error, "") << c.line;
        EXPECT_EQ(outcome.text, c.text) << c.line;
        EXPECT_EQ(names_of(*session.df), c.names) << c.line;
        // An empty string means that a was removed, so the column must not be asked for.
        if (*c.a) {
            EXPECT_EQ(shown(session.df->column("a")), c.a) << c.line;
        }
        EXPECT_EQ(outcome.notes, c.notes) << c.line;
    }
}

// The condition g == 1 removes rows 1, 3 and 5. Rows 2, 4 and 6 must stay lined up in the other
// columns: b gives NA, 40, 60 and c gives y, x, z, with the missing cell moving along with its
// row.
TEST(DropKeep, RemovedRowsTakeEveryColumnAlong) {
    SKIP_UNLESS_ENGINE_HANDLES("x > 1");
    Session session;
    session.df = sample();
    ASSERT_EQ(run_line(session, "drop if g == 1").error, "");
    EXPECT_EQ(shown(session.df->column("b")), "float64 NA 40.0 60.0");
    EXPECT_EQ(shown(session.df->column("c")), "object 'y' 'x' 'z'");
}

TEST(DropKeep, ThousandsInTheCount) {
    SKIP_UNLESS_ENGINE_HANDLES("x > 1");
    Session session;
    session.df = Frame();
    // The values are 0 to 1499, so x >= 10 removes 1500 - 10 = 1490 rows, enough for the message
    // to need a comma.
    std::vector<double> values(1500);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
    // The vector is moved into the column and must not be read after this.
    session.df->set("x", Column(std::move(values)));
    EXPECT_EQ(run_line(session, "drop if x >= 10").text, "(1,490 observations deleted)");
    EXPECT_EQ(session.df->nrows(), 10u);
}

TEST(DropKeep, ForgetTheLabelsOfRemovedVariables) {
    Session session;
    session.df = sample();
    ASSERT_EQ(run_line(session, "label variable b \"Bee\"").error, "");
    ASSERT_EQ(run_line(session, "label variable c \"Sea\"").error, "");
    ASSERT_EQ(run_line(session, "label define yn 1 \"yes\"").error, "");
    // Both a and b use the set yn, so removing b can be told apart from removing the set or the
    // link that a still has.
    ASSERT_EQ(run_line(session, "label values a b yn").error, "");
    ASSERT_EQ(run_line(session, "keep a c").error, "");
    // A removed variable must vanish from the variable labels, the value labels and the uses of
    // label sets alike. An entry left behind would attach to a later variable of the same name.
    EXPECT_EQ(session.label_of("b"), "");
    EXPECT_EQ(session.label_of("c"), "Sea");
    EXPECT_EQ(session.value_labels.count("b"), 0u);
    EXPECT_EQ(session.label_uses.count("b"), 0u);
    EXPECT_EQ(session.label_uses.at("a"), "yn");
    // The set itself stays.
    EXPECT_EQ(session.label_sets.count("yn"), 1u);

    // With no columns left, the per-variable maps must be empty too, and generate is refused just
    // as in a session that never had data.
    ASSERT_EQ(run_line(session, "drop _all").error, "");
    EXPECT_TRUE(session.variable_labels.empty());
    EXPECT_TRUE(session.label_uses.empty());
    EXPECT_EQ(run_line(session, "generate z = 1").error, "no variables defined");
}

TEST(DropKeep, Refusals) {
    // An empty message accepts whatever error is given, as long as there is one.
    const std::pair<const char*, const char*> refusals[] = {
        {"drop", "drop what? give variables or an if condition"},
        {"keep", "keep what? give variables or an if condition"},
        // A wildcard that matches nothing is refused by name, as a missing name is.
        {"drop zz*", "variable zz* not found"},
        {"drop nosuch", "variable nosuch not found"},
        {"keep a-nosuch", "variable range a-nosuch not found"},
        {"drop a if b == 1", "drop takes either a varlist or if/in, not both"},
        {"keep a in 1/2", "keep takes either a varlist or if/in, not both"},
        {"drop if nosuch > 1", ""},
        {"drop a [fw=b]", "drop does not take weights"},
        {"keep a, x", "option x not allowed; keep takes no options"},
    };
    for (const auto& [line, message] : refusals) {
        Session session;
        session.df = sample();
        const Outcome outcome = run_line(session, line);
        EXPECT_NE(outcome.error, "") << line;
        if (*message) {
            EXPECT_EQ(outcome.error, message) << line;
        }
        // A refused line must leave the shape alone; the names and the row count are compared
        // here, not the cells.
        EXPECT_EQ(names_of(*session.df), "a b c g") << line;
        EXPECT_EQ(session.df->nrows(), 6u) << line;
    }
    // This session never gets a frame, so the lack of data is reported even though the condition
    // names no variable.
    Session empty;
    EXPECT_EQ(run_line(empty, "drop if 1").error, "no variables defined");
}

}  // namespace
}  // namespace quobel::testing
