// The parser: a table of R lines and the tree (or the message) each gives.
#include "rlang/parser.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "rlang/rerror.h"

namespace quobel::rlang {
namespace {

// Parses the line and writes the tree as text, operators in prefix form: y * 3 becomes (* y 3). A
// refusal is returned as its message, so trees and errors can be compared the same way.
std::string parsed(std::string_view source) {
    try {
        return dump(*parse(source));
    } catch (const RError& e) {
        return std::string("RError: ") + e.what();
    } catch (const Error& e) {
        return std::string(e.type_name()) + ": " + e.what();
    }
}

// The field tree holds the dumped tree or, for a refused line, the full error text that parsed()
// returns.
struct Case {
    std::string source;
    std::string tree;
};

TEST(RParser, BuildsTrees) {
    // Powers group from the right, so 2^3^2 is 2^(3^2), or 512, while a - b - c groups from the
    // left. A power binds tighter than a minus before it: -2^2 is -(2^2), or -4.
    // 9223372036854775807 is the largest int64 and stays an integer; one more becomes a float. The
    // dump puts positional arguments before named ones, so f(a, b = 1, c) prints as f(a, c, b =
    // 1). Both arrows give the same tree, with the target first. T is TRUE on its own but a column
    // name after $.
    const std::vector<Case> cases = {
        {"df %>% group_by(g) %>% summarise(m = mean(y), n = n())",
         "summarise(group_by(df, g), m = mean(y), n = n())"},
        {"df <- df %>% mutate(tripled = y * 3)", "(<- 'df' mutate(df, tripled = (* y 3)))"},
        {"df %>% count(g)", "count(df, g)"},
        {"df |> filter(x > 1) |> select(x)", "select(filter(df, (> x 1)), x)"},
        {"a %>% b() |> c()", "c(b(a))"},
        // Binding strength.
        {"!x == 1", "(== (! x) 1)"},
        {"!x & y", "(& (! x) y)"},
        {"-2^2", "(- (^ 2 2))"},
        {"2^-1", "(^ 2 (- 1))"},
        {"2^3^2", "(^ 2 (^ 3 2))"},
        {"2**3", "(^ 2 3)"},
        {"-5", "(- 5)"},
        {"--5", "(- (- 5))"},
        {"+x", "(+ x)"},
        {"a - b - c", "(- (- a b) c)"},
        {"a / b / c", "(/ (/ a b) c)"},
        {"a < b < c", "(< (< a b) c)"},
        {"a | b & c == d + e * f", "(| a (& b (== c (+ d (* e f)))))"},
        {"a || b && c", "(|| a (&& b c))"},
        {"(a + b) * c", "(* (+ a b) c)"},
        {"x + 1 %>% f()", "f((+ x 1))"},
        {"(x + 1) %>% f()", "f((+ x 1))"},
        {"a | b %>% f(c == d)", "f((| a b), (== c d))"},
        {"df %>% (f())", "f(df)"},
        // Constants.
        {"1", "1"},
        {"1.", "1.0"},
        {"1e3", "1000.0"},
        {"1.5E-2", "0.015"},
        {"007", "7"},
        {".5", "0.5"},
        {"99999999999999999999", "1e+20"},
        {"9223372036854775807", "9223372036854775807"},
        {"9223372036854775808", "9.223372036854776e+18"},
        {"\u0661\u0662", "12"},
        {"'text'", "'text'"},
        {"TRUE", "TRUE"},
        {"T", "TRUE"},
        {"FALSE", "FALSE"},
        {"F", "FALSE"},
        {"NA", "NA"},
        {"NULL", "NULL"},
        {"True", "True"},
        {"df$T", "($ df 'T')"},
        // Assignments.
        {"x <- 1", "(<- 'x' 1)"},
        {"x = 1", "(<- 'x' 1)"},
        {"a <- b <- 1", "(<- 'a' (<- 'b' 1))"},
        {"a <- b -> c", "(<- 'a' (<- 'c' b))"},
        {"df %>% filter(x > 1) -> big", "(<- 'big' filter(df, (> x 1)))"},
        {"1 -> 'name'", "(<- 'name' 1)"},
        {"1 -> 2", "(<- '2' 1)"},
        {"(x <- 1)$a", "($ (<- 'x' 1) 'a')"},
        // Calls and arguments.
        {"f()", "f()"},
        {"f(a,)", "f(a)"},
        {"f(a, b = 1, c)", "f(a, c, b = 1)"},
        // A name given twice is kept twice, in the order written: mutate() assigns it twice.
        {"f(x = 1, y = 2, x = 3)", "f(x = 1, y = 2, x = 3)"},
        {"f(a = b = 1)", "f(a = (<- 'b' 1))"},
        {"f(x == 1)", "f((== x 1))"},
        {"mean(x, na.rm = TRUE)", "mean(x, na.rm = TRUE)"},
        {"f(a)$b$c", "($ ($ f(a) 'b') 'c')"},
        {"df$'x y'", "($ df 'x y')"},
        {"df$1", "($ df '1')"},
        {"paste0(state, '_', district)", "paste0(state, '_', district)"},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.source), c.tree) << c.source;
}

TEST(RParser, RefusesLinesWithTheTokenAtFault) {
    // Shared by the rows with a square bracket, so indexing has to give the same advice wherever
    // the bracket stands: after a name, inside a call or at the start of an operand.
    const std::string kIndexing =
        "RError: indexing with [ ] (as in x[1]) is not in the subset R mode understands: choose "
        "rows with filter() and columns with select() or df$x";
    // An empty '' in a message stands for the end of the line. The row f('a' == 1) parses: it
    // shows that a quoted name is refused before a single =, not before ==. A pipe needs a bare
    // call on its right, so a call followed by + 1 or $x is refused too. A comment after the last
    // pipe does not count as a step, and the line still ends inside a pipeline.
    const std::vector<Case> cases = {
        {"", "RError: cannot read ''"},
        {"* 2", "RError: cannot read '*'"},
        {"(1 + 2", "RError: expected ')', found ''"},
        {"(1 2)", "RError: expected ')', found '2'"},
        {"f(x", "RError: expected , or ) in f()"},
        {"f(x y)", "RError: expected , or ) in f()"},
        {"f(a,,b)", "RError: cannot read ','"},
        {"1 2", "RError: cannot read past '2'"},
        {"df %>% summarise", "RError: the right of %>% has to be a function call"},
        {"df |> x", "RError: the right of %>% has to be a function call"},
        {"df %>% f() + 1", "RError: the right of %>% has to be a function call"},
        {"df %>% f()$x", "RError: the right of %>% has to be a function call"},
        {"f(x) <- 1", "RError: only a plain name can be assigned to"},
        {"'a' = 1", "RError: only a plain name can be assigned to"},
        {"f('a' = 1)",
         "RError: a quoted name before = (f(\"a\" = ...)) is not in the subset R mode "
         "understands: write the name bare, as in f(a = ...)"},
        {"left_join(df, o, by = c('a' = 'b'))",
         "RError: c(\"a\" = \"b\") is not in the subset R mode understands: to join on keys "
         "with different names, rename one first, as in rename(a = b), then join by = \"a\""},
        {"f('a' == 1)", "f((== 'a' 1))"},
        {"TRUE <- 1", "RError: only a plain name can be assigned to"},
        {"df$x <- 1", "RError: only a plain name can be assigned to"},
        {"a -> b -> c", "RError: cannot read past '->'"},
        {"T(1)", "RError: cannot read past '('"},
        {"NA$x", "RError: cannot read past '$'"},
        {"1$x", "RError: cannot read past '$'"},
        {"'a'$x", "RError: cannot read past '$'"},
        {"x[1]", kIndexing},
        {"f(x[1])", kIndexing},
        {"[", kIndexing},
        {"(x[1])", kIndexing},
        {"df$x[[1]]", kIndexing},
        {"1 + [", kIndexing},
        // The end of the line where a name or a further step must come.
        {"1 ->", "RError: the line ends after ->: name what to assign to"},
        {"df$", "RError: the line ends after $: name a column, as in df$age"},
        {"df %>%", "RError: the line ends inside a pipeline: R mode reads one line at a time"},
        {"df |> filter(x > 1) |>   # more below",
         "RError: the line ends inside a pipeline: R mode reads one line at a time"},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.source), c.tree) << c.source;
}

// The limit guards the call stack against deeply nested input, so the parser has to refuse with an
// RError where unbounded recursion could crash the process.
TEST(RParser, RefusesLinesThatNestTooDeeply) {
    // Puts times copies of open before inner and as many of close after it: nested("f(", "1", ")",
    // 2) gives f(f(1)). An empty close suits prefix forms such as "-" and "2^".
    const auto nested = [](const std::string& open, const std::string& inner,
                           const std::string& close, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += open;
        out += inner;
        for (int i = 0; i < times; ++i) out += close;
        return out;
    };
    const std::string too_deep = "RError: this line nests too deeply";
    // 190 levels pass and 210 do not, so the limit lies between them. Parentheses leave no trace
    // in the dump, which is just 1.
    EXPECT_EQ(parsed(nested("(", "1", ")", 190)), "1");
    EXPECT_EQ(parsed(nested("(", "1", ")", 210)), too_deep);
    EXPECT_EQ(parsed(nested("(", "1", ")", 5000)), too_deep);
    EXPECT_EQ(parsed(nested("f(", "1", ")", 5000)), too_deep);
    EXPECT_EQ(parsed(nested("-", "1", "", 5000)), too_deep);
    EXPECT_EQ(parsed(nested("2^", "1", "", 5000)), too_deep);
    // Long chains build tall trees without deep recursion in the parser; they are bounded too.
    std::string sum = "1";
    // Each "+1" puts the tree so far under a new node, so the height grows by one per term though
    // nothing in the text is nested.
    for (int i = 0; i < 5000; ++i) sum += "+1";
    EXPECT_EQ(parsed(sum), too_deep);
    std::string pipeline = "df";
    // Each step wraps the tree so far as the first argument of the next call, so a pipeline grows
    // as a sum does.
    for (int i = 0; i < 5000; ++i) pipeline += " %>% f()";
    EXPECT_EQ(parsed(pipeline), too_deep);
    std::string dollars = "df";
    for (int i = 0; i < 5000; ++i) dollars += "$x";
    EXPECT_EQ(parsed(dollars), too_deep);
    std::string short_sum = "1";
    for (int i = 0; i < 50; ++i) short_sum += "+1";
    // A single constant has height 1, and each of the 50 additions adds one level: 1 + 50 = 51.
    EXPECT_EQ(parse(short_sum)->height, 51);
}

TEST(RParser, LooksAndTakesTokens) {
    // The tokens start with f, (, x and ), so index 0 is the name and index 1 the opening
    // parenthesis.
    Parser parser(tokenize("f(x)"));
    // is_op() tests the current token against a list of operators; the current token is the name
    // f, so neither matches.
    EXPECT_TRUE(parser.is_op({")", "("}) == false);
    // Looking does not move on: the take() below still returns f, and only after it is "(" the
    // current token.
    EXPECT_EQ(parser.look().text, "f");
    EXPECT_EQ(parser.take().text, "f");
    EXPECT_TRUE(parser.is_op({"("}));
    // A take() that names the wrong token throws without consuming anything. The position stays at
    // 1, and the right take("(") still works afterwards.
    EXPECT_THROW(parser.take(")"), RError);
    EXPECT_EQ(parser.at, 1u);
    EXPECT_EQ(parser.take("(").text, "(");
}

}  // namespace
}  // namespace quobel::rlang
