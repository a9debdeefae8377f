// The function table: each entry on columns, single values and lists, with its refusals.
#include "rlang/functions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"
#include "fixture_cells.h"
#include "rlang/logic.h"
#include "rlang/numeric_functions.h"
#include "rlang/rerror.h"
#include "value_text.h"

namespace quobel::rlang {
namespace {

using testing::floats;
using testing::ints;
using testing::texts;
using testing::value_text;

// One call and the text it must give. check() hands `args` and `named` to the table's entry for
// `function` and compares outcome()'s text with `expected`, which may be a value's printed form or
// a refusal's message, so one table can mix answers and refusals.
struct Case {
    std::string function;
    std::vector<Value> args;
    NamedValues named;
    std::string expected;
    // Passed to the entry as its third argument. The default lets a table line end at `expected`;
    // only the n() cases set it, as n() has no vector to count, and the n() line that leaves it
    // out expects 0.0.
    size_t rows = 0;
};

// Gives text however the call ends: a fixed phrase for a name that find_function() does not know,
// value_text() of the result, or the message of an RError or Error. An exception of another type
// is not caught here and fails the running test.
std::string outcome(const Case& c) {
    const FunctionEntry* entry = find_function(c.function);
    if (!entry) return "not in the table";
    try {
        // The entry is called directly, without check_arguments(). That is why c() with a name it
        // does not read still gives a value in these tables, while the last test shows
        // check_arguments() refusing such a name.
        return value_text((*entry)(c.args, c.named, c.rows));
    } catch (const RError& e) {
        // The fixed prefix keeps R mode's own refusals apart from other errors, which carry their
        // type_name() instead, and from a text result that happens to read the same.
        return std::string("RError: ") + e.what();
    } catch (const Error& e) {
        return std::string(e.type_name()) + ": " + e.what();
    }
}

// Uses EXPECT, so a failing case does not hide those after it. The arguments are written out only
// for the failure message, with named ones as k=value.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string args;
        for (const Value& a : c.args) args += value_text(a) + " ";
        for (const auto& [k, v] : c.named) args += k + "=" + value_text(v) + " ";
        EXPECT_EQ(outcome(c), c.expected) << c.function << "(" << args << ")";
    }
}

// Shared by several tests. The NaN in the third place stands for NA in a number column: mean()
// gives nan unless na.rm drops it, leaving (1 + 2 + 4) / 3 = 2.3333333333333335.
const Vector x = floats({1, 2, kNaN, 4});

TEST(RFunctions, TablesNameTheVocabulary) {
    // ASSERT rather than EXPECT, because front() and back() below need a table that is not empty.
    // Adding or removing an entry means changing this count, and the two names pin both ends of
    // the order.
    ASSERT_EQ(FUNCTIONS().size(), 29u);
    EXPECT_EQ(FUNCTIONS().front().name, "mean");
    EXPECT_EQ(FUNCTIONS().back().name, "as.character");
    // desc has no entry in the function table, so the lookup gives a null pointer, the result
    // outcome() tests for before calling.
    EXPECT_EQ(find_function("desc"), nullptr);
    EXPECT_EQ(VERBS.size(), 12u);
    EXPECT_TRUE(is_verb("summarize"));
    EXPECT_TRUE(is_verb("left_join"));
    // Verbs and functions are looked up apart: mean is in the function table yet is no verb.
    EXPECT_FALSE(is_verb("mean"));
    EXPECT_EQ(SHOWN_ROWS, 10u);
}

// na.rm takes effect only as a logical TRUE: the integer 1 and the text "TRUE" leave the NaN in,
// so the mean stays nan. Once every value is dropped, sum() gives 0.0 but mean() gives nan.
TEST(RFunctions, Summaries) {
    // var() divides by n - 1: for 1 to 4 the mean is 2.5 and the squares add up to 5, so 5 / 3 =
    // 1.6666666666666667, and sd() is its root. One value left makes the divisor 0, hence nan. A
    // logical vector counts TRUE as 1, so 1, 5, 7 tested against > 2 have the mean 2 / 3.
    check({
        {"mean", {x}, {}, "nan"},
        {"mean", {x}, {{"na.rm", true}}, "2.3333333333333335"},
        {"mean", {x}, {{"na.rm", int64_t{1}}}, "nan"},
        {"mean", {x}, {{"na.rm", "TRUE"}}, "nan"},
        {"sum", {floats({kNaN, kNaN})}, {{"na.rm", true}}, "0.0"},
        {"mean", {floats({kNaN, kNaN})}, {{"na.rm", true}}, "nan"},
        {"sd", {floats({3, kNaN})}, {{"na.rm", true}}, "nan"},
        {"var", {floats({1, 2, 3, 4})}, {}, "1.6666666666666667"},
        {"sd", {floats({1, 2, 3, 4})}, {}, "1.2909944487358056"},
        {"sum", {ints({1, 2})}, {}, "3.0"},
        {"median", {ints({4, 1, 3, 2})}, {}, "2.5"},
        // Texts have a smallest and a largest, as in R; the other statistics refuse them.
        {"min", {texts({"3", "x", "1"})}, {{"na.rm", true}}, "'1'"},
        {"max",
         {texts({"Adelie", std::nullopt, "Gentoo", "Chinstrap"})},
         {{"na.rm", true}},
         "'Gentoo'"},
        {"min", {texts({"Adelie", std::nullopt})}, {}, "NA"},
        {"median", {texts({"a", "b", "c"})}, {}, "RError: median() needs numbers, not text"},
        {"sd", {texts({"a"})}, {}, "RError: sd() needs numbers, not text"},
        {"var", {texts({"a"})}, {{"na.rm", true}}, "RError: var() needs numbers, not text"},
        {"sum", {texts({"1", "2"})}, {}, "RError: sum() needs numbers, not text"},
        {"mean", {compare(">", floats({1, 5, 7}), int64_t{2})}, {}, "0.6666666666666666"},
        {"mean", {int64_t{5}}, {}, "5.0"},
        {"mean", {List{{int64_t{1}, int64_t{2}, Missing{}}}}, {{"na.rm", true}}, "1.5"},
        {"max", {Missing{}}, {}, "nan"},
        {"sd", {}, {}, "RError: sd() needs a vector"},
        {"mean", {}, {}, "RError: mean() needs a vector"},
        {"mean", {"3"}, {}, "RError: mean() needs numbers, not text"},
    });
}

// n() answers from the row count alone and refuses any argument. n_distinct() compares by value,
// so the integer 1 and 1.0 in a list are one value, and an empty text is a value of its own beside
// NA: "a", NA, "a", "" gives 3.
TEST(RFunctions, RowsAndDistinctValues) {
    check({
        {"n", {}, {}, "7.0", 7},
        {"n", {}, {}, "0.0"},
        {"n", {x}, {}, "RError: n() takes no arguments", 7},
        // NA counts as one value unless na.rm = TRUE, as dplyr counts.
        {"n_distinct", {floats({1, 1, 2, kNaN})}, {}, "3.0"},
        {"n_distinct", {floats({1, 1, 2, kNaN})}, {{"na.rm", true}}, "2.0"},
        {"n_distinct", {floats({1, 1, 2, kNaN})}, {{"na.rm", false}}, "3.0"},
        {"n_distinct", {texts({"a", std::nullopt, "a", ""})}, {}, "3.0"},
        {"n_distinct", {logical(List{{true, Missing{}, true}})}, {{"na.rm", true}}, "1.0"},
        {"n_distinct", {int64_t{5}}, {}, "1.0"},
        {"n_distinct", {Missing{}}, {}, "1.0"},
        {"n_distinct", {List{{int64_t{1}, 1.0, int64_t{2}}}}, {}, "2.0"},
    });
}

TEST(RFunctions, ChoicesFollowTheTest) {
    // Gives FALSE, TRUE, NA, TRUE, so each expected column below takes its first cell from the
    // `no` side, its second and fourth from the `yes` side, and has NA third.
    const Vector test = compare(">", x, int64_t{1});
    // Single values serve every row, while a vector is read at the row being filled: x against 0
    // gives 0.0, 2.0, NA, 4.0. A vector whose length is neither one nor that of the test is
    // refused. Integer choices stay int64 only while no test is NA; with one, the column becomes
    // float64. A single test still gives a column, of one cell.
    check({
        {"ifelse", {test, "pos", "neg"}, {}, "object['neg', 'pos', NA, 'pos']"},
        {"if_else", {test, x, int64_t{0}}, {}, "float64[0.0, 2.0, NA, 4.0]"},
        {"ifelse", {test, int64_t{1}, int64_t{0}}, {}, "float64[0.0, 1.0, NA, 1.0]"},
        {"ifelse",
         {compare(">", ints({1, 2}), int64_t{1}), int64_t{1}, int64_t{0}},
         {},
         "int64[0, 1]"},
        {"ifelse", {test, true, false}, {}, "boolean[False, True, NA, True]"},
        {"ifelse", {test, x, Missing{}}, {}, "float64[NA, 2.0, NA, 4.0]"},
        // A text beside a number gives R's text of the number: one kind per column.
        {"ifelse", {test, "a", int64_t{1}}, {}, "object['1', 'a', NA, 'a']"},
        {"ifelse",
         {test, "late", floats({2007, 2008.5, 2009, 1e5})},
         {},
         "object['2007', 'late', NA, 'late']"},
        {"ifelse",
         {test, floats({2007, 2008.5, 2009, 1e5}), "x"},
         {},
         "object['x', '2008.5', NA, '1e+05']"},
        {"ifelse", {test, "x", true}, {}, "object['TRUE', 'x', NA, 'x']"},
        {"ifelse", {true, "yes", "no"}, {}, "object['yes']"},
        {"ifelse", {Missing{}, "yes", "no"}, {}, "object[NA]"},
        {"ifelse",
         {test, ints({1, 2}), int64_t{0}},
         {},
         "RError: cannot pair a vector of length 4 with one of length 2"},
        {"ifelse",
         {floats({2}), "a", "b"},
         {},
         "RError: a logical value (TRUE, FALSE or NA) is needed here, not 2"},
    });
}

// Pieces are joined row by row, with single values and vectors of length one repeated to the
// longest. If every piece is a single value the result is a single text, otherwise a column.
// paste() puts a space between pieces and paste0() nothing, unless sep is given, which both read.
// Length 3 against 2 is refused, where R itself would recycle.
TEST(RFunctions, PasteJoinsPieces) {
    const Vector names = texts({"a", std::nullopt, "c"});
    check({
        // R's forms: NA is written "NA", a whole number has no ".0", TRUE is "TRUE".
        {"paste", {"id", names}, {}, "object['id a', 'id NA', 'id c']"},
        {"paste", {"id", floats({1, 2.5, 100000})}, {}, "object['id 1', 'id 2.5', 'id 1e+05']"},
        {"paste0", {"a", true}, {}, "'aTRUE'"},
        {"paste", {"a", Missing{}}, {}, "'a NA'"},
        {"paste", {"n =", 4000.0}, {}, "'n = 4000'"},
        {"paste0", {"a", int64_t{1}}, {}, "'a1'"},
        {"paste", {"mean", 2.5}, {{"sep", ": "}}, "'mean: 2.5'"},
        {"paste0", {"a", "b"}, {{"sep", "-"}}, "'a-b'"},
        {"paste", {names, texts({"x", "y", "z"})}, {}, "object['a x', 'NA y', 'c z']"},
        {"paste", {names, "!"}, {}, "object['a !', 'NA !', 'c !']"},
        // A c() list pastes element by element, as R's vector does.
        {"paste",
         {"n", List{{int64_t{1}, "a", Missing{}, true, 2.5}}},
         {},
         "object['n 1', 'n a', 'n NA', 'n TRUE', 'n 2.5']"},
        {"paste", {names, texts({"x"})}, {}, "object['a x', 'NA x', 'c x']"},
        {"paste",
         {names, texts({"x", "y"})},
         {},
         "RError: cannot pair a vector of length 3 with one of length 2"},
    });
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The half is judged after scaling:
// 2.675 times 100 comes out as 267.5 in doubles, so two decimals give 2.68, although the stored
// number lies just below the half.
TEST(RFunctions, Rounding) {
    // The number of decimals may come second or as digits, and the positional one wins: 1.23456
    // with 1 and digits = 3 gives 1.2. A fraction in it is cut off, so 1.9 means 1, and the text
    // "1" is read as a number. Negative counts round to tens and beyond, with integers staying
    // integers: 15, 25 and -35 at -1 become 1.5, 2.5 and -3.5, then 20, 20 and -40.
    check({
        {"round", {2.5}, {}, "2.0"},
        {"round", {3.5}, {}, "4.0"},
        {"round", {0.5}, {}, "0.0"},
        {"round", {-1.5}, {}, "-2.0"},
        {"round", {0.125, int64_t{2}}, {}, "0.12"},
        {"round", {2.675, int64_t{2}}, {}, "2.68"},
        {"round", {floats({1.25, kNaN, 2.35})}, {{"digits", int64_t{1}}}, "float64[1.2, NA, 2.4]"},
        {"round", {floats({1.25})}, {{"digits", int64_t{1}}}, "float64[1.2]"},
        {"round", {1.23456, int64_t{1}}, {{"digits", int64_t{3}}}, "1.2"},
        {"round", {1.26, 1.9}, {}, "1.3"},
        {"round", {1.26, "1"}, {}, "1.3"},
        {"round", {ints({15, 25, -35})}, {{"digits", int64_t{-1}}}, "int64[20, 20, -40]"},
        {"round", {ints({15, 25})}, {}, "int64[15, 25]"},
        {"round", {int64_t{15}, int64_t{-1}}, {}, "20"},
        {"round", {1234.5678, int64_t{-2}}, {}, "1200.0"},
        {"round", {Missing{}}, {}, "NA"},
        {"round", {List{{1.25, 2.5}}}, {}, "float64[1.0, 2.0]"},
        // Scaling that overflows leaves the number as it is; nothing left at the place gives 0.
        {"round", {1.5, int64_t{400}}, {}, "1.5"},
        {"round", {1e300, int64_t{100}}, {}, "1e+300"},
        {"round", {5.0, int64_t{-400}}, {}, "0.0"},
        {"round", {1e300, int64_t{-300}}, {}, "1e+300"},
        {"round", {1e308, int64_t{-308}}, {}, "1e+308"},
        {"round", {1.5, int64_t{9223372036854775807}}, {}, "1.5"},
        {"round", {1.5, 1e300}, {}, "1.5"},
        {"round", {"2.5"}, {}, "RError: non-numeric argument to mathematical function round()"},
        {"round", {1.5, "x"}, {}, "RError: round(): the number of decimals must be a number"},
        {"round", {1.5, kNaN}, {}, "RError: round(): the number of decimals must be a number"},
    });
    // Crosses small and huge numbers with decimals on both sides of a double's range. A power of
    // ten such as 10^400 is infinite and 10^-400 is zero, so plain scaling and unscaling could
    // give infinity or NaN; a finite number must stay finite for each pair.
    for (const double v : {1.5, -2.5, 1e-300, 123.456, 1e308, -1e308}) {
        for (const int64_t d : {-400, -308, -10, -1, 0, 1, 10, 300, 308, 400}) {
            EXPECT_TRUE(std::isfinite(round_half_even(v, d))) << v << " " << d;
        }
    }
}

// A result that is not a number, as for log(-1), shows as NA in a column and nan as a single
// value, while log(0) keeps -inf. The base of log() may be positional or named, and a vector of
// bases pairs by row: 4 with 2 and 9 with 3 both give 2.
TEST(RFunctions, NumericFunctions) {
    // Text is treated by shape: a text column is read as numbers, with NA for a cell that is none,
    // so floor() of "2.5" and "x" gives 2.0 and NA, but a single text is refused even when it
    // reads as a number. abs() keeps integers as integers.
    check({
        {"log", {floats({1, 0, -1, kNaN})}, {}, "float64[0.0, -inf, NA, NA]"},
        {"log", {floats({8, 100})}, {}, "float64[2.0794415416798357, 4.605170185988092]"},
        {"log", {floats({8, 100}), int64_t{2}}, {}, "float64[3.0, 6.643856189774724]"},
        {"log", {floats({8, 100})}, {{"base", int64_t{10}}}, "float64[0.9030899869919435, 2.0]"},
        {"log", {int64_t{27}, int64_t{3}}, {}, "3.0"},
        {"log", {floats({4, 9}), floats({2, 3})}, {}, "float64[2.0, 2.0]"},
        {"log", {int64_t{0}}, {}, "-inf"},
        {"sqrt", {int64_t{-1}}, {}, "nan"},
        {"sqrt", {ints({4, 9})}, {}, "float64[2.0, 3.0]"},
        {"exp", {int64_t{0}}, {}, "1.0"},
        {"log10", {1000.0}, {}, "3.0"},
        {"abs", {ints({-3, 2})}, {}, "int64[3, 2]"},
        {"abs", {int64_t{-3}}, {}, "3"},
        {"abs", {floats({-1.5, kNaN})}, {}, "float64[1.5, NA]"},
        {"floor", {floats({-1.5, 2.5})}, {}, "float64[-2.0, 2.0]"},
        {"ceiling", {2.1}, {}, "3.0"},
        {"floor", {texts({"2.5", "x"})}, {}, "float64[2.0, NA]"},
        {"exp", {true}, {}, "2.718281828459045"},
        {"sqrt", {List{{int64_t{4}, int64_t{16}}}}, {}, "float64[2.0, 4.0]"},
        {"sqrt", {"4"}, {}, "RError: non-numeric argument to mathematical function sqrt()"},
        {"log", {Missing{}}, {}, "nan"},
        {"log", {floats({8, 9}), List{{int64_t{2}, int64_t{3}}}}, {}, "float64[3.0, 2.0]"},
        {"log", {floats({8}), List{{"a"}}}, {}, "float64[NA]"},
    });
}

// is.na() answers with a column even for a single value, whereas toupper(), nchar(), as.numeric()
// and as.character() give a single value back for one. Unlike paste(), as.character() keeps an NA
// in a column as NA instead of writing it as text.
TEST(RFunctions, OwnEntries) {
    const Vector ten = floats(std::vector<double>(10, 1.0));
    // nchar() counts characters, not bytes: the two Japanese characters take three bytes each in
    // UTF-8 and count as 2. A number is measured by its R text, so 1.0 is "1" with length 1 and
    // 0.5 has length 3. An NA cell has no length and stays NA. Upper case may lengthen a text, as
    // the German sharp s becomes SS.
    check({
        {"is.na", {Missing{}}, {}, "boolean[True]"},
        {"is.na", {x}, {}, "boolean[False, False, True, False]"},
        {"is.na", {"a"}, {}, "boolean[False]"},
        {"is.na", {List{{int64_t{1}, Missing{}}}}, {}, "boolean[False, True]"},
        {"length", {ten}, {}, "10.0"},
        {"length", {int64_t{5}}, {}, "1.0"},
        {"length", {Missing{}}, {}, "1.0"},
        {"length", {List{{int64_t{1}, int64_t{2}, int64_t{3}}}}, {}, "3.0"},
        // A data frame's length is its number of columns, as in R.
        {"length", {std::make_shared<const Frame>()}, {}, "0.0"},
        {"toupper",
         {texts({"abc", std::nullopt, "stra\u00dfe"})},
         {},
         "object['ABC', NA, 'STRASSE']"},
        {"tolower", {texts({"ABC", "\u00c9"})}, {}, "object['abc', '\u00e9']"},
        {"toupper", {"abc"}, {}, "'ABC'"},
        {"toupper", {Missing{}}, {}, "NA"},
        {"toupper", {Vector(Column::bools({1}))}, {}, "object['TRUE']"},
        {"nchar", {texts({"abc", std::nullopt, "\u65e5\u672c"})}, {}, "Int64[3, NA, 2]"},
        {"nchar", {floats({1.0, 0.5})}, {}, "Int64[1, 3]"},
        {"nchar", {1.0}, {}, "1"},
        {"nchar", {"h\u00e9"}, {}, "2"},
        {"as.numeric", {texts({"3", "x"})}, {}, "float64[3.0, NA]"},
        // R's as.numeric() gives doubles, TRUE and FALSE as 1 and 0.
        {"as.numeric", {texts({"3", "4"})}, {}, "float64[3.0, 4.0]"},
        {"as.numeric", {ints({3, 4})}, {}, "float64[3.0, 4.0]"},
        {"as.numeric", {logical(List{{true, false, Missing{}}})}, {}, "float64[1.0, 0.0, NA]"},
        {"as.numeric", {"2.5"}, {}, "2.5"},
        {"as.numeric", {"12"}, {}, "12.0"},
        {"as.numeric", {"x"}, {}, "nan"},
        {"as.numeric", {true}, {}, "1.0"},
        {"as.numeric", {int64_t{4}}, {}, "4.0"},
        {"as.numeric", {Missing{}}, {}, "nan"},
        {"as.character", {floats({1.5, 2, kNaN})}, {}, "object['1.5', '2', NA]"},
        {"as.character", {172.0}, {}, "'172'"},
        {"as.character", {ints({7})}, {}, "object['7']"},
        {"as.character", {1e-05}, {}, "'1e-05'"},
        {"as.character", {1e16}, {}, "'1e+16'"},
        {"as.character", {false}, {}, "'FALSE'"},
        {"as.character", {List{{"a", int64_t{1}}}}, {}, "object['a', '1']"},
    });
}

// Columns are spread into their cells, but a list given as an argument stays one nested element.
// Nothing is brought to a common kind: the integer 5 remains an integer after the floats. The
// entry takes no notice of a named argument; refusing it is left to check_arguments().
TEST(RFunctions, CombineFlattensVectors) {
    check({
        {"c", {x, int64_t{5}}, {}, "list[1.0, 2.0, nan, 4.0, 5]"},
        {"c", {texts({"a", std::nullopt}), Missing{}}, {}, "list['a', NA, NA]"},
        {"c", {List{{int64_t{1}}}, true}, {{"ignored", int64_t{1}}}, "list[list[1], TRUE]"},
        {"c", {}, {}, "list[]"},
    });
}

// The numbers follow R's rule: at most 15 significant digits, then the shorter of fixed and
// scientific, with fixed on a tie. 100000 has six characters against five for 1e+05, so it goes
// scientific; 4000 is shorter than 4e+03; 0.00012 and 1.2e-04 tie at seven, so fixed stays.
// 9999999999999998 needs 16 digits, and at 15 it rounds to 1e+16.
TEST(RFunctions, TextFormsAreRs) {
    // As R's as.character() writes each (R 4.2).
    const std::pair<Value, std::string> cases[] = {
        {"text", "text"},
        {int64_t{-12}, "-12"},
        {2.0, "2"},
        {4000.0, "4000"},
        {0.5, "0.5"},
        {0.00012, "0.00012"},
        {0.0001, "1e-04"},
        {0.00001, "1e-05"},
        {100000.0, "1e+05"},
        {123456.0, "123456"},
        {1e16, "1e+16"},
        {123456789012345.0, "123456789012345"},
        {1.0 / 3, "0.333333333333333"},
        {0.1 + 0.2, "0.3"},
        {1234567890123456789.0, "1234567890123456768"},
        {9999999999999998.0, "1e+16"},
        {-0.0, "0"},
        {kNaN, "NA"},
        {-HUGE_VAL, "-Inf"},
        {true, "TRUE"},
        {Missing{}, "NA"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(text_form(value), text) << text;
    // A list has no single text form, so it is refused here; paste() gets round this by taking a
    // list element by element.
    EXPECT_THROW(text_form(List{}), RError);
}

TEST(RFunctions, ArgumentsTheyDoNotReadAreRefused) {
    // Runs only the argument check, which needs the count of positional arguments and the names
    // given, not their values. Success comes back as the word accepted, so both outcomes can be
    // compared as text.
    const auto refusal = [](const std::string& name, size_t positional,
                            std::vector<std::string_view> named) -> std::string {
        try {
            check_arguments(name, function_named(name)->arity, positional, named);
            return "accepted";
        } catch (const RError& e) {
            return e.what();
        }
    };
    EXPECT_EQ(refusal("mean", 1, {"na.rm"}), "accepted");
    EXPECT_EQ(refusal("mean", 2, {}),
              "mean() with more than one positional argument is not in the subset R mode "
              "understands");
    EXPECT_EQ(refusal("sum", 2, {}),
              "sum() with more than one positional argument is not in the subset R mode "
              "understands");
    EXPECT_EQ(refusal("mean", 1, {"trim"}),
              "mean(trim = ) is not in the subset R mode understands");
    // Reading a name is not enough: one that the function knows is still refused when given twice.
    EXPECT_EQ(refusal("mean", 1, {"na.rm", "na.rm"}), "mean() is given na.rm = twice");
    EXPECT_EQ(refusal("paste", 1, {"collapse"}),
              "paste(collapse = ) is not in the subset R mode understands");
    EXPECT_EQ(refusal("paste0", 3, {"sep"}), "accepted");
    EXPECT_EQ(refusal("paste", 0, {}), "paste() needs an argument");
    // ifelse() needs all three arguments, whereas paste() above needs only one and c() below takes
    // five without complaint about their number.
    EXPECT_EQ(refusal("ifelse", 2, {}), "ifelse() needs 3 arguments");
    EXPECT_EQ(refusal("if_else", 3, {"missing"}),
              "if_else(missing = ) is not in the subset R mode understands");
    // Two positional arguments beside digits pass the check; the entry then uses the positional
    // number of decimals, as the Rounding test shows.
    EXPECT_EQ(refusal("round", 2, {"digits"}), "accepted");
    EXPECT_EQ(refusal("round", 3, {}),
              "round() with more than two positional arguments is not in the subset R mode "
              "understands");
    EXPECT_EQ(refusal("log", 2, {}), "accepted");
    EXPECT_EQ(refusal("exp", 2, {}),
              "exp() with more than one positional argument is not in the subset R mode "
              "understands");
    EXPECT_EQ(refusal("c", 5, {"a"}), "c(a = ) is not in the subset R mode understands");
    EXPECT_EQ(refusal("n", 0, {"x"}), "n(x = ) is not in the subset R mode understands");
    EXPECT_EQ(refusal("nchar", 1, {"type"}),
              "nchar(type = ) is not in the subset R mode understands");
}

}  // namespace
}  // namespace quobel::rlang
