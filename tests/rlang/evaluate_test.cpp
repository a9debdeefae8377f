// R lines carried out against a small dataset: each line and the value it gives (frames as
// their columns with kinds, then their rows) or the message it fails with.
#include "rlang/evaluator.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "rlang/parser.h"
#include "rlang/printing.h"
#include "rlang/rerror.h"
#include "value_text.h"

namespace quobel::rlang {
namespace {

using testing::element_text;
using testing::value_text;

// An empty optional stands for a missing cell, which lets a test column mix texts and NA in one
// braced list.
ObjectData texts(std::vector<std::optional<std::string>> v) {
    ObjectData cells;
    for (const auto& t : v) t ? cells.push_text(*t) : cells.push_missing();
    return cells;
}

// Six rows that most expectations in this file are worked out from, so changing one cell changes
// many of them. By g, rows 1, 3 and 6 form group a with x values 1, 3, 6 and mean 10 / 3; rows 2
// and 5 form group b with mean 3.5; row 4 is alone in the NA group and has a missing x as well.
FramePtr dataset() {
    auto df = std::make_shared<Frame>();
    df->set("g", Column(texts({"a", "b", "a", std::nullopt, "b", "a"})));
    df->set("x", Column(std::vector<double>{1, 2, 3, kNaN, 5, 6}));
    df->set("k", Column(std::vector<int64_t>{3, 1, 2, 1, 3, 2}));
    // Every key occurs twice and out of order, which exercises sorting, ties and grouping. The
    // column has no missing values, so comparisons on it can give a plain bool column, unlike
    // those on x.
    df->set("t", Column(texts({"p", "12", std::nullopt, "s", "t", "u"})));
    // The name is also bound to the number 7 in the environment that run() builds. Inside a verb
    // the column must win, so mutate(y = income) gives 10 to 60, while the bare line income gives
    // 7.
    df->set("income", Column(std::vector<int64_t>{10, 20, 30, 40, 50, 60}));
    return df;
}

// The right side for joins. Key 2 occurs twice, so each left row with k = 2 becomes two rows; key
// 3 is absent, so those left rows get NA; key 9 has no left row and disappears. Joining the six
// rows of dataset() by k therefore gives 1 + 1 + 2 + 1 + 1 + 2 = 8 rows. The column x exists on
// both sides, with values that never agree for the same key.
FramePtr other() {
    auto right = std::make_shared<Frame>();
    right->set("k", Column(std::vector<int64_t>{1, 2, 2, 9}));
    right->set("x", Column(std::vector<double>{10, 20, 21, 90}));
    right->set("label", Column(std::vector<std::string>{"one", "two", "deux", "nine"}));
    return right;
}

// Puts a frame on one line: the grouping keys if there are any, then name:kind for each column,
// then each row after a bar. Having the kinds in the header lets an expectation tell a float64
// column from an object column with the same cells. A frame without rows still shows its header,
// which is how the empty results are checked.
std::string frame_text(const Value& value) {
    const Grouped* grouped = value.grouped();
    // A plain value must hold a frame at this point, since the pointer is dereferenced unchecked;
    // callers test frame() or grouped() first.
    const Frame& frame = grouped ? *grouped->frame : **value.frame();
    std::string out;
    if (grouped) {
        out = "grouped by";
        for (const std::string& key : grouped->keys) out += " " + key;
        out += ": ";
    }
    for (size_t c = 0; c < frame.ncols(); ++c) {
        out +=
            (c ? " " : "") + frame.name(c) + ":" + std::string(kind_name(frame.column(c).kind()));
    }
    for (size_t r = 0; r < frame.nrows(); ++r) {
        out += " |";
        for (size_t c = 0; c < frame.ncols(); ++c) {
            const Vector column(frame.column(c));
            const Scalar cell = column.element(r);
            const auto* text = std::get_if<std::string>(&cell);
            // Texts are written bare, so a row reads a 3.0 and not 'a' 3.0. The missing test comes
            // before the text is used, so that a missing cell goes through element_text and
            // appears as NA.
            out += " " + (text && !column.is_missing(r) ? *text : element_text(column, r));
        }
    }
    return out;
}

// Builds new data for every line, so no case can depend on what an earlier one did. Failures
// become text too, which lets the tables list refusals next to results.
std::string run(const std::string& line) {
    const FramePtr df = dataset();
    // The entry called grouped shares its frame with df and is grouped by g. It gives cases a
    // grouped input without a group_by() step, for instance to show that grouped$x is refused.
    const Environment environment = {
        {"df", df}, {"other", other()}, {"income", int64_t{7}}, {"grouped", Grouped(df, {"g"})}};
    try {
        // The row count passed to the scope is what a bare n() answers outside any verb, hence 6.0
        // for this dataset.
        const Value value = evaluate(*parse(line), Scope(environment, nullptr, df->nrows()));
        if (value.frame() || value.grouped()) return frame_text(value);
        return value_text(value);
    } catch (const RError& e) {
        return std::string("RError: ") + e.what();
    } catch (const Error& e) {
        // Errors that are not RError keep their own type name. A missing join key given as text,
        // for example, is expected as KeyError: 'nosuch'.
        return std::string(e.type_name()) + ": " + e.what();
    }
}

struct Case {
    std::string line;
    std::string expected;
};

// Uses EXPECT, so one wrong line doesn't hide the rest of the table, and prints the R line beside
// the two differing texts.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.expected) << c.line;
}

// Missing values follow three-valued logic: NA & FALSE is False and NA | TRUE is True, since the
// other operand settles the answer, while 3 > NA stays NA. A comparison with NA gives NA for every
// row and never tests for missingness, which is the work of is.na().
TEST(REvaluate, NamesOperatorsAndCalls) {
    // Some rows pin down how a line is parsed. In -2^2 the power binds tighter than the minus,
    // giving -4 and not 4, and in 2^-1 the exponent takes its own sign, giving 0.5. Others pin
    // down kinds: TRUE + TRUE is the integer 2, but n() and length() give floating 6.0 and 3.0.
    // Calls outside the subset must fail with a message that names the replacement, so changing
    // that wording means changing these rows.
    check({
        {"income", "7"},
        {"df %>% mutate(y = income) %>% select(y)", "y:int64 | 10 | 20 | 30 | 40 | 50 | 60"},
        {"age", "RError: object 'age' not found in the data or among the names you have made"},
        {"df$x", "float64[1.0, 2.0, 3.0, NA, 5.0, 6.0]"},
        {"df$nosuch", "RError: there is no column called nosuch"},
        {"grouped$x", "RError: $ works on a data frame here"},
        {"income$x", "RError: $ works on a data frame here"},
        {"df$x > 2", "boolean[False, False, True, NA, True, True]"},
        {"df$x == NA", "boolean[NA, NA, NA, NA, NA, NA]"},
        {"df$x < NA", "boolean[NA, NA, NA, NA, NA, NA]"},
        {"NA & FALSE", "boolean[False]"},
        {"NA | TRUE", "boolean[True]"},
        {"!NA", "boolean[NA]"},
        {"3 > NA", "boolean[NA]"},
        {"!is.na(df$x)", "boolean[True, True, True, False, True, True]"},
        {"df$x > 2 && TRUE", "boolean[False, False, True, NA, True, True]"},
        {"1 < 2", "boolean[True]"},
        {"!1 == 0", "boolean[True]"},
        {"n()", "6.0"},
        {"df$t + 1", "float64[NA, 13.0, NA, NA, NA, NA]"},
        {"TRUE + TRUE", "2"},
        {"2 ** 3", "8"},
        {"2 ^ 3", "8"},
        {"-2^2", "-4"},
        {"2^-1", "0.5"},
        {"7 / 2", "3.5"},
        {"df$k * 2", "int64[6, 2, 4, 2, 6, 4]"},
        {"df$x / 0", "float64[inf, inf, inf, NA, inf, inf]"},
        // R's answers: division by zero is Inf, NA in arithmetic is NA.
        {"1 / 0", "inf"},
        {"df$x + NA", "float64[NA, NA, NA, NA, NA, NA]"},
        {"'a' + 1", "RError: non-numeric argument to binary operator"},
        {"desc(x)", "RError: desc() belongs inside arrange()"},
        {"mutate(df, y = desc(x))", "RError: desc() belongs inside arrange()"},
        {"median2(x)", "RError: median2() is not in the subset R mode understands"},
        // Everyday dplyr outside the subset is refused with the steps that do the same.
        {"df %>% tally()",
         "RError: tally() is not in the subset R mode understands: write count()"},
        {"df %>% add_count(g, k)",
         "RError: add_count() is not in the subset R mode understands: write group_by(g, k) %>% "
         "mutate(n = n()) %>% ungroup()"},
        {"df %>% count(wt = x)",
         "RError: count(wt = ) is not in the subset R mode understands: sum the weights in "
         "summarise(), as in summarise(n = sum(x, na.rm = TRUE))"},
        {"df %>% count(g, name = 'a b')",
         "RError: count(name = ) is not in the subset R mode understands: add %>% rename(new = n)"},
        {"df %>% mutate(y = 1, .after = g)",
         "RError: mutate(.after = ) is not in the subset R mode understands: follow it with "
         "select() naming the columns in the order you want"},
        {"c(df$x, 5)", "list[1.0, 2.0, 3.0, nan, 5.0, 6.0, 5]"},
        {"mutate(df, y = (z <- 1))", "RError: this is more R than the subset understands"},
        {"round(mean(df$x, na.rm = TRUE), 1)", "3.4"},
        {"paste('n =', n())", "'n = 6'"},
        {"length(c(1, 2, 3))", "3.0"},
        {"log(8, base = 2)", "3.0"},
    });
}

// A row is kept only where the condition is true, so a missing comparison drops it: x > 2 loses
// the row with the missing x along with 1 and 2. Several conditions must all hold: x > 1 and k < 3
// leave the rows with x of 2, 3 and 6. With no condition every row stays.
TEST(REvaluate, FilterAndMutate) {
    // Columns made by mutate() are visible to later ones in the same call, so z = y * 2 gives 2
    // from the new y. The kind depends on missing values: x > 2 contains an NA and becomes an
    // object column, while k > 2 is complete and becomes bool. A value of length 1 fills all rows,
    // but length 2 is refused for 6 rows even though it divides evenly. On an empty frame the new
    // column must still appear, here as m:float64.
    check({
        {"df %>% filter(x > 2) %>% select(x)", "x:float64 | 3.0 | 5.0 | 6.0"},
        {"filter(df, x > 1, k < 3) %>% select(x, k)", "x:float64 k:int64 | 2.0 1 | 3.0 2 | 6.0 2"},
        {"filter(df) %>% select(k)", "k:int64 | 3 | 1 | 2 | 1 | 3 | 2"},
        {"filter(df, TRUE) %>% count()", "n:float64 | 6.0"},
        {"filter(df, n() > 5) %>% count()", "n:float64 | 6.0"},
        {"filter(df, is.na(x)) %>% select(g, x)", "g:object x:float64 | NA NA"},
        // A grouped filter compares within each group (dplyr's rule) and stays grouped.
        {"df %>% group_by(g) %>% filter(x >= mean(x, na.rm = TRUE)) %>% select(g, x)",
         "grouped by g: g:object x:float64 | b 5.0 | a 6.0"},
        {"df %>% group_by(g) %>% filter(x > 2)",
         "grouped by g: g:object x:float64 k:int64 t:object income:int64 | a 3.0 2 NA 30 | "
         "b 5.0 3 t 50 | a 6.0 2 u 60"},
        {"filter(5)", "RError: filter() needs a data frame as its first argument"},
        {"filter()", "RError: filter() needs a data frame as its first argument"},
        {"df %>% mutate(y = 1, z = y * 2) %>% select(y, z)",
         "y:int64 z:int64 | 1 2 | 1 2 | 1 2 | 1 2 | 1 2 | 1 2"},
        {"df %>% mutate(x * 2) %>% select(x)",
         "RError: mutate() names each new column: write mutate(name = x * 2)"},
        {"df %>% mutate(x = k) %>% select(g, x)",
         "g:object x:int64 | a 3 | b 1 | a 2 | NA 1 | b 3 | a 2"},
        {"df %>% mutate(f = x > 2) %>% select(f)",
         "f:object | False | False | True | NA | True | True"},
        {"df %>% mutate(f = k > 2) %>% select(f)",
         "f:bool | True | False | False | False | True | False"},
        {"df %>% mutate(z = NA) %>% select(z)", "z:object | NA | NA | NA | NA | NA | NA"},
        {"df %>% mutate(n = nchar(g)) %>% select(n)", "n:object | 1 | 1 | 1 | NA | 1 | 1"},
        {"df %>% group_by(g) %>% mutate(m = mean(x), n = n()) %>% select(g, m, n)",
         "grouped by g: g:object m:float64 n:float64 | a 3.3333333333333335 3.0 | b 3.5 2.0 | "
         "a 3.3333333333333335 3.0 | NA NA 1.0 | b 3.5 2.0 | a 3.3333333333333335 3.0"},
        // select() keeps the grouping column, as dplyr adds it.
        {"df %>% group_by(g) %>% mutate(r = k - min(k)) %>% select(r)",
         "grouped by g: g:object r:float64 | a 1.0 | b 0.0 | a 0.0 | NA 0.0 | b 2.0 | a 0.0"},
        {"df %>% filter(x > 100) %>% group_by(g) %>% mutate(m = mean(x))",
         "grouped by g: g:object x:float64 k:int64 t:object income:int64 m:float64"},
        {"mutate(df, y = c(1, 2))",
         "RError: cannot pair a vector of length 6 with one of length 2"},
        {"mutate(df, y = c(1, 2, 3, 4, 5, 6)) %>% select(y)", "y:int64 | 1 | 2 | 3 | 4 | 5 | 6"},
    });
}

// Groups come out in key order and not in order of appearance, with the missing key last as a
// group of its own. For k the income sums are 20 + 40, 30 + 60 and 10 + 50, giving 60, 90 and 60.
// Filtering everything away leaves no groups, so the summary has its columns but no rows.
TEST(REvaluate, GroupingAndSummaries) {
    // After grouping by g and k, group a has counts 2 and 1, so the share within g is 2/3 and 1/3;
    // dividing by the total over all groups would give 2/6 and 1/6. A second group_by() replaces
    // the first one's keys and doesn't add to them. Unlike mutate(), summarise() doesn't let m2
    // use the m defined just before it, and a summary of more than one value is refused.
    check({
        {"df %>% group_by(g) %>% summarise(m = mean(x), n = n())",
         "g:object m:float64 n:float64 | a 3.3333333333333335 3.0 | b 3.5 2.0 | NA NA 1.0"},
        {"df %>% group_by(k) %>% summarize(s = sum(income))",
         "k:int64 s:float64 | 1 60.0 | 2 90.0 | 3 60.0"},
        // The last key is used up; the result stays grouped by the others.
        {"df %>% group_by(g, k) %>% summarise(n = n())",
         "grouped by g: g:object k:int64 n:float64 | a 2 2.0 | a 3 1.0 | b 1 1.0 | b 3 1.0 | "
         "NA 1 1.0"},
        {"df %>% group_by(g, k) %>% summarise(n = n()) %>% mutate(share = n / sum(n))",
         "grouped by g: g:object k:int64 n:float64 share:float64 | a 2 2.0 0.6666666666666666 | "
         "a 3 1.0 0.3333333333333333 | b 1 1.0 0.5 | b 3 1.0 0.5 | NA 1 1.0 1.0"},
        {"df %>% group_by(g, k) %>% summarise(n = n()) %>% summarise(t = sum(n))",
         "g:object t:float64 | a 3.0 | b 2.0 | NA 1.0"},
        {"df %>% group_by()",
         "g:object x:float64 k:int64 t:object income:int64 | a 1.0 3 p 10 | "
         "b 2.0 1 12 20 | a 3.0 2 NA 30 | NA NA 1 s 40 | b 5.0 3 t 50 | a 6.0 2 u 60"},
        {"df %>% group_by(g) %>% summarise(g = n())", "g:float64 | 3.0 | 2.0 | 1.0"},
        {"df %>% group_by(g) %>% summarise(n = n()) %>% summarise(total = sum(n))",
         "total:float64 | 6.0"},
        {"summarise(df, m = mean(x, na.rm = TRUE))", "m:float64 | 3.4"},
        {"summarise(df, m = mean(x), m2 = m * 2)",
         "RError: object 'm' not found in the data or among the names you have made"},
        {"summarise(df, first = x)", "RError: a summary must be a single value, not 6 values"},
        {"summarize(5)", "RError: summarise() needs a data frame as its first argument"},
        {"df %>% filter(x > 100) %>% group_by(g) %>% summarise(n = n())", "g:object n:float64"},
        {"df %>% group_by(x + 1)", "RError: group_by() takes column names"},
        {"df %>% group_by(nosuch)", "RError: group_by(): there is no column called nosuch"},
        {"df %>% group_by(g) %>% group_by(k) %>% summarise(n = n())",
         "k:int64 n:float64 | 1 2.0 | 2 2.0 | 3 2.0"},
        {"df %>% group_by('nosuch') %>% summarise(n = n())", "KeyError: 'nosuch'"},
        {"df %>% group_by(g) %>% ungroup() %>% count()", "n:float64 | 6.0"},
        {"ungroup(df) %>% select(k)", "k:int64 | 3 | 1 | 2 | 1 | 3 | 2"},
    });
}

// Dates as R reads them: a Date and a POSIXct (UTC), with R's numbers, texts and refusals.
TEST(REvaluate, DatesStayDates) {
    // Nanoseconds in a day, the unit these columns store, counted from 1970-01-01. Day 13150 is
    // 2006-01-02 and day 14730 is 2010-05-01.
    constexpr int64_t kDay = 86'400'000'000'000;
    auto frame = std::make_shared<Frame>();
    // The format text decides how the column behaves: with "%td" the values print as dates and
    // count in days, with "%tc" they print with a time and count in seconds. kNaT is the missing
    // value for both.
    frame->set("d", Column::datetimes({13150 * kDay, kNaT, 14730 * kDay}, "%td"));
    frame->set("t",
               Column::datetimes({13150 * kDay + 37'800'000'000'000, 13151 * kDay, kNaT}, "%tc"));
    frame->set("k", Column(std::vector<int64_t>{1, 2, 3}));
    const Environment environment = {{"df", FramePtr(frame)}};
    // Differs from run() in printing plain values through show(), because the quotes, padding and
    // UTC suffix of R's output are part of what is tested. The row count 3 matches the frame
    // above.
    const auto run_dates = [&](const std::string& line) -> std::string {
        try {
            const Value value = evaluate(*parse(line), Scope(environment, nullptr, 3));
            if (value.frame() || value.grouped()) return frame_text(value);
            return show(value);
        } catch (const Error& e) {
            // One handler is enough here: RError is caught as an Error too, and type_name()
            // supplies the prefix that the expectations begin with.
            return std::string(e.type_name()) + ": " + e.what();
        }
    };
    // Arithmetic uses the unit of each type: adding 1 to a date moves it one day, adding 60 to a
    // date-time moves it one minute. As numbers, the first date is 13150 days and the first
    // date-time is 13150 * 86400 + 37800 = 1136197800 seconds. The difference of the largest and
    // smallest date is 14730 - 13150 = 1580, and their mean is day 13940, 2008-03-02. nchar()
    // counts the digits of the day number, hence 5. A text is compared as a date, so 2010-02-30, a
    // day that doesn't exist, is refused.
    const Case cases[] = {
        {"max(df$d, na.rm = TRUE)", "[1] \"2010-05-01\""},
        {"max(df$d)", "[1] NA"},
        {"df$d + 1", "[1] \"2006-01-03\" NA           \"2010-05-02\""},
        {"as.numeric(df$d)", "[1] 13150    NA 14730"},
        {"as.numeric(df$t)", "[1] 1136197800 1136246400         NA"},
        {"as.character(df$t)",
         "[1] \"2006-01-02 10:30:00\" \"2006-01-03 00:00:00\" NA                   "},
        {"paste(\"on\", df$d)", "[1] \"on 2006-01-02\" \"on NA\"         \"on 2010-05-01\""},
        {"df$t + 60",
         "[1] \"2006-01-02 10:31:00 UTC\" \"2006-01-03 00:01:00 UTC\" NA                       "},
        {"df$d >= \"2010-01-01\"", "[1] FALSE    NA  TRUE"},
        {"df$t < \"2006-01-02 12:00\"", "[1]  TRUE FALSE    NA"},
        {"df$d > 14000", "[1] FALSE    NA  TRUE"},
        {"df$d == max(df$d, na.rm = TRUE)", "[1] FALSE    NA  TRUE"},
        {"df$d[3] - df$d[1]",
         "RError: indexing with [ ] (as in x[1]) is not in the subset R mode understands: "
         "choose rows with filter() and columns with select() or df$x"},
        {"max(df$d, na.rm = TRUE) - min(df$d, na.rm = TRUE)", "[1] 1580"},
        {"nchar(df$d)", "[1]  5 NA  5"},
        {"c(min(df$d, na.rm = TRUE), NA)", "[1] \"2006-01-02\" NA          "},
        {"ifelse(df$k > 1, df$d, NA)", "[1] NA           NA           \"2010-05-01\""},
        {"df %>% group_by(k) %>% summarise(m = max(d))",
         "k:int64 m:datetime64[ns] | 1 13150.0 | 2 NA | 3 14730.0"},
        {"sum(df$d)", "RError: sum not defined for \"Date\" objects"},
        {"sum(df$t)", "RError: sum not defined for \"POSIXt\" objects"},
        {"df$d * 2", "RError: * not defined for \"Date\" objects"},
        {"-df$d", "RError: unary - is not defined for \"Date\" objects"},
        {"1 - df$d", "RError: can only subtract from \"Date\" objects"},
        {"df$d + df$d", "RError: binary + is not defined for \"Date\" objects"},
        {"df$t - df$t",
         "RError: the difference of two date-times is in a unit R chooses for it; write "
         "as.numeric(a) - as.numeric(b) for seconds"},
        {"df$d > \"soon\"", "RError: character string is not in a standard unambiguous format"},
        {"df$d > \"2010-02-30\"",
         "RError: character string is not in a standard unambiguous format"},
        {"ifelse(df$k > 1, df$d, 0)",
         "RError: ifelse() of a Date and something else: give both choices as Date values, or NA"},
        {"log(df$d)", "RError: log not defined for \"Date\" objects"},
        {"mean(df$d, na.rm = TRUE)", "[1] \"2008-03-02\""},
    };
    for (const Case& c : cases) EXPECT_EQ(run_dates(c.line), c.expected) << c.line;
}

// Missing values sort last in both directions: desc(x) puts the NA row at the end, just as
// arrange(g) does. Ties keep their earlier order, so with k = 1 the row with x = 2 stays ahead of
// the one with NA. Sorting a grouped frame goes across all rows, not within groups, and leaves the
// grouping in place.
TEST(REvaluate, RowAndColumnVerbs) {
    // Without by, a join uses every shared column name. For df and other these are k and x, and as
    // no pair agrees, each label is NA. With by = 'k' the second shared column is kept from both
    // sides as x_x and x_y, so an existing x_x is an error. Joining the grouped frame by k gives
    // group a 1 + 2 + 2 = 5 rows. distinct(df, k, g) keeps the first row of each pair and drops
    // the sixth row, which repeats a and 2. Naming a column twice in select() or count() has the
    // effect of naming it once.
    check({
        {"df %>% arrange(desc(x), k) %>% select(x, k)",
         "x:float64 k:int64 | 6.0 2 | 5.0 3 | 3.0 2 | 2.0 1 | 1.0 3 | NA 1"},
        {"df %>% arrange(k) %>% select(k, x)",
         "k:int64 x:float64 | 1 2.0 | 1 NA | 2 3.0 | 2 6.0 | 3 1.0 | 3 5.0"},
        {"df %>% arrange(g) %>% select(g)", "g:object | a | a | a | b | b | NA"},
        {"arrange(df) %>% select(k)", "k:int64 | 3 | 1 | 2 | 1 | 3 | 2"},
        {"arrange(grouped, k) %>% select(k)",
         "grouped by g: g:object k:int64 | b 1 | NA 1 | a 2 | a 2 | a 3 | b 3"},
        {"arrange(grouped)",
         "grouped by g: g:object x:float64 k:int64 t:object income:int64 | "
         "a 1.0 3 p 10 | b 2.0 1 12 20 | a 3.0 2 NA 30 | NA NA 1 s 40 | "
         "b 5.0 3 t 50 | a 6.0 2 u 60"},
        {"arrange(df, -x)",
         "RError: arrange(-x) is not in the subset R mode understands: write arrange(desc(x))"},
        {"arrange(df, desc(nosuch))", "RError: arrange(): there is no column called nosuch"},
        {"select(df, k, g) %>% filter(k == 1)", "k:int64 g:object | 1 b | 1 NA"},
        {"select(df, -x, -t, -income)", "g:object k:int64 | a 3 | b 1 | a 2 | NA 1 | b 3 | a 2"},
        {"select(df, -x, k)", "RError: select(): keep columns or drop them, not both at once"},
        {"select(df, nosuch)", "RError: select(): there is no column called nosuch"},
        {"select(df, k, k) %>% filter(k > 2)", "k:int64 | 3 | 3"},
        {"select(df, -c(a, b))", "RError: select() takes column names"},
        {"rename(df, kk = k) %>% select(kk)", "kk:int64 | 3 | 1 | 2 | 1 | 3 | 2"},
        {"rename(df, kk = 'k') %>% select(g, kk) %>% filter(kk == 3)",
         "g:object kk:int64 | a 3 | b 3"},
        {"rename(df, x = k)", "RError: rename(): there is already a column called x"},
        {"rename(df, y = 'nosuch')", "RError: rename(): there is no column called nosuch"},
        {"rename(df, a = k, b = x) %>% select(a, b) %>% filter(a == 2)",
         "a:int64 b:float64 | 2 3.0 | 2 6.0"},
        {"count(df, g)", "g:object n:float64 | a 3.0 | b 2.0 | NA 1.0"},
        {"count(df)", "n:float64 | 6.0"},
        {"count(df, k, g)",
         "k:int64 g:object n:float64 | 1 b 1.0 | 1 NA 1.0 | 2 a 2.0 | 3 a 1.0 | 3 b 1.0"},
        // A grouped count counts per group, the keys first, and keeps the grouping, as dplyr
        // counts: a summary after it works within each group.
        {"df %>% group_by(g) %>% count()",
         "grouped by g: g:object n:float64 | a 3.0 | b 2.0 | NA 1.0"},
        {"df %>% group_by(g) %>% count(k)",
         "grouped by g: g:object k:int64 n:float64 | a 2 2.0 | a 3 1.0 | b 1 1.0 | b 3 1.0 | NA 1 "
         "1.0"},
        {"df %>% group_by(g) %>% count(k) %>% summarise(t = sum(n))",
         "g:object t:float64 | a 3.0 | b 2.0 | NA 1.0"},
        {"df %>% group_by(g) %>% count(g, k) %>% ungroup() %>% count()", "n:float64 | 5.0"},
        {"count(df, k, k)", "k:int64 n:float64 | 1 2.0 | 2 2.0 | 3 2.0"},
        {"distinct(df, g)", "g:object | a | b | NA"},
        // The columns come in the data's order, as dplyr keeps them.
        {"distinct(df, k, g)", "g:object k:int64 | a 3 | b 1 | a 2 | NA 1 | b 3"},
        {"df %>% select(g) %>% distinct()", "g:object | a | b | NA"},
        // After group_by, select, rename, distinct and left_join keep the grouping.
        {"df %>% group_by(g) %>% select(x) %>% filter(x > 4)",
         "grouped by g: g:object x:float64 | b 5.0 | a 6.0"},
        {"df %>% group_by(g) %>% select(-g, -t, -income) %>% filter(x > 4)",
         "grouped by g: g:object x:float64 k:int64 | b 5.0 3 | a 6.0 2"},
        {"df %>% group_by(g) %>% rename(h = g) %>% summarise(n = n())",
         "h:object n:float64 | a 3.0 | b 2.0 | NA 1.0"},
        {"df %>% group_by(k) %>% distinct(g) %>% summarise(n = n())",
         "k:int64 n:float64 | 1 2.0 | 2 1.0 | 3 2.0"},
        {"grouped %>% left_join(other %>% select(k, label), by = 'k') %>% summarise(n = n())",
         "g:object n:float64 | a 5.0 | b 2.0 | NA 1.0"},
        {"left_join(df, other) %>% select(k, x, label)",
         "k:int64 x:float64 label:object | 3 1.0 NA | 1 2.0 NA | 2 3.0 NA | 1 NA NA | 3 5.0 NA | "
         "2 6.0 NA"},
        {"left_join(df, other, by = 'k') %>% select(k, x_x, x_y, label)",
         "k:int64 x_x:float64 x_y:float64 label:object | 3 1.0 NA NA | 1 2.0 10.0 one | "
         "2 3.0 20.0 two | 2 3.0 21.0 deux | 1 NA 10.0 one | 3 5.0 NA NA | 2 6.0 20.0 two | "
         "2 6.0 21.0 deux"},
        {"left_join(df %>% select(k), other %>% select(k, label)) %>% count(label)",
         "label:object n:float64 | deux 2.0 | one 2.0 | two 2.0 | NA 2.0"},
        {"left_join(df %>% select(k, x), other, by = c('k', 'x'))",
         "k:int64 x:float64 label:object | 3 1.0 NA | 1 2.0 NA | 2 3.0 NA | 1 NA NA | 3 5.0 NA | "
         "2 6.0 NA"},
        {"left_join(df)", "RError: left_join(x, y, by = \"key\")"},
        {"left_join(df, 5)", "RError: left_join() needs a second data frame"},
        {"left_join(df, grouped)", "RError: left_join() needs a second data frame"},
        {"left_join(df %>% select(g), other)",
         "RError: left_join(): no columns in common; say by = \"key\""},
        {"left_join(df, other, by = 'nosuch')", "KeyError: 'nosuch'"},
        {"left_join(df %>% mutate(x_x = 1), other, by = 'k')",
         "RError: left_join(): there is already a column called x_x"},
    });
}

}  // namespace
}  // namespace quobel::rlang

namespace quobel::rlang {
namespace {

// What decides 1 against 1.0 in print: each kind rule once, through the printed tibble.
TEST(REvaluate, PrintedKindsFollowTheValues) {
    const FramePtr df = dataset();
    const Environment environment = {{"df", df}, {"other", other()}};
    // Nothing is caught here, so a line that fails to parse or evaluate fails the test with its
    // exception instead of a text comparison.
    const auto shown = [&](const std::string& line) {
        return show(evaluate(*parse(line), Scope(environment, nullptr, df->nrows())));
    };
    // The filter leaves k as 1, 2, 1, 2 and x as 2, 3, NA, 6. Products and whole powers of
    // integers stay integers, division doesn't. Columns d and e both choose between 1 and 0, but
    // the condition on x is missing in the third row, and that one NA makes all of e floating:
    // 0.0, 1.0, NA, 1.0.
    EXPECT_EQ(shown("df %>% filter(k < 3) %>% mutate(a = k * 2, p = k ^ 2, b = k / 2, c = 1, "
                    "d = ifelse(k > 1, 1, 0), e = ifelse(x > 2, 1, 0), f = x > 2) %>% "
                    "select(k, a, p, b, c, d, e, f)"),
              "# A tibble: 4 x 8\n"
              " k  a  p   b  c  d   e     f\n"
              " 1  2  1 0.5  1  0 0.0 False\n"
              " 2  4  4 1.0  1  1 1.0  True\n"
              " 1  2  1 0.5  1  0  NA    NA\n"
              " 2  4  4 1.0  1  1 1.0  True");
    // The key keeps its integer kind, while every summary prints as floating, counts included. For
    // k = 1 the g values are b and NA, and n_distinct() gives 2.0, so a missing value counts as a
    // value of its own.
    EXPECT_EQ(shown("df %>% group_by(k) %>% summarise(n = n(), s = sum(income), "
                    "d = n_distinct(g), l = length(x))"),
              "# A tibble: 3 x 5\n"
              " k   n    s   d   l\n"
              " 1 2.0 60.0 2.0 2.0\n"
              " 2 2.0 90.0 1.0 2.0\n"
              " 3 2.0 60.0 2.0 2.0");
    // A left row without a partner turns the right side's integers into floating values.
    EXPECT_EQ(shown("df %>% select(k) %>% mutate(id = k) %>% left_join(other %>% select(k, x) %>% "
                    "mutate(code = k * 10), by = 'k') %>% select(id, code) %>% distinct()"),
              "# A tibble: 3 x 2\n"
              " id  code\n"
              "  3    NA\n"
              "  1  10.0\n"
              "  2  20.0");
    // Pasting k to itself gives the texts 33, 11, 22, 11, 33, 22, which as.numeric() turns into
    // floating numbers. The filter n > 20 removes both rows with 11, among them the one whose t
    // was the text 12, so each t that remains is NA.
    EXPECT_EQ(shown("df %>% mutate(t = as.numeric(t), n = as.numeric(paste0(k, k))) %>% "
                    "select(t, n) %>% filter(n > 20)"),
              "# A tibble: 4 x 2\n"
              " t    n\n"
              "NA 33.0\n"
              "NA 22.0\n"
              "NA 33.0\n"
              "NA 22.0");
    // The header of a grouped tibble carries the key and the number of groups. It says 3 because
    // the rows with a missing g form a group too.
    EXPECT_EQ(shown("df %>% group_by(g) %>% count()"),
              "# A tibble: 3 x 2\n"
              "# Groups:   g [3]\n"
              " g   n\n"
              " a 3.0\n"
              " b 2.0\n"
              "NA 1.0");
}

}  // namespace
}  // namespace quobel::rlang
