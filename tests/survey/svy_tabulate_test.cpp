// svy: tabulate through the session: its refusals, the forms that reach it, level labels and
// the stored results with and without a test.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "session/session.h"

namespace quobel::survey {
namespace {

// Returns the message of a thrown Error, so a refusal can be compared as plain text. A line that
// runs gives "(ran)", which matches no expected message, so an unexpected success fails the
// comparison. Exceptions of other types are not caught and fail the test.
std::string failure_of(Session& session, const std::string& line) {
    try {
        session.run(line);
    } catch (const Error& error) {
        return error.what();
    }
    return "(ran)";
}

// The frame is made in python mode, then the language goes back to stata, which the svy lines
// need. u restarts at 1 in the second stratum s, so units are told apart only by s and u together:
// 8 units in 2 strata. c has a single level and one missing value; m alternates numbers and text
// for the refusal.
void load(Session& session) {
    session.run("set language python");
    session.run(
        "df = pd.DataFrame({'a': [1.0, 1.0, 2.0, 2.0, 1.0, 2.0, 1.0, 2.0], "
        "'b': [1, 2, 1, 2, 2, 1, 1, 2], 'c': [1, 1, 1, 1, 1, 1, None, 1], "
        "'w': [1.0, 2.0, 1.5, 1.0, 2.0, 1.0, 3.0, 1.0], 's': [1, 1, 1, 1, 2, 2, 2, 2], "
        "'u': [1, 2, 3, 4, 1, 2, 3, 4], 'm': [1, 'x', 2, 'y', 1, 1, 2, 2]})");
    session.run("set language stata");
}

TEST(SvyTabulate, MessageTable) {
    Session session;
    EXPECT_EQ(failure_of(session, "svy: tabulate a"), "no variables defined");
    load(session);
    // Data now exist, so the refusal moves on to the next thing that is needed, the survey design.
    EXPECT_EQ(failure_of(session, "svy: tabulate a"),
              "data not set up for survey estimation; use svyset");
    session.run("svyset u [pw=w], strata(s)");
    session.run("svy: tabulate a b");
    // This is a copy, so it keeps the results of the good table while the refused lines run.
    const ResultMap before = session.results.e;
    // Clashing options are named in the fixed order row, column, count, whatever order was typed:
    // "column row count" shows this. "a a" counts as one variable, so column is refused there just
    // as row is for a alone.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"svy: tabulate", "svy: tabulate what?"},
        {"svy: tabulate a [pw=w]",
         "under svy: the weights come from svyset, so leave [pw=...] off the command"},
        {"svy: tabulate a b c", "svy: tabulate takes one or two variables"},
        {"svy: tabulate nosuch", "variable nosuch not found"},
        {"svy: tabulate a b, count row",
         "choose one of row, count: they are three different tables"},
        {"svy: tabulate a b, column row count",
         "choose one of row, column, count: they are three different tables"},
        {"svy: tabulate a, row", "row needs two variables: it is a share within a row or column"},
        {"svy: tabulate a a, column",
         "column needs two variables: it is a share within a row or column"},
        {"svy: tabulate a b, col",
         "option col not allowed; svy_tabulate takes ci, column, count, row, se"},
        {"svy: tabulate a if a > 5", "no observations left to tabulate"},
        {"svy: tabulate m", "m mixes numbers and text, so its levels have no order"},
    };
    for (const auto& [line, message] : cases) {
        EXPECT_EQ(failure_of(session, line), message) << line;
        // A refused line must leave the stored results of the last good table as they were.
        EXPECT_EQ(session.results.e, before) << line << " changed e()";
    }
}

TEST(SvyTabulate, FormsThatReachIt) {
    Session session;
    load(session);
    session.run("svyset u [pw=w], strata(s)");
    // The output of the full spelling is the reference. The other forms must match it character
    // for character, including the last one, which names no subcommand.
    const std::string full = session.run("svy: tabulate a b, row");
    for (const char* line :
         {"svy: tab a b, row", "svy_tabulate a b, row", "svy_tab a b, row", "svy a b, row"})
        EXPECT_EQ(session.run(line), full) << line;
    // The comparisons above would also hold if every form ignored the option, so this checks that
    // row took effect.
    EXPECT_NE(full.find("Key: row proportions"), std::string::npos);
}

TEST(SvyTabulate, StoredResultsAndLabels) {
    Session session;
    load(session);
    session.run("svyset u [pw=w], strata(s)");
    const std::string two_way = session.run("svy: tabulate a b");
    // Unlike the copy in the first test, this is a reference: it shows what e() holds after each
    // later run.
    const ResultMap& e = session.results.e;
    for (const char* key :
         {"N", "N_pop", "df_r", "N_strata", "N_psu", "r", "c", "F", "p", "chi2_p"})
        EXPECT_TRUE(e.contains(key)) << key;
    EXPECT_EQ(std::get<double>(e.at("N")), 8.0);
    // 8 units less 2 strata leave 6 degrees of freedom.
    EXPECT_EQ(std::get<double>(e.at("df_r")), 6.0);
    EXPECT_EQ(std::get<double>(e.at("c")), 2.0);
    EXPECT_NE(two_way.find("Pearson:"), std::string::npos);
    // A one-way table drops the test results an earlier table stored.
    const std::string one_way = session.run("svy: tabulate a if b == 1");
    EXPECT_FALSE(e.contains("F"));
    EXPECT_FALSE(e.contains("chi2_p"));
    // A one-way table counts as having one column.
    EXPECT_EQ(std::get<double>(e.at("c")), 1.0);
    // b is 1 in four of the eight rows. The condition narrows the observations but not the design,
    // so the unit count below stays at 8.
    EXPECT_EQ(std::get<double>(e.at("N")), 4.0);
    EXPECT_EQ(std::get<double>(e.at("N_psu")), 8.0);
    EXPECT_EQ(one_way.find("Pearson:"), std::string::npos);
    // The level prints as a float, right-aligned in a stub of 12 characters.
    EXPECT_NE(one_way.find("         1.0 |"), std::string::npos);
    // A two-way table with one column level has no test either; labels name levels by value.
    session.run("label define ones 1 \"One\"");
    session.run("label values a ones");
    // c is 1 in seven rows and missing in the other, which makes one column level.
    const std::string single = session.run("svy: tabulate a c");
    EXPECT_FALSE(e.contains("F"));
    EXPECT_EQ(single.find("Pearson:"), std::string::npos);
    // The label defined for the integer 1 is found for the float level 1.0 and takes its place in
    // the same 12 characters.
    EXPECT_NE(single.find("         One |"), std::string::npos);
}

// Every sampling unit holds g = 1 and g = 2 with one weight, so the design gives the table's
// departures from independence no variance: R's svychisq answers NaN. No test is reported and
// e() holds none, but the table says why the test is missing.
TEST(SvyTabulate, ADesignWithoutATestSaysSo) {
    Session session;
    session.run("set language python");
    session.run(
        "df = pd.DataFrame({'psu': [1, 1, 2, 2, 3, 3, 4, 4], "
        "'stratum': ['A', 'A', 'A', 'A', 'B', 'B', 'B', 'B'], "
        "'y': [10.0, 12.0, 20.0, 22.0, 30.0, 34.0, 40.0, 44.0], "
        "'w': [2.0, 2.0, 3.0, 3.0, 1.0, 1.0, 4.0, 4.0], 'g': [1, 2, 1, 2, 1, 2, 1, 2]})");
    session.run("set language stata");
    session.run("svyset psu [pw=w], strata(stratum)");
    // Units 1 and 2 lie in stratum A, 3 and 4 in B, and each splits its weight evenly between the
    // two values of g.
    const std::string out = session.run("svy: tabulate stratum g");
    EXPECT_EQ(out.find("Pearson:"), std::string::npos);
    // The search text starts with two line breaks, so it also checks that an empty line sets the
    // note apart from the table.
    EXPECT_NE(out.find("\n\n(no Design-based test: this design gives the table's departures from "
                       "independence no variance)"),
              std::string::npos)
        << out;
    // The keys must be absent, not present with NaN, so that a reader of e() can test for them.
    EXPECT_FALSE(session.results.e.contains("F"));
    EXPECT_FALSE(session.results.e.contains("p"));
    EXPECT_FALSE(session.results.e.contains("chi2_p"));
}

}  // namespace
}  // namespace quobel::survey
