// stset and sts through the session as a user types them: the failure forms, the order of the
// refusals (each leaving everything as it was), the marker columns, the stored results, and
// the sts subcommand words, grouping and at() listing.
#include <gtest/gtest.h>

#include "../data/data_session.h"
#include "charts/payload.h"
#include "io/json/json_text.h"
#include "lang/command.h"
#include "session/survival_settings.h"
#include "survival/sts.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace quobel::testing {
namespace {

// Months is zero in row 3, missing in row 4 and negative in row 8, so stset leaves out those three
// and keeps seven. Of the seven, left is 1 in rows 1, 6 and 9. Row 7 has a usable time but a
// missing left, and counts as censored rather than excluded. Many expected texts below rest on
// these positions.
Frame ten_rows() {
    Frame df;
    df.set("months", doubles({5, 12, 0, NA, 30, 7, 18, -2, 24, 9}));
    df.set("left", doubles({1, 0, 1, 1, 0, 1, NA, 0, 1, 0}));
    df.set("status", ints({1, 2, 3, 2, 0, 3, 1, 2, 2, 0}));
    df.set("grade", ints({1, 2, 3, 2, 0, 3, 1, 2, 2, 0}));
    return df;
}

TEST(Stset, FailureForms) {
    struct Case {
        const char* option;
        const char* condition;  // the Failure event line, or the refusal
        const char* event_note;
        // The expected _d in row order; rows 3, 4 and 8 are 0 whatever the failure column says,
        // because their times are unusable.
        const char* d;
    };
    // Codes come out sorted and without duplicates, however they were separated. For status==2 3
    // the codes match rows 2, 3, 4, 6, 8 and 9, of which 2, 6 and 9 have usable times. An empty
    // code list is accepted and nobody fails. The printed condition rounds to six significant
    // digits (1.23457e+06) while the note keeps 1234567.0. In the notes, status stands for
    // whichever failure column was given, left and outcome too.
    const Case cases[] = {
        {"left", "left != 0 & left < .", "status.notna() & (status != 0)", "1 0 0 0 0 1 0 0 1 0"},
        {"left==1", "left == 1", "status.isin([1.0])", "1 0 0 0 0 1 0 0 1 0"},
        {"status==2 3", "status == 2 3", "status.isin([2.0, 3.0])", "0 1 0 0 0 1 0 0 1 0"},
        {"status==2,3", "status == 2 3", "status.isin([2.0, 3.0])", "0 1 0 0 0 1 0 0 1 0"},
        {"status==3 2", "status == 2 3", "status.isin([2.0, 3.0])", "0 1 0 0 0 1 0 0 1 0"},
        {" status == 3 , 2 ", "status == 2 3", "status.isin([2.0, 3.0])", "0 1 0 0 0 1 0 0 1 0"},
        {"status==", "status == ", "status.isin([])", "0 0 0 0 0 0 0 0 0 0"},
        {"status==2.5", "status == 2.5", "status.isin([2.5])", "0 0 0 0 0 0 0 0 0 0"},
        {"status==1234567 0.00001", "status == 1e-05 1.23457e+06",
         "status.isin([1e-05, 1234567.0])", "0 0 0 0 0 0 0 0 0 0"},
        // Texts in quotes: outcome D died, C censored, X died of another cause; a missing text
        // is censored.
        {"outcome==\"D\"", "outcome == \"D\"", "status.isin(['D'])", "1 0 0 0 0 0 0 0 1 0"},
        {"outcome == \"X\" \"D\"", "outcome == \"D\" \"X\"", "status.isin(['D', 'X'])",
         "1 0 0 0 0 1 0 0 1 0"},
        {"outcome == \"D\",\"X\",\"D\"", "outcome == \"D\" \"X\"", "status.isin(['D', 'X'])",
         "1 0 0 0 0 1 0 0 1 0"},
        {"outcome == \"d\"", "outcome == \"d\"", "status.isin(['d'])", "0 0 0 0 0 0 0 0 0 0"},
    };
    for (const Case& c : cases) {
        Session session;
        session.df = ten_rows();
        // Row 7 is missing and row 10 is an empty text; neither equals a code, so both count as
        // censored. The D in rows 3 and 8 does not count either, as those times are unusable.
        session.df->set("outcome",
                        texts({"D", "C", "D", "X", "C", "X", std::nullopt, "D", "D", ""}));
        const Outcome outcome =
            run_line(session, std::string("stset months, failure(") + c.option + ")");
        ASSERT_EQ(outcome.error, "") << c.option;
        EXPECT_NE(outcome.text.find("         Failure event: " + std::string(c.condition) + "\n"),
                  std::string::npos)
            << c.option << "\n"
            << outcome.text;
        // The notes are indexed up to 4 below, so a wrong count has to stop the test here.
        ASSERT_EQ(outcome.notes.size(), 7u);
        EXPECT_EQ(outcome.notes[4],
                  "df[\"_d\"] = ((" + std::string(c.event_note) + ") & valid).astype(int)");
        EXPECT_EQ(shown(session.df->column("_d")), std::string("int64 ") + c.d) << c.option;
        // A single quote in the expected note marks the cases whose codes are texts, so the table
        // needs no extra column for it.
        const bool text = std::string(c.event_note).find('\'') != std::string::npos;
        // Text codes compare the texts themselves; number codes read the column as numbers.
        EXPECT_EQ(outcome.notes[1].starts_with("status = pd.to_numeric("), !text) << c.option;
        EXPECT_EQ(session.st->texts.has_value(), text) << c.option;
    }
}

TEST(Stset, RefusalsInTheirOrderChangeNothing) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Where a line has several faults, the message shows which check comes first: a missing
    // failure() is reported before id(), an unknown failure variable before id(), and enter()
    // before scale() although scale is written first. grade>=2 is no supported form, so the whole
    // text is looked up as a variable name. Left differs from left, since names are
    // case-sensitive.
    const Case cases[] = {
        {"stset nosuch, failure(left)", "variable nosuch not found"},
        {"stset months left, failure(left)",
         "stset takes one time variable: stset months, failure(left)"},
        {"stset, failure(left)", "stset takes one time variable: stset months, failure(left)"},
        {"stset months", "stset needs failure(): which variable says the event happened?"},
        {"stset months, failure", "stset needs failure(): which variable says the event happened?"},
        {"stset months, failure()",
         "stset needs failure(): which variable says the event happened?"},
        {"stset months, id(status)",
         "stset needs failure(): which variable says the event happened?"},
        {"stset months, failure(left!=0)",
         "failure(var!=#) is not supported; use failure(var==#) or failure(var)"},
        {"stset months, failure(grade>=2)", "variable grade>=2 not found"},
        {"stset months, failure(Left)", "variable Left not found"},
        {"stset months, failure(nosuch) id(status)", "variable nosuch not found"},
        {"stset months, failure(left) id(status)",
         "stset option id() is not supported yet: only one row per subject, all entering at time "
         "0"},
        {"stset months, failure(left) scale(2) enter(x)",
         "stset option enter() is not supported yet: only one row per subject, all entering at "
         "time 0"},
        {"stset months if left == 1, failure(left)", "stset does not take if or in"},
        {"stset months in 1/3, failure(left)", "stset does not take if or in"},
        {"stset months [pw=left], failure(left)", "stset does not take weights"},
        {"stset months, failure(status==2 x)",
         "failure() codes are numbers or texts in quotes: x is neither"},
        {"stset months, failure(status==2 \"x\")",
         "failure() codes are either all numbers or all texts in quotes"},
        {"stset months, failure(status==\"D\")",
         "failure() codes must be numbers; status is numeric"},
        {"stset months, failure(status==\"D)", "failure() has a code whose quote is never closed"},
        {"stset months, failure(left) title(x)",
         "option title not allowed; stset takes enter, exit, failure, id, origin, scale"},
    };
    for (const Case& c : cases) {
        Session session;
        session.df = ten_rows();
        ASSERT_EQ(run_line(session, "stset months, failure(left)").error, "");
        // Each case starts from an accepted stset and keeps a copy of its frame and settings,
        // because a refusal must leave an earlier declaration standing, not merely avoid making a
        // new one.
        const Frame before = *session.df;
        const auto settings = session.st;
        const Outcome outcome = run_line(session, c.line);
        // The message is searched for inside the error, so longer text around it is accepted here.
        EXPECT_NE(outcome.error.find(c.message), std::string::npos)
            << c.line << " gave: " << outcome.error;
        EXPECT_EQ(names_of(*session.df), names_of(before)) << c.line;
        EXPECT_EQ(session.st, settings) << c.line;
        // 7 is the count stored by the accepted stset above, so a refusal that cleared or
        // recomputed r() would show.
        EXPECT_EQ(session.evaluate_scalar("r(N_sub)").number(), 7.0) << c.line;
    }
}

TEST(Stset, AColumnOfWordsNeedsTextCodes) {
    // Numbers, or no codes, cannot tell the words of a text column apart: refused, with the
    // form that can. A text column of numbers is read as numbers, as before.
    Session session;
    session.df = ten_rows();
    session.df->set("outcome", texts({"D", "C", "D", "X", "C", "X", std::nullopt, "D", "D", ""}));
    // The same zeros and ones as left except in row 8, whose time is unusable anyway, so
    // failure(coded) must give the _d that failure(left) gives.
    session.df->set("coded", texts({"1", "0", "1", "1", "0", "1", std::nullopt, "0", "1", "0"}));
    for (const char* option : {"outcome", "outcome==1"})
        EXPECT_EQ(run_line(session, std::string("stset months, failure(") + option + ")").error,
                  "failure() codes must be numbers; outcome is text: give its codes in quotes, "
                  "as in failure(outcome == \"D\")")
            << option;
    // No stset has succeeded in this session yet, so the refusals must leave it without any
    // settings at all.
    EXPECT_FALSE(session.st);
    ASSERT_EQ(run_line(session, "stset months, failure(coded)").error, "");
    EXPECT_EQ(shown(session.df->column("_d")), "int64 1 0 0 0 0 1 0 0 1 0");
}

TEST(Stset, InfiniteTimesAreRefusedByName) {
    Session session;
    session.df = ten_rows();
    // The infinite value stands in row 3; the missing and negative times elsewhere would merely be
    // excluded, but this one refuses the whole command.
    session.df->set("spell", doubles({5, 12, INFINITY, NA, 30, 7, 18, -2, 24, 9}));
    EXPECT_EQ(run_line(session, "stset spell, failure(left)").error, "spell holds infinite values");
    EXPECT_FALSE(session.st);
    EXPECT_FALSE(session.df->has("_t"));
    // Declared, then _t made infinite: every survival command refuses it.
    ASSERT_EQ(run_line(session, "stset months, failure(left)").error, "");
    // stset would never store an infinite _t itself, so the column is overwritten directly to
    // reach the check that the three commands make on their own.
    session.df->set("_t", doubles({INFINITY, 12, NA, NA, 30, 7, 18, NA, 24, 9}));
    for (const char* line : {"sts list", "sts test grade", "stcox grade"})
        EXPECT_EQ(run_line(session, line).error, "_t holds infinite values") << line;
}

TEST(Stset, MarkerColumnsAndStoredResults) {
    Session session;
    session.df = ten_rows();
    ASSERT_EQ(run_line(session, "stset months, failure(left)").error, "");
    // A reference into the session's frame, used up to the second stset; after that the test goes
    // through session.df again.
    const Frame& df = *session.df;
    EXPECT_EQ(names_of(df), "months left status grade _st _d _t _t0");
    // Row 7 stays in although its left is missing: only the time decides whether a row is usable.
    EXPECT_EQ(shown(df.column("_st")), "int64 1 1 0 0 1 1 1 0 1 1");
    // Excluded rows hold NA in _t and _t0, while _st and _d hold 0 there and so stay whole-number
    // columns.
    EXPECT_EQ(shown(df.column("_t")), "float64 5.0 12.0 NA NA 30.0 7.0 18.0 NA 24.0 9.0");
    EXPECT_EQ(shown(df.column("_t0")), "float64 0.0 0.0 NA NA 0.0 0.0 0.0 NA 0.0 0.0");
    EXPECT_EQ(session.evaluate_scalar("r(N_sub)").number(), 7);
    EXPECT_EQ(session.evaluate_scalar("r(N_fail)").number(), 3);
    // Time at risk summed over the seven usable rows: 5 + 12 + 30 + 7 + 18 + 24 + 9 = 105.
    EXPECT_EQ(session.evaluate_scalar("r(t)").number(), 105);
    ASSERT_TRUE(session.st);
    EXPECT_EQ(session.st->time, "months");
    EXPECT_EQ(session.st->fail, "left");
    // failure(left) gives no codes, and that is kept as an unset value rather than as a list.
    EXPECT_FALSE(session.st->values);

    // Declared again from the previous _t and _d: the four columns are made anew, still last.
    ASSERT_EQ(run_line(session, "stset _t, failure(_d)").error, "");
    EXPECT_EQ(names_of(*session.df), "months left status grade _st _d _t _t0");
    // The new columns are computed from the old _t and _d, so those must be read before they are
    // replaced. The three excluded rows now have a missing _t and are excluded again, which keeps
    // the count at 7.
    EXPECT_EQ(shown(session.df->column("_d")), "int64 1 0 0 0 0 1 0 0 1 0");
    EXPECT_EQ(session.evaluate_scalar("r(N_sub)").number(), 7);
}

TEST(Stset, WholeNumberTimesKeepTheirKindAndTextTimesAreRead) {
    Session session;
    session.df = Frame();
    session.df->set("t", ints({3, 1, 2}));
    session.df->set("d", ints({1, 0, 1}));
    ASSERT_EQ(run_line(session, "stset t, failure(d)").error, "");
    // No row is excluded here, so no NA is needed and the times stay int64 rather than turning
    // into floats.
    EXPECT_EQ(shown(session.df->column("_t")), "int64 3 1 2");
    const Outcome no_exclusions = run_line(session, "stset t, failure(d)");
    EXPECT_NE(no_exclusions.text.find("        0  exclusions\n"), std::string::npos);

    session.df = Frame();
    // "abc" and the empty text cannot be read as numbers and count as missing times, not as an
    // error. Likewise the "x" in d makes row 4 censored: unlike a column of words, a column with
    // some numbers in it is accepted.
    session.df->set("t", texts({"12", "abc", "", "4"}));
    session.df->set("d", texts({"1", "1", "0", "x"}));
    const Outcome outcome = run_line(session, "stset t, failure(d)");
    ASSERT_EQ(outcome.error, "");
    EXPECT_NE(outcome.text.find("        2  exclusions (2 missing time, 0 time not above 0)"),
              std::string::npos);
    EXPECT_EQ(shown(session.df->column("_d")), "int64 1 0 0 0");
}

TEST(Stset, NoUsableRow) {
    Session session;
    session.df = Frame();
    // Zero, negative and missing: one row for each way a time can be unusable. stset still
    // succeeds and stores zeros; it is sts list that refuses.
    session.df->set("t", doubles({0, -1, NA}));
    session.df->set("d", ints({1, 1, 1}));
    const Outcome outcome = run_line(session, "stset t, failure(d)");
    ASSERT_EQ(outcome.error, "");
    const std::string last = outcome.text.substr(outcome.text.rfind('\n') + 1);
    // With no usable row there is no largest time, so nan is printed in the same ten-character
    // field a number would take.
    EXPECT_EQ(last, std::string(38, ' ') + "Last observed exit t =" + "       nan");
    EXPECT_EQ(session.evaluate_scalar("r(N_sub)").number(), 0);
    EXPECT_EQ(session.evaluate_scalar("r(t)").number(), 0);
    EXPECT_EQ(run_line(session, "sts list").error, "no observations");
}

TEST(Sts, SubcommandWords) {
    struct Case {
        const char* line;
        const char* error;  // "" when it lists
    };
    // list may be shortened down to l and written in capitals, while graph and test must be
    // spelled out. An unknown word is echoed in lower case: Foo becomes foo. A variable or
    // wilcoxon after list changes nothing. In the ytitle line the option is refused before dept,
    // which does not exist, is looked up.
    const Case cases[] = {
        {"sts", "sts what? list, graph or test"},
        {"sts list", ""},
        {"sts lis", ""},
        {"sts li", ""},
        {"sts l", ""},
        {"sts LIST", ""},
        {"sts list months", ""},
        {"sts list, wilcoxon", ""},
        {"sts gr", "sts gr is not supported; the subcommands are list, graph and test"},
        {"sts grap", "sts grap is not supported; the subcommands are list, graph and test"},
        {"sts t", "sts t is not supported; the subcommands are list, graph and test"},
        {"sts Foo", "sts foo is not supported; the subcommands are list, graph and test"},
        {"sts list [fw=status]", "sts does not take weights"},
        {"sts list using x.dta", "sts does not take using"},
        {"sts list, title(x)", "title() is an option of sts graph only"},
        {"sts graph, at(5)",
         "sts graph does not take at; it takes by, saving, title, xtitle and ytitle"},
        {"sts graph, wilcoxon",
         "sts graph does not take wilcoxon; it takes by, saving, title, xtitle and ytitle"},
        {"sts test dept, ytitle(x)", "ytitle() is an option of sts graph only"},
        {"sts list, note(x)",
         "option note not allowed; sts takes at, by, cox, peto, saving, "
         "strata, title, tware, wilcoxon, xtitle, ytitle"},
    };
    Session session;
    session.df = ten_rows();
    ASSERT_EQ(run_line(session, "stset months, failure(left)").error, "");
    // The listing that the accepted spellings must reproduce character for character.
    const std::string plain = run_line(session, "sts list").text;
    for (const Case& c : cases) {
        const Outcome outcome = run_line(session, c.line);
        EXPECT_EQ(outcome.error, c.error) << c.line;
        if (*c.error == '\0') {
            EXPECT_EQ(outcome.text, plain) << c.line;
        }
    }
}

TEST(Sts, NeedsStsetData) {
    Session session;
    EXPECT_EQ(run_line(session, "sts list").error, "no variables defined");
    session.df = ten_rows();
    EXPECT_EQ(run_line(session, "sts list").error, "data not st; use stset first");
    ASSERT_EQ(run_line(session, "stset months, failure(left)").error, "");
    // Having run stset is not enough: without the _t column the data count as undeclared again.
    ASSERT_EQ(run_line(session, "drop _t").error, "");
    EXPECT_EQ(run_line(session, "sts list").error, "data not st; use stset first");
}

TEST(Sts, GroupsInValueOrderWithLabels) {
    Session session;
    session.df = Frame();
    session.df->set("t", doubles({1, 2, 3, 4, 5, 6}));
    session.df->set("d", ints({1, 0, 1, 1, 1, 0}));
    // Two kinds of gap: the NA in x belongs to no group, while an empty text in s is a value and
    // forms its own group.
    session.df->set("x", doubles({2, 1, NA, 2, 1, 1}));
    session.df->set("s", texts({"b", "", "a", "b", "", "a"}));
    ASSERT_EQ(run_line(session, "stset t, failure(d)").error, "");
    const std::string by_x = run_line(session, "sts list, by(x)").text;
    EXPECT_LT(by_x.find("-> x = 1.0\n"), by_x.find("-> x = 2.0\n"));
    EXPECT_EQ(by_x.find("x = nan"), std::string::npos);
    ASSERT_EQ(run_line(session, "label define dept 1 \"Sales\" 2 \"Audit\"").error, "");
    ASSERT_EQ(run_line(session, "label values x dept").error, "");
    // Groups follow the values, not the label texts: Sales is 1 and comes before Audit, which is
    // 2, although the alphabet would reverse them.
    const std::string labelled = run_line(session, "sts list, by(x)").text;
    EXPECT_LT(labelled.find("-> x = Sales\n"), labelled.find("-> x = Audit\n"));
    // The empty text sorts ahead of a, and its heading ends right after the equals sign and a
    // space.
    const std::string by_s = run_line(session, "sts list, by(s)").text;
    EXPECT_LT(by_s.find("-> s = \n"), by_s.find("-> s = a\n"));
    EXPECT_EQ(run_line(session, "sts list, by(X)").error, "variable X not found");
    EXPECT_EQ(run_line(session, "sts list, by").text, run_line(session, "sts list").text);
    EXPECT_EQ(run_line(session, "sts list, by()").text, run_line(session, "sts list").text);
    // A by() missing on every row, or on every row the `if` keeps, leaves nothing to list.
    session.df->set("m", doubles({NA, NA, NA, NA, NA, NA}));
    // In x >= . the missing value ranks above every number, so the condition keeps exactly the row
    // where x is missing, and by(x) then has no group.
    const std::pair<const char*, const char*> empty_groups[] = {
        {"sts list, by(m)", "m has no nonmissing values to list by"},
        {"sts list, by(m) at(2 4)", "m has no nonmissing values to list by"},
        {"sts list if x >= ., by(x)", "x has no nonmissing values to list by"},
    };
    for (const auto& [line, message] : empty_groups)
        EXPECT_EQ(run_line(session, line).error, message) << line;
}

// Counts of a million and more widen their columns, headings with them, so that the listing
// still reads: each figure stands under its own heading with a space before it.
TEST(Sts, CountColumnsWidenToTheirFigures) {
    Session session;
    session.df = Frame();
    const size_t n = 1'200'000;
    // After the first 100 times are set to 1, that time has 1,200,000 at risk and 100 failures,
    // leaving 1,199,900 at risk at time 2, where all of them fail. Both count columns thus need
    // nine characters in the last row.
    std::vector<double> time(n, 2.0);
    std::vector<int64_t> died(n, 1);
    for (size_t i = 0; i < 100; ++i) time[i] = 1.0;
    // The vectors hold over a million entries and are moved into the columns instead of copied;
    // neither is used again below.
    session.df->set("t", Column(std::move(time)));
    session.df->set("d", Column(std::move(died)));
    ASSERT_EQ(run_line(session, "stset t, failure(d)").error, "");
    const std::string text = run_line(session, "sts list").text;
    const size_t at = text.find("  Time ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string heading = text.substr(at, text.find('\n', at) - at);
    const std::string last = text.substr(text.find("       2 "), 80);
    // Each count ends two columns right of its heading's end (columns 18, 28 and 35), as in the
    // usual layout.
    EXPECT_EQ(last.substr(0, 36), "       2 1,199,900 1,199,900      0 ") << text;
    // find gives where the word starts; adding its length, 5 for Total and 4 for Fail and Lost,
    // gives the column in which it ends.
    EXPECT_EQ(heading.find("Total") + 5, 16u) << heading;
    EXPECT_EQ(heading.find("Fail") + 4, 26u) << heading;
    EXPECT_EQ(heading.find("Lost") + 4, 33u) << heading;
}

TEST(Sts, AtTimesAndTheRowLimit) {
    Session session;
    session.df = Frame();
    session.df->set("t", doubles({1, 2, 2, 3}));
    session.df->set("d", ints({1, 1, 0, 1}));
    ASSERT_EQ(run_line(session, "stset t, failure(d)").error, "");
    // Blanks, commas or a mix of both separate the times, and the order written does not matter;
    // the three spellings must give one text.
    const std::string spaced = run_line(session, "sts list, at(2 0.5 2.5 9)").text;
    EXPECT_EQ(run_line(session, "sts list, at(2,0.5,2.5,9)").text, spaced);
    EXPECT_EQ(run_line(session, "sts list, at(2, 0.5 ,2.5 9)").text, spaced);
    EXPECT_EQ(run_line(session, "sts list, at").text, run_line(session, "sts list").text);
    EXPECT_EQ(run_line(session, "sts list, at()").text, run_line(session, "sts list").text);
    const std::string rule(78, '-');
    // at(,,) differs from at(): it is not empty, yet names no time. The listing then has its
    // heading but no row, so the text ends with a blank line and the rule.
    EXPECT_EQ(
        run_line(session, "sts list, at(,,)")
            .text.substr(run_line(session, "sts list, at(,,)").text.size() - (rule.size() + 2)),
        "\n\n" + rule);
    // The wording is that of Python's float(), including the quotes around the offending piece.
    EXPECT_EQ(run_line(session, "sts list, at(2 x)").error,
              "could not convert string to float: 'x'");

    std::vector<double> many(250);
    // Each of the 250 times is a distinct failure time and would make a row of its own; 100 are
    // listed, which leaves the 150 named in the last line.
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<double>(i + 1);
    session.df = Frame();
    session.df->set("t", doubles(many));
    session.df->set("d", ints(std::vector<int64_t>(250, 1)));
    ASSERT_EQ(run_line(session, "stset t, failure(d)").error, "");
    const std::string listed = run_line(session, "sts list").text;
    EXPECT_EQ(listed.substr(listed.rfind('\n') + 1),
              "(150 more rows not shown; use at() to choose the times you want)");
    // The 99 are the line breaks between 100 listed rows; the other 8 belong to the text before
    // and after them.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 3 + 3 + 99 + 1 + 1);
}

}  // namespace
}  // namespace quobel::testing

namespace quobel::testing {
namespace {

// Turns one payload entry into JSON text, so that a nested value such as the series can be
// compared whole as a single string.
std::string dumped(const charts::ChartPayload& payload, std::string_view key) {
    return io::json::dumps(charts::get(payload, key));
}

TEST(StsGraph, StepSeriesGroupsAndTheTableCut) {
    Session session;
    session.df = Frame();
    session.df->set("t", doubles({1, 2, 2, 3}));
    session.df->set("d", ints({1, 1, 0, 1}));
    ASSERT_EQ(run_line(session, "stset t, failure(d)").error, "");
    // Calls the payload builder directly, so curves and table can be checked without writing a
    // page; its refusals therefore arrive as exceptions, not as an Outcome's error.
    charts::ChartPayload payload =
        survival::sts_graph_payload(session, *parse_command("sts graph"));
    EXPECT_EQ(dumped(payload, "kind"), "\"line\"");
    // The curve starts at (0, 1). A failure time gives two points, the old height and the new one,
    // which draws the vertical step. A closing point stands at the last observed time, even when
    // that repeats a failure time: 1 + 2 * 3 + 1 = 8 points.
    EXPECT_EQ(dumped(payload, "series"),
              "[{\"name\": \"survival\", \"x\": [0.0, 1.0, 1.0, 2.0, 2.0, 3.0, 3.0, 3.0], "
              "\"y\": [1.0, 1.0, 0.75, 0.75, 0.5, 0.5, 0.0, 0.0]}]");
    EXPECT_EQ(dumped(payload, "title"), "\"Kaplan-Meier survival estimates\"");
    EXPECT_EQ(dumped(payload, "xTitle"), "\"t\"");
    EXPECT_EQ(dumped(payload, "xColumn"), "1");
    // A survivor function is drawn against the whole of 0 to 1.
    EXPECT_EQ(dumped(payload, "zeroBase"), "true");
    // One table row per curve point while the total is small.
    EXPECT_EQ(charts::get(charts::get(payload, "table").object(), "rows").array().size(), 8u);

    // The curve runs on flat to the last censoring; a group without failures is flat.
    session.df = Frame();
    session.df->set("t", doubles({1, 2, 4, 6}));
    session.df->set("d", ints({1, 0, 0, 0}));
    session.df->set("g", doubles({1, 1, 2, 2}));
    ASSERT_EQ(run_line(session, "stset t, failure(d)").error, "");
    payload = survival::sts_graph_payload(session, *parse_command("sts graph, by(g)"));
    // In group 1 the only failure is at 1 with two at risk, so the curve drops to 0.5 and runs on
    // to the censoring at 2. Group 2 has just a start and an end, at 6.
    EXPECT_EQ(dumped(payload, "series"),
              "[{\"name\": \"g = 1.0\", \"x\": [0.0, 1.0, 1.0, 2.0], \"y\": [1.0, 1.0, 0.5, 0.5]}, "
              "{\"name\": \"g = 2.0\", \"x\": [0.0, 6.0], \"y\": [1.0, 1.0]}]");

    // A by() missing on every row leaves no curve to draw, and so does one missing on every
    // row the `if` keeps.
    session.df->set("m", doubles({NA, NA, NA, NA}));
    // h has values in rows 1 and 4 only. The condition d == 0 & t < 5 keeps rows 2 and 3, so the
    // column is not empty but the selected part of it is.
    session.df->set("h", doubles({1, NA, NA, 2}));
    const std::pair<const char*, const char*> empty_groups[] = {
        {"sts graph, by(m)", "m has no nonmissing values to draw curves by"},
        {"sts graph if d == 0 & t < 5, by(h)", "h has no nonmissing values to draw curves by"},
    };
    for (const auto& [line, message] : empty_groups) {
        // Stays empty when nothing is thrown, so a payload that is wrongly built fails the
        // comparison below.
        std::string refusal;
        try {
            survival::sts_graph_payload(session, *parse_command(line));
        } catch (const StataError& error) {
            refusal = error.what();
        }
        EXPECT_EQ(refusal, message) << line;
    }

    // Nine groups are refused, eight drawn; three groups of 200 points keep 400 table rows.
    std::vector<double> t, g;
    std::vector<int64_t> d;
    // Two failure times in each of nine groups, enough to give every group a curve of its own.
    for (int group = 1; group <= 9; ++group)
        for (int k = 1; k <= 2; ++k) {
            t.push_back(k);
            d.push_back(1);
            g.push_back(group);
        }
    session.df = Frame();
    session.df->set("t", doubles(t));
    session.df->set("d", ints(d));
    session.df->set("g", doubles(g));
    ASSERT_EQ(run_line(session, "stset t, failure(d)").error, "");
    try {
        survival::sts_graph_payload(session, *parse_command("sts graph, by(g)"));
        ADD_FAILURE() << "nine groups drawn";
    } catch (const StataError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "9 groups is more than the 8 colours a chart can tell apart; filter with `if`");
    }
    // The limit is checked after the condition has taken effect and includes eight itself.
    payload = survival::sts_graph_payload(session, *parse_command("sts graph if g < 9, by(g)"));
    EXPECT_EQ(charts::get(payload, "series").array().size(), 8u);

    // The vectors are used again; without clearing them the nine small groups would be mixed into
    // the next data.
    t.clear(), d.clear(), g.clear();
    // 99 failure times give a curve of 1 + 2 * 99 + 1 = 200 points, so the three groups together
    // have 600.
    for (int group = 1; group <= 3; ++group)
        for (int k = 1; k <= 99; ++k) {
            t.push_back(k);
            d.push_back(1);
            g.push_back(group);
        }
    session.df = Frame();
    session.df->set("t", doubles(t));
    session.df->set("d", ints(d));
    session.df->set("g", doubles(g));
    ASSERT_EQ(run_line(session, "stset t, failure(d)").error, "");
    payload = survival::sts_graph_payload(session, *parse_command("sts graph, by(g)"));
    const auto& series = charts::get(payload, "series").array();
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(charts::get(series[2].object(), "x").array().size(), 200u);
    // Only the table is cut, to 400 of the 600 rows; the third series, checked just above, still
    // has its 200 points.
    EXPECT_EQ(charts::get(charts::get(payload, "table").object(), "rows").array().size(), 400u);
}

TEST(StsGraph, WritesTheKmPage) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quobel-km-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The final 1 overwrites any value already set. The variable belongs to the whole process and
    // stays set after this test.
    setenv("QUOBEL_NO_BROWSER", "1", 1);
    Session session;
    session.df = Frame();
    session.df->set("t", doubles({1, 2, 2, 3}));
    session.df->set("d", ints({1, 1, 0, 1}));
    ASSERT_EQ(run_line(session, "stset t, failure(d)").error, "");
    const std::string path = (folder / "curves.html").string();
    const Outcome outcome = run_line(session, "sts graph, saving(" + path + ")");
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text, "(graph saved to " + path + ")");
    EXPECT_TRUE(std::filesystem::exists(path));
    // The longest time is 3, so the condition keeps no row and the command is refused.
    EXPECT_EQ(run_line(session, "sts graph if t > 5").error, "no observations");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quobel::testing
