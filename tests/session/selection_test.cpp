// Row selection, weights and scalar evaluation: which rows a command's `if` and `in` select
// (within by-groups under a prefix), the pandas lines they note, weights, and single values.
#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"
#include "equivalents/group_wise.h"
#include "expr/expression.h"
#include "lang/command.h"
#include "session/by_group.h"
#include "session/registry.h"
#include "session/session.h"

namespace quobel {
namespace {

// NaN is unequal to itself, so a result that holds it has to be tested with std::isnan and not
// with EXPECT_EQ.
const double nan = std::nan("");

// Ten rows: g in scattered groups (missing forms a group of its own), x = 1..10, y with a
// missing value, w a text weight.
Frame fixture() {
    // Counting rows from 1, g is 1 in rows 1, 3 and 6, 2 in rows 2, 5 and 9, missing in 4 and 7,
    // and 3 in 8 and 10. The by-group results below can be worked out from this.
    Frame frame;
    frame.set("g", Column(std::vector<double>{1, 2, 1, nan, 2, 1, nan, 3, 2, 3}));
    frame.set("x", Column(std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    frame.set("y", Column(std::vector<double>{0, 1, nan, 0, 1, 0, 1, 0, 1, 0}));
    return frame;
}

Command parsed(const std::string& line) {
    // The result is dereferenced without a check, so the line must hold a command; a blank or
    // comment line does not belong here.
    return *parse_command(line);
}

// Positions count from 1 as in an `in` range, hence the -1: rows({3, 4, 5}) sets elements 2 to 4.
// They must lie between 1 and n, which is not checked.
std::vector<uint8_t> rows(std::initializer_list<int> selected, size_t n = 10) {
    std::vector<uint8_t> mask(n, 0);
    for (int position : selected) mask[static_cast<size_t>(position - 1)] = 1;
    return mask;
}

// Builds the pandas text expected for an `in` range. The bounds appear as row numbers from 1, and
// the last is not cut to the data: `in 9/20` over ten rows still says 20.
std::string range(int first, int last) {
    return "(np.arange(1, len(df) + 1) >= " + std::to_string(first) +
           ") & (np.arange(1, len(df) + 1) <= " + std::to_string(last) + ")";
}

// The expression engine is still gaining its number texts and function calls; until then the
// cases that need them are skipped, naming what is missing.
std::optional<std::string> engine_lacks(const std::string& probe) {
    // Takes the probe through parsing, Python text and evaluation, since a test may need all
    // three. Just the two "not ... yet" messages count as a gap; any other error is dropped here,
    // so the test runs and shows the failure itself.
    try {
        Session session;
        // Gives r(N) a value, so that the probe `1 > r(N)` has a stored result to read.
        session.store("r", {{"N", 1.0}});
        expr::parse_expression(probe)->to_python();
        session.evaluate_scalar(probe);
    } catch (const std::exception& error) {
        const std::string message = error.what();
        if (message.find("not available yet") != std::string::npos ||
            message.find("not supported yet") != std::string::npos)
            return message;
    }
    return std::nullopt;
}

// Has to be a macro: GTEST_SKIP returns from the function it is written in, and inside a helper it
// would leave the helper while the test went on.
#define SKIP_UNLESS_ENGINE_HANDLES(probe) \
    if (auto missing = engine_lacks(probe)) GTEST_SKIP() << *missing

// The expected note uses the engine's own Python text, so these tests check how row_mask puts its
// lines together and not how an expression is translated.
std::string condition(const std::string& text) {
    return "mask = " + expr::parse_expression(text)->to_python();
}

// The mask of a condition worked out within the groups of g (it reads row positions).
std::vector<std::string> within_g(const std::string& text) {
    return equivalents::group_wise_lines("mask", {"g"}, expr::parse_expression(text)->to_python());
}

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// `if` is worked out first and `in` narrows it, with `in` counting rows of the whole frame even
// under a by. For `by g: list if _n == 1 in 3/l` the groups begin in rows 1, 2, 4 and 8, and 3/10
// leaves 4 and 8.
TEST(RowMask, IfAndInSelectRowsAndNoteTheirPandas) {
    SKIP_UNLESS_ENGINE_HANDLES("1 > 0");
    struct MaskCase {
        const char* line;
        std::vector<uint8_t> mask;
        std::vector<std::string> notes;
    };
    // A negative bound counts from the end: -3 of ten rows is 10 - 3 + 1 = 8. The bysort case
    // gives the same rows as plain by, in the frame's present order, because row_mask itself does
    // not sort.
    const MaskCase cases[] = {
        {"list", rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), {}},
        {"list in 3/5", rows({3, 4, 5}), {"mask = " + range(3, 5)}},
        {"list in 8/l", rows({8, 9, 10}), {"mask = " + range(8, 10)}},
        {"list in 4", rows({4}), {"mask = " + range(4, 4)}},
        {"list in -3/l", rows({8, 9, 10}), {"mask = " + range(8, 10)}},
        {"list in 9/20", rows({9, 10}), {"mask = " + range(9, 20)}},
        {"list if x > 6", rows({7, 8, 9, 10}), {condition("x > 6")}},
        {"list if x > 6 in 1/8",
         rows({7, 8}),
         {condition("x > 6"), "mask = mask & (" + range(1, 8) + ")"}},
        {"list if y", rows({2, 3, 5, 7, 9}), {condition("y")}},  // missing counts as true
        {"list if _n == 1", rows({1}), {condition("_n == 1")}},
        {"by g: list if _n == 1", rows({1, 2, 4, 8}), within_g("_n == 1")},
        {"bysort g: list if _n == 1", rows({1, 2, 4, 8}), within_g("_n == 1")},
        {"by g: list if _n == _N", rows({6, 7, 9, 10}), within_g("_n == _N")},
        {"by g: list if _n == 1 in 3/l", rows({4, 8}),
         joined(within_g("_n == 1"), {"mask = mask & (" + range(3, 10) + ")"})},
    };
    for (const MaskCase& c : cases) {
        Session session;
        session.df = fixture();
        const Command command = parsed(c.line);
        EXPECT_EQ(session.row_mask(command), c.mask) << c.line;
        EXPECT_EQ(session.translation, c.notes) << c.line;
    }
}

// A stored result is the same number in each group, so the by form must agree with the plain one:
// 5.5 selects x from 1 to 5. The replace is parsed for its condition and not run.
TEST(RowMask, StoredResultsAreSeenWithAndWithoutABy) {
    SKIP_UNLESS_ENGINE_HANDLES("1 > r(N)");
    Session session;
    session.df = fixture();
    session.store("r", {{"mean", 5.5}});
    const std::vector<uint8_t> plain = session.row_mask(parsed("replace x = 0 if x < r(mean)"));
    const std::vector<uint8_t> grouped =
        session.row_mask(parsed("by g: replace x = 0 if x < r(mean)"));
    EXPECT_EQ(plain, rows({1, 2, 3, 4, 5}));
    EXPECT_EQ(grouped, plain);
}

// A frame passed in decides the length of the mask and needs no data in the session. A frame
// without rows gives an empty mask, also under a by.
TEST(RowMask, WorksOverAFrameGivenAndNeedsDataOtherwise) {
    SKIP_UNLESS_ENGINE_HANDLES("1 > 0");
    Session session;
    EXPECT_THROW(session.row_mask(parsed("list if x > 1")), StataError);
    Frame other;
    other.set("x", Column(std::vector<double>{5, 0, 7}));
    EXPECT_EQ(session.row_mask(parsed("list if x > 1"), other), rows({1, 3}, 3));
    Frame empty;
    empty.set("x", Column(std::vector<double>{}));
    EXPECT_EQ(session.row_mask(parsed("by x: list if _n == 1"), empty), rows({}, 0));
}

// A range whose written last comes before its first is a slip: refused, where selecting no
// row would make `keep in 5/3` delete every row. Through the end of the data (`l`) it stays
// an empty selection.
TEST(RowMask, ABackwardRangeIsRefused) {
    SKIP_UNLESS_ENGINE_HANDLES("1 > 0");
    Session session;
    session.df = fixture();
    // Negative bounds are resolved before the check: -1/-3 over ten rows is 10/8, which runs
    // backward just as 6/2 does.
    for (const char* line : {"list in 6/2", "list in -1/-3", "list in 11/10"}) {
        try {
            session.row_mask(parsed(line));
            // ADD_FAILURE lets the loop go on to the remaining lines, where FAIL would end the
            // test.
            ADD_FAILURE() << line;
        } catch (const StataError& error) {
            EXPECT_STREQ(error.what(), "observation numbers out of range") << line;
        }
    }
    // `l` is row 10 here, so this is 11/10 in numbers, which is refused above when written out.
    EXPECT_EQ(session.row_mask(parsed("list in 11/l")), rows({}));
}

TEST(RowMask, ExpressionErrorsPassThrough) {
    Session session;
    session.df = fixture();
    EXPECT_THROW(session.row_mask(parsed("list if nosuch > 1")), ExprError);
    EXPECT_THROW(session.row_mask(parsed("by g: list if nosuch > 1")), ExprError);
    // An unknown by-variable under a plain by fails as the grouping does.
    try {
        // row_mask is called directly, so the check that dispatch makes on by-variables is not in
        // play and the error keeps its KeyError form, with the quotes in its text.
        session.row_mask(parsed("by nosuch: list if x > 1"));
        FAIL();
    } catch (const UnexpectedError& error) {
        EXPECT_STREQ(error.type_name(), "KeyError");
        EXPECT_STREQ(error.what(), "'nosuch'");
    }
}

// Values are worked out per group but returned in the frame's row order. For `x + _N`, row 1 gives
// 1 + 3 = 4 and row 4, in the missing group of two, gives 4 + 2 = 6.
TEST(ByGroupValues, EachGroupCountsItsOwnRowsInTheFramesOrder) {
    Session session;
    session.df = fixture();
    const Command by = parsed("by g: generate n = _n");
    const Column n = by_group_values(session, by, "_n", *session.df);
    EXPECT_EQ(n.kind(), Kind::Int64);
    EXPECT_EQ(n.values<int64_t>(), (std::vector<int64_t>{1, 1, 2, 1, 2, 3, 2, 1, 3, 2}));
    const Column size = by_group_values(session, by, "_N", *session.df);
    // The kinds differ on purpose: _n comes back as whole numbers and _N as floats, and a frame
    // without rows gives a float column even for _n.
    EXPECT_EQ(size.kind(), Kind::Float64);
    EXPECT_EQ(size.values<double>(), (std::vector<double>{3, 3, 3, 2, 3, 3, 2, 2, 3, 2}));
    const Column sums =
        by_group_values(session, parsed("bysort g: generate s = x + _N"), "x + _N", *session.df);
    EXPECT_EQ(sums.to_doubles(), (std::vector<double>{4, 5, 6, 6, 8, 9, 9, 10, 12, 12}));

    Frame empty;
    empty.set("g", Column(std::vector<double>{}));
    const Column none = by_group_values(session, by, "_n", empty);
    EXPECT_EQ(none.kind(), Kind::Float64);
    EXPECT_EQ(none.size(), 0u);
}

// No weight at all is nullopt, which callers can tell from a weight of 1. A number is repeated for
// each of the ten rows, whole numbers become doubles, and a missing weight stays NaN instead of
// being dropped.
TEST(WeightSeries, ANumberOrAColumnBecomesOneFloatPerRow) {
    Session session;
    session.df = fixture();
    EXPECT_EQ(session.weight_series(parsed("summarize x")), std::nullopt);
    EXPECT_EQ(session.weight_series(parsed("summarize x [pw=2]")), std::vector<double>(10, 2.0));
    const std::vector<double> by_x = *session.weight_series(parsed("summarize y [fw=x]"));
    EXPECT_EQ(by_x, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    const std::vector<double> with_missing = *session.weight_series(parsed("mean x [aw=y]"));
    EXPECT_TRUE(std::isnan(with_missing[2]));
    EXPECT_EQ(with_missing[1], 1.0);
}

TEST(WeightSeries, TextWeightsAreReadAsNumbersOrRefused) {
    Session session;
    Frame frame;
    // Leading blanks and exponents are accepted: " 1.5" reads as 1.5 and "1e3" as 1000.
    ObjectData good({" 1.5", "2", "1e3"});
    frame.set("w", Column(std::move(good)));
    ObjectData bad({"1", "abc", "2"});
    frame.set("v", Column(std::move(bad)));
    session.df = frame;
    EXPECT_EQ(*session.weight_series(parsed("summarize w [pw=w]")),
              (std::vector<double>{1.5, 2, 1000}));
    // One unreadable text refuses the whole column, and the message quotes that value.
    try {
        session.weight_series(parsed("summarize w [pw=v]"));
        FAIL();
    } catch (const UnexpectedError& error) {
        EXPECT_STREQ(error.type_name(), "ValueError");
        EXPECT_STREQ(error.what(), "could not convert string to float: 'abc'");
    }
}

// A variable name stands for its value in the first row, so `x` is 1 and `x * 10` is 10. Without
// data the name is an error, but with a column that has no rows the value is missing.
TEST(EvaluateScalar, OneValueWithOrWithoutData) {
    SKIP_UNLESS_ENGINE_HANDLES("1 > 0");
    Session session;
    EXPECT_EQ(session.evaluate_scalar("2+2").number(), 4.0);
    EXPECT_EQ(session.evaluate_scalar("_N").number(), 0.0);  // no data: no observations
    EXPECT_EQ(session.evaluate_scalar("\"a\" + \"b\"").text(), "ab");
    EXPECT_THROW(session.evaluate_scalar("x"), ExprError);

    // The captured failure sets the return code to 198, which `_rc` then reads; the evaluations
    // before it don't depend on it.
    session.run("capture nosuch");
    EXPECT_EQ(session.evaluate_scalar("_rc").number(), 198.0);

    session.df = fixture();
    EXPECT_EQ(session.evaluate_scalar("x").number(), 1.0);
    EXPECT_EQ(session.evaluate_scalar("x * 10").number(), 10.0);
    EXPECT_EQ(session.evaluate_scalar("_N").number(), 10.0);

    Frame no_rows;
    no_rows.set("x", Column(std::vector<double>{}));
    session.df = no_rows;
    EXPECT_TRUE(session.evaluate_scalar("x").is_missing());
}

// No data frame is set, so a stored result must be readable without one: 5.5 * 2 gives 11.
TEST(EvaluateScalar, SeesTheStoredResults) {
    SKIP_UNLESS_ENGINE_HANDLES("1 > r(N)");
    Session session;
    session.store("r", {{"mean", 5.5}});
    EXPECT_EQ(session.evaluate_scalar("r(mean) * 2").number(), 11.0);
}

}  // namespace
}  // namespace quobel
