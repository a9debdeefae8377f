// The R-text pieces the command builders share.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "equivalents/r_text.h"
#include "lang/command.h"

namespace quobel::equivalents {
namespace {

using Names = std::vector<std::string>;

// The line must be one parse_command accepts, because the result is dereferenced at once.
Command parsed(const std::string& line) {
    return *parse_command(line);
}

TEST(Variables, GivesTheWordsAsTyped) {
    Command with_commas = parsed("list");
    with_commas.body = "a,b c";  // a comma can reach the body inside a bracketed word
    EXPECT_EQ(variables(with_commas), (Names{"a", "b", "c"}));
    // A bracketed word standing alone, such as (mean), is dropped, while brackets attached to a
    // word, as in f(x) below, stay part of it.
    EXPECT_EQ(variables(parsed("collapse (mean) x y (sum) z")), (Names{"x", "y", "z"}));
    // No dataset is consulted: patterns, ranges and prefixes come back unexpanded, and a repeated
    // name is kept twice.
    EXPECT_EQ(variables(parsed("list x* a-b _all i.sector x x")),
              (Names{"x*", "a-b", "_all", "i.sector", "x", "x"}));
    EXPECT_EQ(variables(parsed("list f(x)")), (Names{"f(x)"}));
    EXPECT_EQ(variables(parsed("list")), Names{});
}

TEST(Filtered, RendersTheIfAndTheInRange) {
    struct Case {
        std::string line;
        std::string expected;
    };
    // A single row number serves as both bounds, f becomes 1 and l becomes n(). A bound of -k
    // becomes n() - (k - 1), so with 10 rows -5/l keeps rows 6 to 10, and -1 is n() itself. An if
    // and an in range share one filter call, so row_number() counts the rows before the condition
    // removes some; a second chained filter would number the survivors.
    const Case cases[] = {
        {"list", "df"},
        {"list if age >= 15", "df %>% filter((stata_missing(age) >= 15))"},
        {"list in 1/10", "df %>% filter(row_number() >= 1 & row_number() <= 10)"},
        {"list in 5", "df %>% filter(row_number() >= 5 & row_number() <= 5)"},
        {"list in f/l", "df %>% filter(row_number() >= 1 & row_number() <= n())"},
        {"list if x == 1 in 1/l",
         "df %>% filter((stata_missing(x) == 1) & row_number() >= 1 & row_number() <= n())"},
        // A negative bound counts from the end, as the command reads it.
        {"list in -5/l", "df %>% filter(row_number() >= n() - 4 & row_number() <= n())"},
        {"list in -3/-1", "df %>% filter(row_number() >= n() - 2 & row_number() <= n())"},
        {"list in 2/-2", "df %>% filter(row_number() >= 2 & row_number() <= n() - 1)"},
    };
    for (const Case& c : cases) EXPECT_EQ(filtered(parsed(c.line)), c.expected) << c.line;
    // The second argument replaces df as the frame the pipe starts from.
    EXPECT_EQ(filtered(parsed("list in 1/2"), "using"),
              "using %>% filter(row_number() >= 1 & row_number() <= 2)");
}

TEST(Condition, IsAbsentWithoutAnIfAndPassesTheEngineFailuresOn) {
    EXPECT_EQ(condition(parsed("count")), std::nullopt);
    // An expression that is present but empty counts as no condition, so filtered returns the bare
    // frame name.
    Command empty_if = parsed("count");
    empty_if.if_exp = "";
    EXPECT_EQ(condition(empty_if), std::nullopt);
    EXPECT_EQ(filtered(empty_if), "df");
    EXPECT_EQ(condition(parsed("count if ln(x) > 0")), "(stata_missing(log(x)) > 0)");
    // A condition that is not a test is true where it is not zero, missing included.
    const std::pair<std::string, std::string> tests[] = {
        {"count if x", "(stata_missing(x) != 0)"},
        {"count if x & y > 1", "((stata_missing(x) != 0) & (stata_missing(y) > 1))"},
        {"count if !x | missing(y)", "((!((stata_missing(x) != 0))) | is.na(y))"},
        {"count if !(a == 1)", "(!((stata_missing(a) == 1)))"},
        {"count if x + 1", "(stata_missing((x + 1)) != 0)"},
    };
    for (const auto& [line, expected] : tests) EXPECT_EQ(condition(parsed(line)), expected) << line;
    // A malformed expression must throw from both functions; returning nullopt would turn it into
    // a command without a filter.
    EXPECT_THROW(condition(parsed("count if x +")), ExprError);
    EXPECT_THROW(filtered(parsed("count if x +")), ExprError);
}

// The text starts with a comma so that it can follow earlier arguments directly, and is empty when
// there is no weight. The kind of weight, pw or fweight, leaves no trace in it.
TEST(WeightArgument, CopiesTheWeightExpression) {
    EXPECT_EQ(weight_argument(parsed("regress y x")), "");
    EXPECT_EQ(weight_argument(parsed("regress y x [pw=2*w]")), ", weights = 2*w");
    EXPECT_EQ(weight_argument(parsed("regress y x [fweight = n]")), ", weights = n");
}

TEST(Formula, WritesTheDependentVariableAndTheTerms) {
    EXPECT_EQ(formula(parsed("regress y x")), "y ~ x");
    EXPECT_EQ(formula(parsed("regress y x1 i.sector")), "y ~ x1 + factor(sector)");
    // The first word is copied as it stands, prefix included; only the words after it are read as
    // factor notation.
    EXPECT_EQ(formula(parsed("regress i.y c.x")), "i.y ~ x");
    // One word lacks a term and none lacks both parts, yet the refusal is the same. ADD_FAILURE
    // runs only if formula returns instead of throwing.
    for (const std::string line : {"regress y", "regress"}) {
        try {
            formula(parsed(line));
            ADD_FAILURE() << line;
        } catch (const NoRForm& refusal) {
            EXPECT_STREQ(refusal.what(),
                         "a model needs a dependent variable and at least one term");
        }
    }
}

TEST(FactorTerm, ReadsFactorVariableNotation) {
    // Powers apply to repeated continuous variables only; a repeated factor stays as typed. With a
    // repeat, ## is written out term by term: i.g##c.age##c.age has seven combinations, two of
    // which duplicate age and factor(g):age, leaving the five expected here. Unknown prefixes such
    // as ib2. pass through, and incomplete terms give incomplete text, not an error.
    const std::pair<std::string, std::string> cases[] = {
        {"i.sector", "factor(sector)"},
        {"c.age", "age"},
        {"age", "age"},
        {"i.a#i.b", "factor(a):factor(b)"},
        {"i.a##c.b", "factor(a)*b"},
        // A repeated continuous variable is the square the model fits, not R's age:age.
        {"c.age#c.age", "I(age^2)"},
        {"age#age#age", "I(age^3)"},
        {"i.g#c.age#c.age", "factor(g):I(age^2)"},
        {"c.age##c.age", "age + I(age^2)"},
        {"i.g##c.age##c.age", "factor(g) + age + factor(g):age + I(age^2) + factor(g):I(age^2)"},
        {"i.a#i.a", "factor(a):factor(a)"},
        {"i.a##i.b#i.c", "factor(a)*factor(b):factor(c)"},
        {"i.", "factor()"},
        {"a#", "a:"},
        {"ib2.sector", "ib2.sector"},
        {"I.sector", "I.sector"},
        {"", ""},
    };
    for (const auto& [term, expected] : cases) EXPECT_EQ(factor_term(term), expected) << term;
}

TEST(GroupBy, JoinsTheNames) {
    EXPECT_EQ(group_by({"state", "sector"}), "group_by(state, sector)");
    EXPECT_EQ(group_by({}), "group_by()");
}

// The backslash added before a quote must not itself be doubled: the two characters \" become four
// between the outer quotes. Tabs, line breaks and accented letters pass through raw.
TEST(Quoted, EscapesBackslashesAndDoubleQuotesOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"nss.dta", "\"nss.dta\""},
        {"C:\\data\\x.dta", "\"C:\\\\data\\\\x.dta\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"\\\"", "\"\\\\\\\"\""},  // backslash then quote: three backslashes before the quote
        {"tab\there\nnext é", "\"tab\there\nnext é\""},
        {"", "\"\""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(quoted(text), expected) << text;
}

}  // namespace
}  // namespace quobel::equivalents
