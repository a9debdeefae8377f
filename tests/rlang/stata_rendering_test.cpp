// R lines and expressions written as Stata text: the forms, the missing-value guards and the
// refusals.
#include <gtest/gtest.h>

#include "rendering_cases.h"
#include "rlang/parser.h"
#include "rlang/rtranslate.h"

namespace quobel::rlang {
namespace {

using Case = testing::RenderCase;

// Parses source, gives the tree to render and returns its text. A NoStataForm thrown on the way
// comes back as "refused: " and its message, so one table can hold renderings and refusals alike.
// Only that type is named here as a refusal.
template <class F>
std::string outcome(const std::string& source, F render) {
    return testing::rendered<NoStataForm>(source, render);
}

// Renders a whole pipeline with no knowledge of the dataset's columns. Several Stata lines are
// joined by line breaks, and a pipeline that needs none, such as a lone group_by(), gives an empty
// text.
std::string lines_text(const Node& node) {
    return testing::joined_lines(stata_lines(node));
}

// Checks stata_expression() alone, which translates values without adding missing-value guards.
// The guards belong to the condition functions tested next.
TEST(StataExpression, WritesEachKindOfNode) {
    // Numbers are written from their value and not from their spelling: 007 becomes 7, 2.50
    // becomes 2.5, and 1e5 becomes 100000.0 while 1e16 keeps an exponent. 1e999 overflows to
    // infinity and is refused. A refusal deep inside refuses the whole, so log(mean(x)) reports
    // mean(). Binary operators are always parenthesised here, so the result does not rest on R and
    // Stata sharing the same precedence.
    const Case cases[] = {
        {"x > 60", "(x > 60)"},
        {"log(income) / 2", "(ln(income) / 2)"},
        {"ifelse(age >= 65, 1, 0)", "cond((age >= 65), 1, 0)"},
        {"a && b", "(a & b)"},
        {"x ** 2", "(x ^ 2)"},
        {"x ^ 2", "(x ^ 2)"},
        {"a + b * c", "(a + (b * c))"},
        {"!flag", "!(flag)"},
        {"-x", "-x"},
        {"NA", "."},
        {"TRUE", "1"},
        {"is.na(x)", "missing(x)"},
        {"\"a b\"", "\"a b\""},
        {"007", "7"},
        {"2.50", "2.5"},
        {"1e5", "100000.0"},
        {"0.00001", "1e-05"},
        {"1e16", "1e+16"},
        // A logarithm to a base divides, in parentheses where an operator would bind wrongly.
        {"log(x, base = 2)", "ln(x)/ln(2)"},
        {"log(x, 10)", "ln(x)/ln(10)"},
        {"3 / log(x, 2)", "(3 / (ln(x)/ln(2)))"},
        {"log(mean(x))", "refused: mean() has no Stata form here"},
        {"n()", "refused: n() has no Stata form here"},
        {"round(x)", "refused: round() has no Stata form here"},
        {"df$x", "refused: this expression has no Stata form"},
        {"x > 1e999", "refused: a number that is not finite has no Stata form"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.source, [](const Node& n) { return stata_expression(n); }), c.expected)
            << c.source;
}

// Stata ranks a missing value above every number, so a bare age > 60 would keep rows with no age,
// where R gives NA and filter() drops them. definitely_true() therefore adds a !missing() guard
// for each variable a comparison reads.
TEST(StataConditions, HoldWhereRSaysTrue) {
    // The guard stays outside a negation: !(x > 1) becomes !((x > 1)) & !missing(x), since
    // negating the guard too would let missing rows in. A negated "and" turns into an "or" of two
    // guarded halves, because in R one FALSE side settles it even when the other is NA. With x = 0
    // and y missing, !(x > 1 & y < 2) is TRUE, and the first half holds. is.na() is never NA
    // itself, so it gets no guard.
    const Case cases[] = {
        {"age > 60", "(age > 60) & !missing(age)"},
        {"a > b", "(a > b) & !missing(a) & !missing(b)"},
        {"x > 1 | y < 2", "((x > 1) & !missing(x) | (y < 2) & !missing(y))"},
        {"!(x > 1)", "!((x > 1)) & !missing(x)"},
        {"TRUE", "1"},
        {"flag", "flag & !missing(flag)"},
        {"x > 1 & x < 5", "(x > 1) & !missing(x) & (x < 5) & !missing(x)"},
        {"!(x > 1 & y < 2)", "(!((x > 1)) & !missing(x) | !((y < 2)) & !missing(y))"},
        {"b + a + B > 0", "(((b + a) + B) > 0) & !missing(B) & !missing(a) & !missing(b)"},
        {"is.na(x)", "missing(x)"},
        {"!is.na(x)", "!(missing(x))"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.source, [](const Node& n) { return definitely_true(n); }), c.expected)
            << c.source;
    // definitely_false() of a condition gives the same text as definitely_true() of its negation
    // above. It is not the plain opposite of definitely_true(), since a row where R gives NA
    // satisfies neither.
    EXPECT_EQ(outcome("x > 1 & y < 2", [](const Node& n) { return definitely_false(n); }),
              "(!((x > 1)) & !missing(x) | !((y < 2)) & !missing(y))");
}

// Checks the helpers one by one, so a fault in taking a pipeline apart or in reading a summary
// shows here and not only as wrong Stata text in the tests of whole lines.
TEST(StataHelpers, ChainNamesSummariesAndNewNames) {
    // The tree is held in a variable because chain() hands back pointers, which are read in the
    // lines that follow.
    const NodePtr piped = parse("other %>% filter(x > 1) %>% mutate(y = x)");
    const auto [source, steps] = chain(*piped);
    // The cast is unchecked and holds only because this pipeline starts from a plain name.
    EXPECT_EQ(static_cast<const Name*>(source)->text, "other");
    // An ASSERT and not an EXPECT: with fewer than two steps, the indexing below would read past
    // the end.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0]->name, "filter");
    EXPECT_EQ(steps[1]->name, "mutate");
    // Outside a pipe, a verb's first argument is its data. With no argument there is no source to
    // start from, so the call is refused and not read as working on df.
    EXPECT_EQ(outcome("filter()", [](const Node& n) { return lines_text(n); }),
              "refused: filter() with nothing to work on");

    // Repeats are kept, so a caller that wants each name once has to remove them itself, as the
    // guards do for a single comparison.
    EXPECT_EQ(variables(*parse("x + x")), (std::vector<std::string>{"x", "x"}));
    // The value of a named argument such as digits = d is not reported as a variable, and neither
    // is anything in df$x.
    EXPECT_EQ(variables(*parse("round(x, digits = d)")), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(variables(*parse("df$x")).empty());

    // Puts the three outcomes of _summary_call() into one text: the statistic and its column,
    // "none" for an expression that is no summary at all, and a refusal for a summary Stata cannot
    // reproduce. "-" stands in where there is no column, as for n().
    const auto summary = [](const std::string& source) -> std::string {
        try {
            // The parsed tree is a temporary that is gone after this statement, so what found
            // holds has to stay valid without it.
            const auto found = _summary_call(*parse(source));
            if (!found) return "none";
            return found->statistic + " " + found->column.value_or("-");
        } catch (const NoStataForm& refusal) {
            return std::string("refused: ") + refusal.what();
        }
    };
    EXPECT_EQ(summary("mean(x, na.rm = TRUE)"), "mean x");
    EXPECT_EQ(summary("sd(x, na.rm = T)"), "sd x");
    // n() counts rows and reads no column, so it needs no na.rm.
    EXPECT_EQ(summary("n()"), "count -");
    EXPECT_EQ(summary("paste(x)"), "none");
    EXPECT_EQ(summary("x + 1"), "none");
    // Stata's collapse skips missing values, which matches R only under na.rm = TRUE. Leaving it
    // out or writing FALSE is refused, and so is 1: only the words TRUE and T are accepted in
    // these cases.
    for (const char* missing_na_rm : {"mean(x)", "max(x, na.rm = FALSE)", "max(x, na.rm = 1)"})
        EXPECT_TRUE(summary(missing_na_rm).starts_with("refused: ") &&
                    summary(missing_na_rm).find("without na.rm = TRUE") != std::string::npos)
            << missing_na_rm;
    // A statistic has to have exactly one plain column: neither a computed value nor a second
    // column is taken.
    EXPECT_EQ(summary("mean(x + 1, na.rm = TRUE)"),
              "refused: mean() of something other than a column");
    EXPECT_EQ(summary("mean(x, y, na.rm = TRUE)"),
              "refused: mean() of something other than a column");

    // Case is ignored, so Double and STR are refused. A type such as int counts only as a whole
    // word, which lets integer through, while str is refused as a prefix too, as strength shows.
    for (const char* refused : {"int", "Double", "STR", "str1", "strength"})
        EXPECT_THROW(_check_name(refused), NoStataForm) << refused;
    for (const char* accepted : {"integer", "total", "x"}) EXPECT_NO_THROW(_check_name(accepted));
    // The loop above already shows that int throws. This block compares the full message, and
    // would pass without a check if nothing were thrown.
    try {
        _check_name("int");
    } catch (const NoStataForm& refusal) {
        EXPECT_STREQ(refusal.what(),
                     "Stata reads `int` as a storage type, so `generate int = ...` would not mean "
                     "a variable of that name");
    }
    // A column position is valid in dplyr, but the translation works with names only and refuses
    // it.
    EXPECT_EQ(outcome("df %>% select(1)", [](const Node& n) { return lines_text(n); }),
              "refused: select() takes column names here");
}

// Runs whole pipelines through stata_lines(). The state carried from step to step is the grouping,
// which prints nothing by itself and shows up in a later by(), in the columns kept or in a
// contract.
TEST(StataLines, RenderEachVerb) {
    // collapse counts non-missing values of a variable, so n() first generates _one = 1 to have
    // one to count. A single statistic of a column keeps that column's name and is renamed
    // afterwards, but min and max of the same x need lo=x and hi=x, as one name cannot hold both.
    // contract leaves its count in _freq, renamed to n, or to nn when n is already one of the
    // counted columns. A condition stored as a value uses two nested cond() calls: 1 where true, 0
    // where false, and missing otherwise.
    const Case cases[] = {
        {"df %>% filter(age > 60) %>% mutate(decade = age / 10)",
         "keep if (age > 60) & !missing(age)\ngenerate decade = (age / 10)"},
        {"df <- df %>% filter(age > 60) %>% mutate(decade = age / 10)",
         "keep if (age > 60) & !missing(age)\ngenerate decade = (age / 10)"},
        {"df %>% filter(is.na(x))", "keep if missing(x)"},
        {"df %>% filter(x > 1, y < 2)",
         "keep if (x > 1) & !missing(x)\nkeep if (y < 2) & !missing(y)"},
        // A comparison kept as a value is missing where R gives NA.
        {"df %>% mutate(old = age > 60)",
         "generate old = cond((age > 60) & !missing(age), 1, cond(!((age > 60)) & "
         "!missing(age), 0, .))"},
        {"df %>% mutate(band = ifelse(age > 60, \"old\", \"young\"))",
         "generate band = cond((age > 60) & !missing(age), \"old\", cond(!((age > 60)) & "
         "!missing(age), \"young\", \"\"))"},
        {"df %>% mutate(x = x * 2)", "replace x = (x * 2)"},
        // A column made text is tostring; nchar() is missing where the text is, as in R.
        {"df %>% mutate(year = as.character(year))", "tostring year, replace"},
        {"df %>% mutate(y = as.character(year))", "tostring year, generate(y)"},
        {"df %>% mutate(y = toupper(as.character(year)))",
         "refused: as.character() has no Stata form here"},
        {"df %>% mutate(n = nchar(sex))", "generate n = cond(missing(sex), ., strlen(sex))"},
        {"df %>% mutate(n = nchar(toupper(a)) + 1)",
         "generate n = (cond(missing(a), ., strlen(upper(a))) + 1)"},
        {"df %>% group_by(sector) %>% summarise(m = mean(mpce, na.rm = TRUE), n = n())",
         "generate _one = 1\ncollapse (mean) mpce (count) n=_one, by(sector)\n"
         "rename mpce m"},
        {"df %>% summarise(lo = min(x, na.rm = TRUE), hi = max(x, na.rm = TRUE))",
         "collapse (min) lo=x (max) hi=x"},
        {"df %>% summarise(mpce = mean(mpce, na.rm = TRUE))", "collapse (mean) mpce"},
        {"df %>% group_by(a) %>% summarise(m = mean(x, na.rm = TRUE)) %>% "
         "summarise(t = sum(m, na.rm = TRUE))",
         "collapse (mean) x, by(a)\nrename x m\ncollapse (sum) m\nrename m t"},
        {"df %>% group_by(a) %>% group_by(b) %>% summarise(m = mean(x, na.rm = TRUE))",
         "collapse (mean) x, by(b)\nrename x m"},
        {"df %>% group_by(sector) %>% mutate(m = mean(mpce, na.rm = TRUE))",
         "egen m = mean(mpce), by(sector)"},
        {"df %>% mutate(m = mean(mpce, na.rm = TRUE))",
         "refused: mean() over the whole dataset inside mutate has no one-line Stata form"},
        {"df %>% group_by(sector) %>% mutate(k = n())",
         "refused: n() inside mutate has no egen form"},
        {"df %>% group_by(sector) %>% mutate(m = mean(mpce))",
         "refused: mean() without na.rm = TRUE is NA when the group has a missing value; "
         "collapse and .agg skip missing values instead, so there is no faithful one-line form"},
        {"df %>% summarise(r = max(x, na.rm = TRUE) - min(x, na.rm = TRUE))",
         "refused: summarise() of something more than one statistic of one column"},
        {"df %>% arrange(sector, desc(mpce))", "gsort +sector -mpce"},
        {"df %>% arrange(desc(mpce), sector)", "gsort -mpce +sector"},
        {"df %>% arrange(sector, mpce)", "sort sector mpce"},
        {"df %>% arrange(desc())", "refused: desc() with no column has no Stata form"},
        {"df %>% count(sector)", "contract sector\nrename _freq n"},
        {"df %>% count(sector, n)", "contract sector n\nrename _freq nn"},
        {"df %>% mutate(age = NULL)", "drop age"},
        {"df %>% mutate(y = x / 2, y = floor(y))", "generate y = (x / 2)\nreplace y = floor(y)"},
        {"df %>% count()", "refused: count() with no column has no contract form"},
        // A grouped count counts by the grouping columns too, and the pipeline stays grouped.
        {"df %>% group_by(sector) %>% count(sex)", "contract sector sex\nrename _freq n"},
        {"df %>% group_by(sector) %>% count()", "contract sector\nrename _freq n"},
        {"df %>% group_by(n, sex) %>% count(sex)", "contract n sex\nrename _freq nn"},
        {"df %>% group_by(sector) %>% count(sex) %>% summarise(t = sum(n, na.rm = TRUE))",
         "contract sector sex\nrename _freq n\ncollapse (sum) n, by(sector)\nrename n t"},
        {"df %>% distinct()", "duplicates drop, force"},
        {"df %>% distinct(sector)", "keep sector\nduplicates drop, force"},
        {"df %>% select(-id, -weight)", "drop id weight"},
        {"df %>% select(id, \"age\")", "keep id age"},
        {"df %>% select(id, -weight)", "refused: select() both keeping and dropping"},
        {"df %>% rename(income = mpce)", "rename mpce income"},
        {"df %>% rename(int = mpce)",
         "refused: Stata reads `int` as a storage type, so `generate int = ...` would not mean "
         "a variable of that name"},
        // Grouping follows dplyr: summarise() uses up the last key, select() keeps the keys in
        // front, rename() renames one, distinct() keeps them.
        {"df %>% group_by(a, b) %>% summarise(s = sum(x, na.rm = TRUE)) %>% "
         "summarise(m = max(s, na.rm = TRUE))",
         "collapse (sum) x, by(a b)\nrename x s\ncollapse (max) s, by(a)\nrename s m"},
        {"df %>% group_by(g) %>% select(x, y) %>% summarise(m = mean(x, na.rm = TRUE))",
         "keep g x y\ncollapse (mean) x, by(g)\nrename x m"},
        {"df %>% group_by(g) %>% select(-g, -y)", "drop y\norder g"},
        {"df %>% group_by(g) %>% rename(h = g) %>% summarise(s = sum(x, na.rm = TRUE))",
         "rename g h\ncollapse (sum) x, by(h)\nrename x s"},
        {"df %>% group_by(g) %>% distinct(g)", "keep g\nduplicates drop, force"},
        {"df %>% group_by(g) %>% distinct(x)",
         "refused: distinct() keeps its columns in the data's order, which is not known here"},
        {"df %>% group_by(sector)", ""},
        {"df %>% filter(x > 1) %>% left_join(other, by = \"id\")",
         "refused: left_join() joins a second frame held in memory; Stata merges from a file, "
         "so there is no faithful one-liner"},
        {"big <- df %>% filter(x > 1)",
         "refused: Stata holds one dataset at a time, so there is nowhere for `big` to go"},
        {"other %>% filter(x > 1)", "refused: the pipeline has to start from df"},
        {"df <- other %>% filter(x > 1)", "refused: the pipeline has to start from df"},
        {"df", "refused: nothing to translate"},
    };
    // Each case is translated on its own, so no grouping or column from one pipeline reaches the
    // next. The source text is added to a failure to tell which entry broke.
    for (const Case& c : cases) EXPECT_EQ(outcome(c.source, lines_text), c.expected) << c.source;
}

// With the dataset's columns known, distinct() keeps its columns in the data's order through
// the steps before it.
TEST(StataLines, DistinctKeepsTheDatasOrder) {
    // The first member lists the dataset's columns in their stored order. Without it, distinct()
    // on a column that is not a grouping key is refused, as in the tests above.
    const LineStart start{{"id", "g", "x", "y"}};
    // The start is passed by address and is const, so every case begins from the same columns.
    const auto with_start = [&](const Node& node) {
        return testing::joined_lines(stata_lines(node, &start));
    };
    // The column list is updated after each step. In the fifth case mutate() appends z at the end
    // and rename() turns id into w in place, giving w, g, x, y, z, so distinct(z, w) keeps "w z".
    // select(y, g) sets a new order, which is why distinct(g, y) then keeps "y g". In the last
    // case summarise() uses up x but leaves g as a key, so g is kept beside n.
    const Case cases[] = {
        {"df %>% group_by(g) %>% distinct(x)", "keep g x\nduplicates drop, force"},
        {"df %>% distinct(y, id)", "keep id y\nduplicates drop, force"},
        // A column that is already there is replaced, not generated again.
        {"df %>% mutate(x = y / 2, w = 1, w = w + 1)",
         "replace x = (y / 2)\ngenerate w = 1\nreplace w = (w + 1)"},
        {"df %>% mutate(x = as.character(y))",
         "refused: as.character() into another column that is already there has no Stata form "
         "here"},
        {"df %>% select(y, g) %>% distinct(g, y)", "keep y g\nkeep y g\nduplicates drop, force"},
        {"df %>% mutate(z = x * 2) %>% rename(w = id) %>% distinct(z, w)",
         "generate z = (x * 2)\nrename id w\nkeep w z\nduplicates drop, force"},
        {"df %>% group_by(g, x) %>% summarise(n = n()) %>% distinct(n)",
         "generate _one = 1\ncollapse (count) n=_one, by(g x)\nkeep g n\nduplicates drop, force"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.source, with_start), c.expected) << c.source;
}

// R makes the numbers of ifelse() texts when the other choice is text; Stata's cond() takes one
// kind, so a choice of a text and a number (as far as the columns' kinds are known) is refused.
TEST(StataLines, IfelseOfATextAndANumberIsRefused) {
    // After the column order comes an empty list of dates, then the text columns and the number
    // columns. The kinds have to be given because a bare name in an expression does not show
    // whether it is text.
    const LineStart start{{"g", "x", "flag"}, {}, {"g"}, {"x", "flag"}};
    const auto with_start = [&](const Node& node) {
        return testing::joined_lines(stata_lines(node, &start));
    };
    // Shared by the cases below because the message names no column: whichever side is the text,
    // the refusal reads the same.
    const std::string refused =
        "refused: ifelse() of a text and a number gives R's text of the number; Stata's cond() "
        "takes choices of one kind, so it has no Stata form here";
    // Kinds follow the columns through the steps: h is text after being renamed from g, y is a
    // number as a product of x, and x is text once as.character() has replaced it. A mix is found
    // inside another call too, so the paste() case reports the ifelse() and not paste(). In the
    // forms that render, the value for an unknown condition follows the kind of the choices: an
    // empty text for texts and "." for numbers.
    const Case cases[] = {
        {"df %>% mutate(k = ifelse(x > 1, \"big\", x))", refused},
        {"df %>% mutate(k = ifelse(x > 1, g, 0))", refused},
        {"df %>% mutate(k = ifelse(x > 1, \"big\", x / 2))", refused},
        {"df %>% mutate(k = ifelse(x > 1, \"big\", flag))", refused},
        {"df %>% rename(h = g) %>% mutate(k = ifelse(x > 1, h, 1))", refused},
        {"df %>% mutate(y = x * 2) %>% mutate(k = ifelse(x > 1, \"big\", y))", refused},
        {"df %>% mutate(k = paste(g, ifelse(x > 1, 1, \"a\")))",
         "refused: ifelse() of a text and a number gives R's text of the number; Stata's cond() "
         "takes choices of one kind, so it has no Stata form here"},
        // max() of a text column is text: not refused as a mix (it has no form of its own).
        {"df %>% mutate(k = ifelse(x > 1, \"big\", max(g)))",
         "refused: max() has no Stata form here"},
        // Choices of one kind, or a missing one, still render.
        {"df %>% mutate(k = ifelse(x > 1, g, \"none\"))",
         "generate k = cond((x > 1) & !missing(x), g, cond(!((x > 1)) & !missing(x), \"none\", "
         "\"\"))"},
        {"df %>% mutate(k = ifelse(x > 1, x, NA))",
         "generate k = cond((x > 1) & !missing(x), x, cond(!((x > 1)) & !missing(x), ., .))"},
        // A column made text by as.character() is text from then on.
        {"df %>% mutate(x = as.character(x)) %>% mutate(k = ifelse(flag == 1, x, \"-\"))",
         "tostring x, replace\ngenerate k = cond((flag == 1) & !missing(flag), x, "
         "cond(!((flag == 1)) & !missing(flag), \"-\", \"\"))"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.source, with_start), c.expected) << c.source;
}

// Stata's numbers of dates count from 1960 and R's from 1970, and generate keeps no date format:
// an expression that reads a date is refused; naming a date column is not.
TEST(StataLines, DatesInExpressionsAreRefused) {
    // The second member maps a column to the unit of its dates, here days for d. g and x are not
    // in it and can be read freely.
    const LineStart start{{"d", "g", "x"}, {{"d", DateUnit::Days}}};
    const auto with_start = [&](const Node& node) {
        return testing::joined_lines(stata_lines(node, &start));
    };
    // The two starting days lie 3653 days apart, so a day numbered 13000 in R is 16653 in Stata.
    // Copying d > 13000 unchanged would compare against a date about ten years too early.
    const std::string refused =
        "refused: Stata counts the date d from 1960 where R counts it from 1970, so an expression "
        "that reads it has no Stata form here";
    // Sorting, grouping and selecting use only the name of d, and the order of dates does not
    // depend on where counting starts, so those steps render. The date mark moves with rename(),
    // and the message then names day. It does not spread to other columns: once d is dropped, x +
    // 1 renders as usual.
    const Case cases[] = {
        {"df %>% filter(d > 13000)", refused},
        {"df %>% mutate(e = d + 1)", refused},
        {"df %>% summarise(m = max(d, na.rm = TRUE))", refused},
        {"df %>% rename(day = d) %>% filter(day >= \"1973-01-01\")",
         "refused: Stata counts the date day from 1960 where R counts it from 1970, so an "
         "expression that reads it has no Stata form here"},
        {"df %>% arrange(desc(d)) %>% select(d, x)", "gsort -d\nkeep d x"},
        {"df %>% group_by(d) %>% summarise(m = mean(x, na.rm = TRUE))",
         "collapse (mean) x, by(d)\nrename x m"},
        {"df %>% mutate(d = NULL) %>% mutate(e = x + 1)", "drop d\ngenerate e = (x + 1)"},
    };
    // Compares the complete text, so a refusal has to name the date column as it is called at that
    // step.
    for (const Case& c : cases) EXPECT_EQ(outcome(c.source, with_start), c.expected) << c.source;
}

}  // namespace
}  // namespace quobel::rlang
