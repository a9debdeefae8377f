// generate and replace through Session::run: the stored kind and values, the counts they
// report, the pandas lines they note, by-groups, and the refusals that leave the data alone.
#include <gtest/gtest.h>

#include "../data_session.h"
#include "data/variables/assignment.h"
#include "equivalents/group_wise.h"
#include "equivalents/spreadsheet_helpers.h"
#include "text/number_text.h"

namespace quobel::testing {
namespace {

// g holds scattered groups (1 at rows 0, 2, 5; 2 at rows 1, 4; a missing g at row 3).
Frame people() {
    // Row positions matter as much as values: expected results below are written by hand against
    // these six rows. The columns must also be set in this order, since the refusal tests compare
    // the names with "g x s flag n". Adding a column or a row means reworking those expectations.
    Frame df;
    df.set("g", doubles({1, 2, 1, NA, 2, 1}));
    df.set("x", doubles({5, 6, 7, NA, 9, 10}));
    // Holds both an empty text (row 2) and a missing one (row 3), so a test can tell when the two
    // are confused. The missing one stands in the same row as the missing g and the missing x.
    df.set("s", texts({"a", "b", "", std::nullopt, "c", "d"}));
    // Stored as int8 while n below is int64, so the replace tests can see whether a narrow kind
    // survives an assignment.
    df.set("flag", Column(std::vector<int8_t>{1, 0, 1, 0, 1, 0}));
    df.set("n", ints({1, 2, 3, 4, 5, 6}));
    return df;
}

// The line noted for a condition worked out over the whole data. A by-group condition that depends
// on the group, such as _n == 1, is noted through within_g("mask", ...) instead.
std::string mask_of(const std::string& condition) {
    return "mask = " + python_of(condition);
}

struct AssignCase {
    const char* line;
    const char* variable;  // the column to look at afterwards
    const char* column;    // its kind and cells
    const char* text;      // what the command returns
    // Compared as a whole vector, so both the number of lines and their order count: a mask line
    // has to come before the df.loc line that uses it.
    std::vector<std::string> notes;
};

// The lines of a value worked out within the groups of g.
std::vector<std::string> within_g(const std::string& target, const std::string& expression) {
    // The target is the left side of the assignment as Python text, so the same helper serves a
    // new column, a df.loc selection and the mask itself.
    return equivalents::group_wise_lines(target, {"g"}, python_of(expression));
}

// Takes the first list by value and extends that copy. Order is kept: lines of the first list stay
// ahead of the second, as the sort before the group lines in the bysort cases.
std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Gives each case a fresh session on people(), so a case may reuse a variable name or overwrite x
// without touching the next one.
void check_cases(const std::vector<AssignCase>& cases) {
    for (const AssignCase& c : cases) {
        Session session;
        session.df = people();
        const Outcome outcome = run_line(session, c.line);
        // A failed ASSERT leaves check_cases at once: the column looked up below may not exist
        // after an error. The remaining cases of the list are then not run, and control goes back
        // to the calling test.
        ASSERT_EQ(outcome.error, "") << c.line;
        EXPECT_EQ(outcome.text, c.text) << c.line;
        EXPECT_EQ(shown(session.df->column(c.variable)), c.column) << c.line;
        EXPECT_EQ(outcome.notes, c.notes) << c.line;
    }
}

TEST(Generate, StoresTheKindTheValuesCallFor) {
    SKIP_UNLESS_ENGINE_HANDLES("x > 1");
    // The kind follows the values more than the type word: a literal 1 gives float64, _n, _N and n
    // give int64, and a comparison gives int8. A selection that leaves rows out needs room for
    // missing values and so widens to float64: with g == 1 rows 0, 2 and 5 are kept, x > 6 gives
    // 0, 1, 1 there, and the other 3 rows are counted as missing. The byte in "g byte f = 2.5"
    // does not cut the fraction.
    check_cases({
        {"generate one = 1",
         "one",
         "float64 1.0 1.0 1.0 1.0 1.0 1.0",
         "",
         {"df[\"one\"] = " + python_of("1")}},
        {"gen double twice = x * 2",
         "twice",
         "float64 10.0 12.0 14.0 NA 18.0 20.0",
         "(1 missing values generated)",
         {"df[\"twice\"] = " + python_of("x * 2")}},
        {"g byte f = 2.5",
         "f",
         "float64 2.5 2.5 2.5 2.5 2.5 2.5",
         "",
         {"df[\"f\"] = " + python_of("2.5")}},
        // A missing x is greater than every number.
        {"gen big = x > 6",
         "big",
         "int8 0 0 1 1 1 1",
         "",
         {"df[\"big\"] = " + python_of("x > 6") + ".astype(\"int8\")"}},
        {"gen big = x > 6 if g == 1",
         "big",
         "float64 0.0 NA 1.0 NA NA 1.0",
         "(3 missing values generated)",
         {mask_of("g == 1"),
          "df.loc[mask, \"big\"] = " + python_of("x > 6") + ".astype(\"int8\")"}},
        {"gen t = \"a\" if x > 6",
         "t",
         "object NA NA 'a' 'a' 'a' 'a'",
         "(2 missing values generated)",
         {mask_of("x > 6"), "df.loc[mask, \"t\"] = " + python_of("\"a\"")}},
        // The empty text is not missing; the missing one is.
        {"gen u = s",
         "u",
         "object 'a' 'b' '' NA 'c' 'd'",
         "(1 missing values generated)",
         {"df[\"u\"] = " + python_of("s")}},
        {"gen rows = _N", "rows", "int64 6 6 6 6 6 6", "", {"df[\"rows\"] = " + python_of("_N")}},
        {"gen k = _n", "k", "int64 1 2 3 4 5 6", "", {"df[\"k\"] = " + python_of("_n")}},
        {"gen copy = n", "copy", "int64 1 2 3 4 5 6", "", {"df[\"copy\"] = " + python_of("n")}},
        {"gen one = 1 in 1/2",
         "one",
         "float64 1.0 1.0 NA NA NA NA",
         "(4 missing values generated)",
         {"mask = (np.arange(1, len(df) + 1) >= 1) & (np.arange(1, len(df) + 1) <= 2)",
          "df.loc[mask, \"one\"] = " + python_of("1")}},
        {"gen f8 = flag if n > 3",
         "f8",
         "float64 NA NA NA 0.0 1.0 0.0",
         "(3 missing values generated)",
         {mask_of("n > 3"), "df.loc[mask, \"f8\"] = " + python_of("flag")}},
    });
}

TEST(Generate, AddsTheColumnLastAndCountsWithThousands) {
    SKIP_UNLESS_ENGINE_HANDLES("1");
    Session session;
    session.df = Frame();
    // With 1,006 rows both counts below pass one thousand, which is what brings the comma into the
    // messages.
    session.df->set("x", Column(std::vector<double>(1006, 1.0)));
    session.df->set("y", Column(std::vector<double>(1006, 2.0)));
    // The selection 1/1 keeps the first row, so 1,006 - 1 = 1,005 rows are left missing.
    EXPECT_EQ(run_line(session, "generate z = 1 in 1/1").text, "(1,005 missing values generated)");
    EXPECT_EQ(names_of(*session.df), "x y z");
    // Depends on the generate before it: z is 1 in the first row and missing in the other 1,005.
    // Going from missing to 2 is a real change, so all 1,006 rows count.
    EXPECT_EQ(run_line(session, "replace z = 2").text, "(1,006 real changes made)");
}

// On many rows the left-out rows are blanked and the missing values counted on several threads:
// missing values of the expression itself count too, with and without a selection, for numbers
// of every kind and for texts.
TEST(Generate, CountsMissingValuesOverManyRows) {
    // A multiple of both 13 and 2, which makes the counts easy to check by hand: 100,000 rows have
    // a missing x, 650,000 have an odd k, and 50,000 are both, so the union is 100,000 + 650,000 -
    // 50,000 = 700,000.
    const size_t n = 1'300'000;
    std::vector<double> x(n);
    std::vector<int64_t> k(n);
    int64_t absent_x = 0, absent_x_or_odd = 0, odd = 0;
    for (size_t i = 0; i < n; ++i) {
        x[i] = i % 13 == 0 ? NA : static_cast<double>(i % 100);
        k[i] = static_cast<int64_t>(i % 2);
        // Each comparison adds 0 or 1. The expected counts come from the same formulas that fill x
        // and k, so changing one of the formulas means changing its counter too.
        absent_x += i % 13 == 0;
        odd += i % 2;
        absent_x_or_odd += i % 13 == 0 || i % 2 == 1;
    }
    // Goes through the library's own thousands helper; the literal comma form is pinned separately
    // by the 1,006-row test above.
    auto message = [](int64_t count) {
        return "(" + text::thousands(count) + " missing values generated)";
    };
    struct Case {
        const char* line;
        std::string message;
    };
    // Case b counts a row once even when x is missing and k is odd as well. Case d has neither a
    // missing value nor a selection, so its text is empty instead of a message with a zero.
    const Case cases[] = {
        {"generate a = x + 1", message(absent_x)},
        {"generate b = x + 1 if k == 0", message(absent_x_or_odd)},
        {"generate c = k * 2 if k == 0", message(odd)},
        {"generate d = k * 2", ""},
        {"generate e = string(k) if k == 0", message(odd)},
    };
    // One session serves the whole list: each line adds a new column and reads x or k, which none
    // of them changes. Columns b and c are still there for the checks after the loop.
    Session session;
    session.df = Frame();
    session.df->set("x", Column(x));
    session.df->set("k", Column(k));
    for (const Case& c : cases) EXPECT_EQ(run_line(session, c.line).text, c.message) << c.line;
    // Row index 1 has k = 1 and is left out by the selection, so it must be blank although x + 1
    // would be 2. Row index 2 has k = 0 and x = 2, which gives 3.
    EXPECT_TRUE(std::isnan(session.df->column("b").number(1)));
    EXPECT_EQ(session.df->column("b").number(2), 3.0);
    // k is int64, but the blanked odd rows need a missing value, so the result has to be a float
    // column.
    EXPECT_EQ(session.df->column("c").kind(), Kind::Float64);
}

// Names no command could reach afterwards are refused by every command that makes a variable,
// bytes that are no text included; the data stay as they were.
TEST(Generate, RefusesNamesThatAreNotVariableNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"generate a-b = 1",
         "invalid variable name 'a-b' (it holds a character other than "
         "letters, digits and _)"},
        {std::string("generate a\0b = 1", 16),
         "invalid variable name 'a\\x00b' (it holds a character other than letters, digits "
         "and _)"},
        {"generate caf\xe9 = 1",
         "invalid variable name 'caf\\udce9' (it holds a character other than letters, digits "
         "and _)"},
        {"generate _N = 1", "invalid variable name '_N' (it is a reserved word)"},
        {"generate double str5 = 1", "invalid variable name 'str5' (it is a reserved word)"},
        {"egen _all = mean(x)", "invalid variable name '_all' (it is a reserved word)"},
        {"rename x _pi", "invalid variable name '_pi' (it is a reserved word)"},
        {"recode n (1 = 2), generate(n-2)",
         "invalid variable name 'n-2' (it holds a character "
         "other than letters, digits and _)"},
        {"duplicates tag g, generate(_cons)",
         "invalid variable name '_cons' (it is a reserved word)"},
        {"contract g, freq(n of g)",
         "invalid variable name 'n of g' (it holds a character other than letters, digits and _)"},
        {"reshape long x, i(n) j(_b)", "invalid variable name '_b' (it is a reserved word)"},
        {"collapse (sd) in=x", "invalid variable name 'in' (it is a reserved word)"},
    };
    for (const auto& [line, message] : cases) {
        // Several of these commands would rename, reshape or collapse the data if they were
        // accepted, so each line starts from fresh data and the names are compared afterwards.
        Session session;
        session.df = people();
        EXPECT_EQ(run_line(session, line).error, message) << line;
        EXPECT_EQ(names_of(*session.df), "g x s flag n") << line;
    }
}

TEST(Replace, CountsRealChangesOnly) {
    SKIP_UNLESS_ENGINE_HANDLES("x > 1");
    // The count compares old and new cells, not selected rows. For "replace flag = x > 6" the
    // cells go from 1 0 1 0 1 0 to 0 0 1 1 1 1, and rows 0, 3 and 5 differ: 3 changes. For
    // "replace s = \"\" in 3/4" the third row is already the empty text and the fourth goes from
    // missing to empty, which counts: 1 change. A replace reports its count even when it is 0,
    // where generate stays silent.
    check_cases({
        {"replace x = x",
         "x",
         "float64 5.0 6.0 7.0 NA 9.0 10.0",
         "(0 real changes made)",
         {"df[\"x\"] = " + python_of("x")}},
        {"replace x = 5 if x == 5",
         "x",
         "float64 5.0 6.0 7.0 NA 9.0 10.0",
         "(0 real changes made)",
         {mask_of("x == 5"), "df.loc[mask, \"x\"] = " + python_of("5")}},
        // A missing value replaced by a missing value is no change.
        {"replace x = .",
         "x",
         "float64 NA NA NA NA NA NA",
         "(5 real changes made)",
         {"df[\"x\"] = " + python_of(".")}},
        {"replace x = 0 if g == 1",
         "x",
         "float64 0.0 6.0 0.0 NA 9.0 0.0",
         "(3 real changes made)",
         {mask_of("g == 1"), "df.loc[mask, \"x\"] = " + python_of("0")}},
        // 1 and 1.0 are equal; the int8 column keeps its kind for a whole number it holds.
        {"replace flag = 1",
         "flag",
         "int8 1 1 1 1 1 1",
         "(3 real changes made)",
         {"df[\"flag\"] = " + python_of("1")}},
        {"replace n = n",
         "n",
         "int64 1 2 3 4 5 6",
         "(0 real changes made)",
         {"df[\"n\"] = " + python_of("n")}},
        {"replace n = _n",
         "n",
         "int64 1 2 3 4 5 6",
         "(0 real changes made)",
         {"df[\"n\"] = " + python_of("_n")}},
        {"replace flag = x > 6",
         "flag",
         "int8 0 0 1 1 1 1",
         "(3 real changes made)",
         {"df[\"flag\"] = " + python_of("x > 6") + ".astype(\"int8\")"}},
        {"replace s = \"z\" if g == 2",
         "s",
         "object 'a' 'z' '' NA 'z' 'd'",
         "(2 real changes made)",
         {mask_of("g == 2"), "df.loc[mask, \"s\"] = " + python_of("\"z\"")}},
        {"replace s = s",
         "s",
         "object 'a' 'b' '' NA 'c' 'd'",
         "(0 real changes made)",
         {"df[\"s\"] = " + python_of("s")}},
        {"replace s = \"\" in 3/4",
         "s",
         "object 'a' 'b' '' '' 'c' 'd'",
         "(1 real changes made)",
         {"mask = (np.arange(1, len(df) + 1) >= 3) & (np.arange(1, len(df) + 1) <= 4)",
          "df.loc[mask, \"s\"] = " + python_of("\"\"")}},
        {"replace double x = 1 if n == 6",
         "x",
         "float64 5.0 6.0 7.0 NA 9.0 1.0",
         "(1 real changes made)",
         {mask_of("n == 6"), "df.loc[mask, \"x\"] = " + python_of("1")}},
    });
}

// A whole-number column keeps its kind when every new value is a whole number the kind holds
// exactly (as pandas' where keeps int64 for Series([1, 2, 3]).where(mask, 99.0)); a fraction,
// a missing value or a number out of range widens it. A date takes day numbers and stays a date.
TEST(Replace, WholeNumberColumnsKeepTheirKind) {
    SKIP_UNLESS_ENGINE_HANDLES("x > 1");
    struct Case {
        const char* line;
        const char* variable;
        const char* column;
    };
    // The values decide, row by row, within the selection. "replace l = . if l > 5" selects no
    // row, so no missing value is stored and int32 stays. 127 and -128 are the ends of int8 and
    // fit; b * 100 gives 200 and 300, which do not. 40000 is above the int16 limit of 32767, and
    // the column then goes to float64, not to a wider whole-number kind. For generate the type
    // word is a wish under the same rule: l * 1000 fits int as int16 but not byte.
    const Case cases[] = {
        {"replace l = 99 in 2", "l", "int32 1 99 3"},
        {"replace l = l + 1", "l", "int32 2 3 4"},
        {"replace l = l * 2 if l > 1", "l", "int32 1 4 6"},
        {"replace l = 3 if l == 3", "l", "int32 1 2 3"},
        {"replace l = . if l > 5", "l", "int32 1 2 3"},
        {"replace l = 2.5 in 1", "l", "float64 2.5 2.0 3.0"},
        {"replace l = . in 1", "l", "float64 NA 2.0 3.0"},
        {"replace i = 40000 in 1", "i", "float64 40000.0 2.0 3.0"},
        {"replace b = 127 in 1", "b", "int8 127 2 3"},
        {"replace b = -128 in 1", "b", "int8 -128 2 3"},
        {"replace b = b * 100", "b", "float64 100.0 200.0 300.0"},
        {"replace i = -32768 in 1", "i", "int16 -32768 2 3"},
        {"replace i = i / 2", "i", "float64 0.5 1.0 1.5"},
        {"replace q = 2^53 in 1", "q", "int64 9007199254740992 2 3"},
        {"replace q = q - 0.5", "q", "float64 0.5 1.5 2.5"},
        {"replace x = 1 in 1", "x", "float64 1.0 2.5 3.5"},
        // 2015-11-09, -03 and -04 in nanoseconds since 1970.
        {"replace d = d + 7 in 1", "d",
         "datetime64[ns] 1447027200000000000 1446508800000000000 1446595200000000000"},
        {"generate byte small = l", "small", "int8 1 2 3"},
        {"generate int mid = l * 1000", "mid", "int16 1000 2000 3000"},
        {"generate byte big = l * 1000", "big", "float64 1000.0 2000.0 3000.0"},
        {"generate long part = l / 2", "part", "float64 0.5 1.0 1.5"},
    };
    // Nanoseconds in one day, 86,400 seconds times 10^9. The date column is stored in nanoseconds
    // while the expression d + 7 counts in days, so 16741 becomes 16748 days, and 16748 * kDay is
    // the 1447027200000000000 expected above.
    constexpr int64_t kDay = 86'400'000'000'000;
    for (const Case& c : cases) {
        // The frame is rebuilt for each case because a widened column would stay widened: after
        // "replace b = b * 100" the int8 cases on b would no longer start from int8.
        Session session;
        session.df = Frame();
        session.df->set("b", Column(std::vector<int8_t>{1, 2, 3}));
        session.df->set("i", Column(std::vector<int16_t>{1, 2, 3}));
        session.df->set("l", Column(std::vector<int32_t>{1, 2, 3}));
        session.df->set("q", ints({1, 2, 3}));
        session.df->set("x", doubles({1.5, 2.5, 3.5}));
        session.df->set("d", Column::datetimes({16741 * kDay, 16742 * kDay, 16743 * kDay}, "%td"));
        const Outcome outcome = run_line(session, c.line);
        ASSERT_EQ(outcome.error, "") << c.line;
        EXPECT_EQ(shown(session.df->column(c.variable)), c.column) << c.line;
    }
}

TEST(Replace, TruthValuesTakeNumbersAsNumbers) {
    SKIP_UNLESS_ENGINE_HANDLES("x > 1");
    Session session;
    session.df = Frame();
    session.df->set("b", bools({1, 0, 1}));
    EXPECT_EQ(run_line(session, "replace b = 0 if _n == 1").text, "(1 real changes made)");
    // A column of truth values is not treated like an int8 one: storing the number 0 in a single
    // row turns the whole column into floats, where "replace flag = 1" above keeps int8.
    EXPECT_EQ(shown(session.df->column("b")), "float64 0.0 0.0 1.0");
    session.df->set("c", bools({1, 0, 1}));
    EXPECT_EQ(run_line(session, "replace c = c").text, "(0 real changes made)");
    // Assigning truth values to the column stores them as int8 ones and zeros. The kind changes
    // here while the count says 0, since true and 1 are equal as cells.
    EXPECT_EQ(shown(session.df->column("c")), "int8 1 0 1");
    EXPECT_EQ(run_line(session, "replace c = 2 in 2").text, "(1 real changes made)");
    // Builds on the step before: c is int8 by now, so the whole number 2 fits and the kind is
    // kept. Run on the original truth column, this line would start from a different kind.
    EXPECT_EQ(shown(session.df->column("c")), "int8 1 2 1");
}

TEST(ByGroup, CountsWithinScatteredGroups) {
    SKIP_UNLESS_ENGINE_HANDLES("x > 1");
    // Plain by leaves the rows where they are: _n over g = 1 2 1 . 2 1 gives 1 1 2 1 2 3. Group 1
    // is counted 1, 2, 3 at rows 0, 2 and 5. bysort reorders the data first, so its sort line must
    // lead the notes and k is listed in sorted order. A condition such as x > 6 is noted as a
    // plain mask, whereas _n == 1 picks rows 0, 1 and 3, the first of each group, and is noted as
    // group-wise.
    check_cases({
        {"by g: generate k = _n", "k", "int64 1 1 2 1 2 3", "", within_g("df[\"k\"]", "_n")},
        // The rows with a missing g form one group of their own.
        {"by g: generate size = _N", "size", "int64 3 2 3 1 2 3", "",
         within_g("df[\"size\"]", "_N")},
        // The expression sees the whole group before the selection is applied.
        {"by g: generate k = _N if x > 6", "k", "float64 NA NA 3.0 1.0 2.0 3.0",
         "(2 missing values generated)",
         joined({mask_of("x > 6")}, within_g("df.loc[mask, \"k\"]", "_N"))},
        {"by g: replace x = _N", "x", "float64 3.0 2.0 3.0 1.0 2.0 3.0", "(6 real changes made)",
         within_g("df[\"x\"]", "_N")},
        // The condition is worked out within each group too.
        {"by g: replace x = 0 if _n == 1", "x", "float64 0.0 0.0 7.0 0.0 9.0 10.0",
         "(3 real changes made)",
         joined(within_g("mask", "_n == 1"), {"df.loc[mask, \"x\"] = " + python_of("0")})},
        {"bysort g: generate k = _n", "k", "int64 1 2 3 1 2 1", "",
         joined({"df = df.sort_values(['g'], kind=\"stable\").reset_index(drop=True)"},
                within_g("df[\"k\"]", "_n"))},
    });
}

TEST(ByGroup, SortedGroupsKeepTheirRowsInOrder) {
    Session session;
    session.df = people();
    // The command sorts the data themselves, not just a view for counting, which is why g and x
    // are read back instead of k.
    ASSERT_EQ(run_line(session, "bysort g: generate k = _n").error, "");
    EXPECT_EQ(shown(session.df->column("g")), "float64 1.0 1.0 1.0 2.0 2.0 NA");
    // Within g == 1 the x values 5, 7, 10 come from rows 0, 2 and 5 in that order: the sort has to
    // be stable, or _n would number the rows arbitrarily. The row with a missing g goes last.
    EXPECT_EQ(shown(session.df->column("x")), "float64 5.0 7.0 10.0 6.0 9.0 NA");
}

TEST(ByGroup, SubscriptsReadTheGroupsRows) {
    SKIP_UNLESS_ENGINE_HANDLES("x[1]");
    // A subscript counts from the start of the group, not of the data. x[_n-1] asks for position 0
    // in the first row of each group and gives missing there, hence 3 missing values for three
    // groups. In row 4, the second row of g == 2, it reads x from row 1, which is 6. x[1] is
    // missing in one row because the group with a missing g holds a single row whose x is missing.
    check_cases({
        {"bysort g: generate first = x[1]", "first", "float64 5.0 5.0 5.0 6.0 6.0 NA",
         "(1 missing values generated)",
         joined({"df = df.sort_values(['g'], kind=\"stable\").reset_index(drop=True)"},
                within_g("df[\"first\"]", "x[1]"))},
        {"by g: generate before = x[_n-1]", "before", "float64 NA NA 5.0 NA 6.0 7.0",
         "(3 missing values generated)", within_g("df[\"before\"]", "x[_n-1]")},
    });
}

TEST(ByGroup, AnEmptyFrameGetsAnEmptyFloatColumn) {
    Session session;
    session.df = Frame();
    // The column exists but has no rows, so there is no group to work on. This differs from a
    // session without a frame, which is refused with "no variables defined".
    session.df->set("g", doubles({}));
    EXPECT_EQ(run_line(session, "by g: generate k = _n").error, "");
    // With no cells, the text shown is the kind alone. It is float64 although _n gives int64 as
    // soon as there are rows.
    EXPECT_EQ(shown(session.df->column("k")), "float64");
}

TEST(Generate, ReadsTheStoredResults) {
    SKIP_UNLESS_ENGINE_HANDLES("r(mean)");
    Session session;
    session.df = people();
    // Round numbers keep the results exact: x = 5 gives (5 - 7) / 2 = -1, and x = 10 gives 1.5.
    session.store("r", {{"mean", 7.0}, {"sd", 2.0}});
    ASSERT_EQ(run_line(session, "generate z = (x - r(mean)) / r(sd)").error, "");
    EXPECT_EQ(shown(session.df->column("z")), "float64 -1.0 -0.5 0.0 NA 1.0 1.5");
    // Stored results must be readable inside a by-group as well, and unchanged by the generate
    // before: r(mean) is still 7, so x = 5 gives -2 in its group.
    ASSERT_EQ(run_line(session, "by g: generate w = x - r(mean)").error, "");
    EXPECT_EQ(shown(session.df->column("w")), "float64 -2.0 -1.0 0.0 NA 2.0 3.0");
}

TEST(GenerateAndReplace, DefineTheSpreadsheetHelpersBeforeCallingThem) {
    const std::string python = python_of("COUNTIFS(g, g)");
    // Guards the premise of this test: if the translation stopped calling excel_key, the expected
    // list below would no longer be the right one.
    ASSERT_NE(python.find("excel_key("), std::string::npos) << python;
    Session session;
    session.df = people();
    // The definitions come first and the assignment last, since Python has to meet a function's
    // definition before the call.
    std::vector<std::string> expected = equivalents::SPREADSHEET_HELPERS_PYTHON;
    expected.push_back("df[\"c\"] = " + python);
    EXPECT_EQ(run_line(session, "generate c = COUNTIFS(g, g)").notes, expected);
    expected.back() = "df[\"c\"] = " + python;
    // The definitions are expected again although the same session has just noted them for
    // generate: each command's notes stand on their own.
    EXPECT_EQ(run_line(session, "replace c = COUNTIFS(g, g)").notes, expected);
    // Lines that call neither helper get no definitions.
    EXPECT_EQ(run_line(session, "replace c = 1").notes,
              std::vector<std::string>{"df[\"c\"] = " + python_of("1")});
}

TEST(GenerateAndReplace, RefuseBeforeChangingAnything) {
    SKIP_UNLESS_ENGINE_HANDLES("x > 1");
    struct Refusal {
        const char* line;
        const char* message;  // empty: only that it fails
    };
    // The name is whatever remains before the "=" once a leading type word is taken off, so
    // "double" alone leaves no name, and "str20 t" is refused whole, str20 not being taken as a
    // type word here. In "replace s = . if x > 100" the missing x in row 3 counts as greater than
    // 100, so a row is selected, and the numeric missing value is refused for a text column.
    const Refusal refusals[] = {
        {"generate x = 1", "variable x already defined"},
        {"generate = 1", "cannot read the new variable name from ''"},
        {"generate double = 5", "cannot read the new variable name from 'double'"},
        {"generate a b = 1", "cannot read the new variable name from 'a b'"},
        {"generate str20 t = \"a\"", "cannot read the new variable name from 'str20 t'"},
        {"generate it's x = 1", "cannot read the new variable name from \"it's x\""},
        {"generate z 1", "expected something like: generate newvar = expression"},
        {"generate z = 1 [fw=n]", "generate does not take weights"},
        {"generate z = nosuch + 1", ""},
        {"generate z = 1 if nosuch > 1", ""},
        {"generate z =", ""},
        {"replace nosuch = 1", "variable nosuch not found"},
        {"replace newname = 1 if x > 5", "variable newname not found"},
        {"replace z x = 1", "cannot read the new variable name from 'z x'"},
        // Text and numbers never mix in one column through replace.
        {"replace x = \"a\"", "type mismatch"},
        {"replace s = 1", "type mismatch"},
        {"replace s = . if x > 100", "type mismatch"},
        {"replace x = 1, force", "option force not allowed; replace takes no options"},
        // A by-variable that is no column is named, under by as under bysort.
        {"by nosuch: replace x = 1", "variable nosuch not found"},
    };
    for (const Refusal& refusal : refusals) {
        Session session;
        session.df = people();
        const Outcome outcome = run_line(session, refusal.line);
        EXPECT_NE(outcome.error, "") << refusal.line;
        if (*refusal.message) {
            EXPECT_EQ(outcome.error, refusal.message) << refusal.line;
        }
        // Three checks for data left alone: the names show a column that was added, and the cells
        // of x and s show a replace that began writing before it failed.
        EXPECT_EQ(names_of(*session.df), "g x s flag n") << refusal.line;
        EXPECT_EQ(shown(session.df->column("x")), "float64 5.0 6.0 7.0 NA 9.0 10.0")
            << refusal.line;
        EXPECT_EQ(shown(session.df->column("s")), "object 'a' 'b' '' NA 'c' 'd'") << refusal.line;
    }
}

TEST(GenerateAndReplace, NeedData) {
    // The session has no frame at all. For replace this is reported ahead of the unknown variable,
    // which would otherwise give "variable x not found".
    Session session;
    EXPECT_EQ(run_line(session, "generate x = 1").error, "no variables defined");
    EXPECT_EQ(run_line(session, "replace x = 1").error, "no variables defined");
}

TEST(SplitAssignment, ReadsTheNameAndTheExpression) {
    struct SplitCase {
        const char* body;
        const char* name;
        const char* expression;
    };
    // The cut is made at the first "=" outside brackets and quotes, so later ones, as in x == 1 or
    // "a=b", stay in the expression. A recognised type word is dropped from the name, and blanks
    // around both parts are trimmed. An empty expression is accepted at this stage; "generate z ="
    // fails in the refusals above, where the whole command is run.
    const SplitCase cases[] = {
        {"y = x + 1", "y", "x + 1"},
        {"  y=x", "y", "x"},
        {"double lnw = ln(wage)", "lnw", "ln(wage)"},
        {"strL s = \"a=b\"", "s", "\"a=b\""},
        {"flag = x == 1", "flag", "x == 1"},
        {"byte = 1 == 1", "", ""},  // the type word leaves no name: refused below
        {"Byte b = 1", "", ""},     // type words are exact: "Byte" is a second word
        {"y = ", "y", ""},
        {"t = s[\"=\"]", "t", "s[\"=\"]"},
    };
    for (const SplitCase& c : cases) {
        // An empty name in the table marks a body that must throw; there is no assignment to
        // compare in that case.
        if (!*c.name) {
            EXPECT_THROW(data::split_assignment(c.body), CommandError) << c.body;
            continue;
        }
        const data::Assignment assignment = data::split_assignment(c.body);
        EXPECT_EQ(assignment.name, c.name) << c.body;
        EXPECT_EQ(assignment.expression, c.expression) << c.body;
    }
    // The first "=" outside brackets and quotes cuts: (a=b) is not the cut.
    EXPECT_THROW(data::split_assignment("f(a=b)"), CommandError);
}

TEST(AsStataValues, TurnsTruthIntoOneAndZero) {
    using expr::Scalar;
    using expr::Value;
    // A single truth value becomes an integer scalar, while a whole column of them becomes int8
    // below. Numbers pass through with their kind and their missing values unchanged.
    EXPECT_EQ(data::as_stata_values(Value(Scalar::of_bool(true))).scalar(), Scalar::of_int(1));
    EXPECT_EQ(data::as_stata_values(Value(Scalar::of_bool(false))).scalar(), Scalar::of_int(0));
    EXPECT_EQ(data::as_stata_values(Value(Scalar::of_float(2.5))).scalar(), Scalar::of_float(2.5));
    EXPECT_EQ(shown(data::as_stata_values(Value(bools({1, 0, 1}))).column()), "int8 1 0 1");
    EXPECT_EQ(shown(data::as_stata_values(Value(doubles({1, NA}))).column()), "float64 1.0 NA");
}

}  // namespace
}  // namespace quobel::testing
