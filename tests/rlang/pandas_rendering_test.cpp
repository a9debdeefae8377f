// R lines and expressions written as pandas text: the forms, the masks and the refusals.
#include <gtest/gtest.h>

#include "rendering_cases.h"
#include "rlang/parser.h"
#include "rlang/rtranslate.h"

namespace quobel::rlang {
namespace {

using Case = testing::RenderCase;

// The tables write a refusal as text starting with "refused: ", so accepted and refused sources
// can share one table and one comparison.
template <class F>
std::string outcome(const std::string& source, F render) {
    return testing::rendered<NoPandasForm>(source, render);
}

// A pipeline may give several pandas lines, or none. They are compared as one string with a
// newline between lines, so their order is checked too.
std::string lines_text(const Node& node) {
    return testing::joined_lines(pandas_lines(node));
}

// pandas_expression() is called without a frame name here, and the columns come out as df["x"].
TEST(PandasExpression, WritesEachKindOfNode) {
    // Binary operations carry their own parentheses, so they keep their grouping inside a larger
    // expression. A base given to log() becomes a quotient of two logs, whether the base is named
    // or comes second: log(x, 2) ^ 2 squares the whole quotient. 1e3 stays a float as 1000.0. Text
    // containing an apostrophe switches to double quotes. 1e999 is beyond the range of a double,
    // so it is refused rather than written as infinity.
    const Case cases[] = {
        {"2^3", "(2 ** 3)"},
        {"-x", "-df[\"x\"]"},
        {"\"a\"", "'a'"},
        {"\"it's\"", "\"it's\""},
        {"NA", "np.nan"},
        {"1e3", "1000.0"},
        {"TRUE", "True"},
        {"n()", "len(df)"},
        {"sd(x, na.rm = TRUE)", "df[\"x\"].std()"},
        {"log(x, base = 2)", "np.log(df[\"x\"]) / np.log(2)"},
        {"log(x, 2) ^ 2", "((np.log(df[\"x\"]) / np.log(2)) ** 2)"},
        {"ceiling(x)", "np.ceil(df[\"x\"])"},
        {"mean(x * 2, na.rm = TRUE)", "refused: mean() of something other than a column"},
        {"round(x)", "refused: round() has no pandas form here"},
        {"df$x", "refused: this expression has no pandas form"},
        {"x + 1e999", "refused: a number that is not finite has no pandas form"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.source, [](const Node& n) { return pandas_expression(n); }), c.expected)
            << c.source;
    // Only the start of this message is compared, so it stands outside the table. R's mean() gives
    // NA when a value is missing, while pandas skips missing values by default; without na.rm =
    // TRUE the two would differ.
    EXPECT_TRUE(outcome("mean(x)", [](const Node& n) {
                    return pandas_expression(n);
                }).starts_with("refused: mean() without na.rm = TRUE"));
}

// R's filter() keeps a row only where the condition is TRUE, so NA has to count as not true. In
// pandas a comparison with NaN is already a plain True or False, and the notna() guards restore
// the difference.
TEST(PandasMasks, AreTrueWhereRSaysTrue) {
    // Negation shows why the guards are needed: for a missing x, df["x"] > 1 is False and ~ turns
    // it into True, which would keep a row R drops. The guard is therefore applied after the ~. A
    // negated "or" is written as an "and" of the two negated sides, each with its own guard. A
    // column used twice, as in x * x, is guarded once. x == NA is False in each row, so it keeps
    // nothing, as in R.
    const Case cases[] = {
        {"TRUE", "(True)"},
        {"x * x > 4", "(((df[\"x\"] * df[\"x\"]) > 4) & df[\"x\"].notna())"},
        {"x > 1 & x < 5",
         "((df[\"x\"] > 1) & df[\"x\"].notna()) & ((df[\"x\"] < 5) & df[\"x\"].notna())"},
        {"x == NA", "((df[\"x\"] == np.nan) & df[\"x\"].notna())"},
        {"!(x > 1 | y == 2)",
         "(~((df[\"x\"] > 1)) & df[\"x\"].notna()) & (~((df[\"y\"] == 2)) & df[\"y\"].notna())"},
        {"x > 1 | y < 2",
         "(((df[\"x\"] > 1) & df[\"x\"].notna()) | ((df[\"y\"] < 2) & df[\"y\"].notna()))"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.source, [](const Node& n) { return pandas_definitely_true(n, "df"); }),
                  c.expected)
            << c.source;
    // The second argument is the frame's name in the written text, and it has to reach both the
    // comparison and its guard.
    EXPECT_EQ(
        outcome("age > 60", [](const Node& n) { return pandas_definitely_true(n, "people"); }),
        "((people[\"age\"] > 60) & people[\"age\"].notna())");
    // The guards come in name order, a before b, though b is written first, and a appears once
    // though it is used twice. The leading " & " lets the text be appended directly to a
    // condition.
    EXPECT_EQ(_pandas_guards(*parse("b > a & a > 0"), "df"),
              " & df[\"a\"].notna() & df[\"b\"].notna()");
}

// The lines follow the order of the steps, and each works on the frame as the lines before it left
// it. Grouping writes no line of its own: it is carried along and shows up in the later verbs,
// which is why group_by() alone gives an empty text.
TEST(PandasLines, RenderEachVerb) {
    // dropna=False keeps the group whose key is missing, which pandas would drop by default and
    // dplyr keeps. The count column is called n, or nn when n is already one of the counted or
    // grouping columns. A logical column from mutate() keeps its comparison where that is surely
    // true or surely false and is missing elsewhere; as floats these are 1.0, 0.0 and NaN.
    // distinct(b, a) picks columns through isin(), so they stay in the frame's order, not the
    // order typed. A grouping key cannot be dropped: select(-g, -y) removes y alone and moves g to
    // the front.
    const Case cases[] = {
        {"df %>% filter(age > 60) %>% mutate(decade = age / 10)",
         "df = df[((df[\"age\"] > 60) & df[\"age\"].notna())].reset_index(drop=True)\n"
         "df[\"decade\"] = (df[\"age\"] / 10)"},
        {"df %>% filter(age > 15, sex == \"F\")",
         "df = df[((df[\"age\"] > 15) & df[\"age\"].notna())].reset_index(drop=True)\n"
         "df = df[((df[\"sex\"] == 'F') & df[\"sex\"].notna())].reset_index(drop=True)"},
        {"df %>% mutate(old = age > 60)",
         "df[\"old\"] = ((df[\"age\"] > 60)).where(((df[\"age\"] > 60) & df[\"age\"].notna()) | "
         "(~((df[\"age\"] > 60)) & df[\"age\"].notna())).astype(float)"},
        {"df %>% mutate(age = NULL, n = 1) %>% count(sector, n)",
         "df = df.drop(columns=['age'])\ndf[\"n\"] = 1\n"
         "df = df.groupby(['sector', 'n'], dropna=False).size().reset_index(name='nn')"},
        {"df %>% group_by(sector) %>% summarise(m = mean(mpce, na.rm = TRUE), n = n())",
         "df = df.groupby(['sector'], dropna=False).agg(m=(\"mpce\", \"mean\"), n=(\"sector\", "
         "\"size\")).reset_index()"},
        {"df %>% summarise(m = mean(x, na.rm = TRUE), n = n())",
         "df = pd.DataFrame({'m': [df[\"x\"].mean()], 'n': [len(df)]})"},
        {"df %>% summarise(r = max(x, na.rm = TRUE) - min(x, na.rm = TRUE))",
         "refused: summarise() of more than one statistic"},
        {"df %>% group_by(g) %>% mutate(m = mean(x, na.rm = TRUE))",
         "df[\"m\"] = df.groupby(['g'], dropna=False)[\"x\"].transform(\"mean\")"},
        {"df %>% mutate(m = mean(x, na.rm = TRUE), k = n())",
         "df[\"m\"] = df[\"x\"].mean()\ndf[\"k\"] = len(df)"},
        {"df %>% group_by(g) %>% filter(x > mean(x, na.rm = TRUE))",
         "refused: filter() with a summary after group_by() works within each group; that has "
         "no pandas form here"},
        {"df %>% arrange(sector, desc(mpce))",
         "df = df.sort_values(['sector', 'mpce'], ascending=[True, False], na_position='last', "
         "kind=\"stable\").reset_index(drop=True)"},
        {"df %>% select(-id, -weight)", "df = df.drop(columns=['id', 'weight'])"},
        {"df %>% select(b, a)", "df = df[['b', 'a']]"},
        {"df %>% rename(income = mpce)", "df = df.rename(columns={'mpce': 'income'})"},
        {"df %>% count(sector)",
         "df = df.groupby(['sector'], dropna=False).size().reset_index(name='n')"},
        {"df %>% count()", "df = pd.DataFrame({'n': [len(df)]})"},
        // A grouped count counts by the grouping columns too, and the pipeline stays grouped.
        {"df %>% group_by(sector) %>% count(sex)",
         "df = df.groupby(['sector', 'sex'], dropna=False).size().reset_index(name='n')"},
        {"df %>% group_by(n) %>% count()",
         "df = df.groupby(['n'], dropna=False).size().reset_index(name='nn')"},
        {"df %>% group_by(sector) %>% count(sex) %>% summarise(t = sum(n, na.rm = TRUE))",
         "df = df.groupby(['sector', 'sex'], dropna=False).size().reset_index(name='n')\n"
         "df = df.groupby(['sector'], dropna=False).agg(t=(\"n\", \"sum\")).reset_index()"},
        {"df %>% distinct(sector)", "df = df[['sector']].drop_duplicates().reset_index(drop=True)"},
        {"df %>% distinct(b, a)",
         "df = df.loc[:, df.columns.isin(['b', 'a'])].drop_duplicates().reset_index(drop=True)"},
        {"df %>% distinct()", "df = df.drop_duplicates().reset_index(drop=True)"},
        {"df %>% left_join(other, by = \"id\")",
         "df = df.merge(other, on=[\"id\"], how=\"left\").reset_index(drop=True)"},
        {"df %>% left_join(other)", "refused: left_join() needs a frame and by = \"key\""},
        {"df %>% left_join(other, by = NA)", "refused: left_join() needs by as a plain string"},
        {"df %>% left_join(other, by = id)", "refused: left_join() needs by as a plain string"},
        {"df <- df %>% filter(x > 1)",
         "df = df[((df[\"x\"] > 1) & df[\"x\"].notna())].reset_index(drop=True)"},
        // A result kept under another name is built on a copy, leaving df as it was.
        {"big <- df %>% filter(age > 60)",
         "big = df.copy()\nbig = big[((big[\"age\"] > 60) & big[\"age\"].notna())]"
         ".reset_index(drop=True)"},
        // Grouping follows dplyr: summarise() uses up the last key, select() keeps the keys in
        // front, rename() renames one, distinct() keeps them.
        {"df %>% group_by(a, b) %>% summarise(n = n()) %>% mutate(m = mean(n, na.rm = TRUE))",
         "df = df.groupby(['a', 'b'], dropna=False).agg(n=(\"a\", \"size\")).reset_index()\n"
         "df[\"m\"] = df.groupby(['a'], dropna=False)[\"n\"].transform(\"mean\")"},
        {"df %>% group_by(g) %>% select(x, y)", "df = df[['g', 'x', 'y']]"},
        {"df %>% group_by(g) %>% select(-g, -y)",
         "df = df.drop(columns=['y'])\ndf = df[['g'] + [c for c in df.columns if c not in ['g']]]"},
        {"df %>% group_by(g) %>% rename(h = g) %>% summarise(s = sum(x, na.rm = TRUE))",
         "df = df.rename(columns={'g': 'h'})\n"
         "df = df.groupby(['h'], dropna=False).agg(s=(\"x\", \"sum\")).reset_index()"},
        {"df %>% group_by(g) %>% distinct(x)",
         "df = df.loc[:, df.columns.isin(['x', 'g'])].drop_duplicates().reset_index(drop=True)"},
        {"df %>% group_by(g)", ""},
        {"df", ""},
        {"mean(df$x)", "refused: the pipeline has to start from a data frame"},
        {"1 + 2", "refused: the pipeline has to start from a data frame"},
        {"df %>% select(1)", "refused: select() takes column names here"},
        {"filter()", "refused: filter() with nothing to work on"},
    };
    // The R source is printed on failure, because several sources share the same refusal text.
    for (const Case& c : cases) EXPECT_EQ(outcome(c.source, lines_text), c.expected) << c.source;
}

// With the dataset's dates known, a date is written in pandas' forms for dates, or refused.
TEST(PandasLines, DatesInPandasForms) {
    // The start lists the columns of the dataset and gives a unit for those that are dates: d
    // counts days, t is a date-time in milliseconds. k and g have no unit and are treated as plain
    // columns.
    const LineStart start{{"d", "t", "k", "g"},
                          {{"d", DateUnit::Days}, {"t", DateUnit::Milliseconds}}};
    // The lambda passes the address of start, so start has to live as long as the lambda is used;
    // both are locals of this test.
    const auto with_start = [&](const Node& node) {
        return testing::joined_lines(pandas_lines(node, &start));
    };
    // A number added to a date takes the unit R gives it: 1 on d is one day, 60 on t is 60
    // seconds, whatever the stored unit. A number held in a column needs to_timedelta() instead,
    // as in d - k. The difference of two dates is divided by one day to give a plain number, so
    // dates 3 days apart give 3.0. One refused step refuses the whole line: log(k) could be
    // written, but sqrt(d) after it leaves no partial text. After summarise() the new column n is
    // a plain number, so n + 1 has no Timedelta.
    const Case cases[] = {
        {"df %>% mutate(e = d + 1)", "df[\"e\"] = (df[\"d\"] + pd.Timedelta(days=1))"},
        {"df %>% mutate(e = 7 + d, f = d - k)",
         "df[\"e\"] = (df[\"d\"] + pd.Timedelta(days=7))\n"
         "df[\"f\"] = (df[\"d\"] - pd.to_timedelta(df[\"k\"], unit=\"D\"))"},
        {"df %>% mutate(later = t + 60)", "df[\"later\"] = (df[\"t\"] + pd.Timedelta(seconds=60))"},
        // A date made in the line is a date for the steps after it, under a new name too.
        {"df %>% mutate(e = d + 1) %>% rename(f = e) %>% mutate(w = f - d)",
         "df[\"e\"] = (df[\"d\"] + pd.Timedelta(days=1))\n"
         "df = df.rename(columns={'e': 'f'})\n"
         "df[\"w\"] = ((df[\"f\"] - df[\"d\"]) / pd.Timedelta(days=1))"},
        {"df %>% filter(d >= \"1973-01-01\")",
         "df = df[((df[\"d\"] >= '1973-01-01') & df[\"d\"].notna())].reset_index(drop=True)"},
        {"df %>% filter(d == max(d, na.rm = TRUE))",
         "df = df[((df[\"d\"] == df[\"d\"].max()) & df[\"d\"].notna())].reset_index(drop=True)"},
        {"df %>% group_by(g) %>% summarise(first = min(d, na.rm = TRUE))",
         "df = df.groupby(['g'], dropna=False).agg(first=(\"d\", \"min\")).reset_index()"},
        {"df %>% filter(d > 13000)",
         "refused: R mode compares a date with a number as its days since 1970, which pandas does "
         "not"},
        {"df %>% mutate(e = d * 2)", "refused: a date in * has no pandas form here"},
        {"df %>% mutate(e = t - t)",
         "refused: the difference of two date-times has no pandas form here"},
        {"df %>% summarise(s = sd(d, na.rm = TRUE))",
         "refused: sd() of the date d has no pandas form here"},
        {"df %>% mutate(e = log(k), f = sqrt(d))",
         "refused: sqrt() of the date d has no pandas form here"},
        {"df %>% summarise(n = n()) %>% mutate(e = n + 1)",
         "df = pd.DataFrame({'n': [len(df)]})\ndf[\"e\"] = (df[\"n\"] + 1)"},
        // Without the dataset's dates a name is a plain column.
        {"other %>% mutate(e = d + 1)", "other[\"e\"] = (other[\"d\"] + 1)"},
    };
    // The same comparison as in the test above, but through with_start, so the date units are
    // known when the lines are written.
    for (const Case& c : cases) EXPECT_EQ(outcome(c.source, with_start), c.expected) << c.source;
}

}  // namespace
}  // namespace quobel::rlang
