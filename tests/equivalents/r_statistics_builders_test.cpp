// The R of the descriptive and model commands for a command line, and each refusal, through
// the registry.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "equivalents/r_block.h"
#include "equivalents/r_builders.h"
#include "lang/command.h"
#include "session/registry.h"
#include "session/session.h"

namespace quobel::equivalents {
namespace {

using Lines = std::vector<std::string>;

// A refusal is a single R comment, so a block that holds one still parses as R. The cases add only
// the reason that follows this prefix.
const std::string REFUSED = "# no R form for this one: ";

struct Case {
    std::string name;  // the registry name
    std::string line;
    Lines body;  // the statements, or the one comment line
};

// The lines are parsed but not run, and the session holds no data. The expected R therefore
// follows from the command line and from what a test sets on the session by hand, such as min_cell
// or a stored result. The registry is declared before the session because members are built in
// declaration order and the session's constructor takes it.
class RStatisticsBuildersTest : public testing::Test {
  protected:
    RStatisticsBuildersTest() : session(registry) {}

    // Returns the statements without what r_for puts before them. A body may thus call
    // stata_missing() or use a pipe with no definition or library line in sight; RBlockLibraries
    // covers those. The registry name is passed apart from the line, so the builder is chosen by
    // name and not by the word typed.
    Lines body_of(const std::string& name, const std::string& line) {
        return r_parts(name, *parse_command(line), session).body;
    }
    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) EXPECT_EQ(body_of(c.name, c.line), c.body) << c.line;
    }

    Registry registry;
    Session session;
};

// The five columns summarize makes for one variable, each named after the variable so that several
// variables fit in one summarise(). A second variable adds its own five after a comma, as age does
// below.
const std::string MPCE_TERMS =
    "mpce_n = sum(!is.na(mpce)), mpce_mean = mean(mpce, na.rm = TRUE), mpce_sd = sd(mpce, "
    "na.rm = TRUE), mpce_min = min(mpce, na.rm = TRUE), mpce_max = max(mpce, na.rm = TRUE)";
const std::string QUANTILES = "c(.01,.05,.10,.25,.50,.75,.90,.95,.99)";
// Begins with the pipe so that it can follow either df or a filtered df. The columns carry no
// variable prefix here because detail describes a single variable.
const std::string DETAIL =
    " %>% summarise(n = sum(!is.na(mpce)), mean = mean(mpce, na.rm = TRUE), sd = sd(mpce, na.rm "
    "= TRUE))";
// Follows count(), whose column n holds the rows of each category. Counts of 1 and 3 give 25 and
// 75 percent. When missing values are filtered out first, they are also out of the sum, so the
// shares still add up to 100.
const std::string PERCENT = " %>% mutate(percent = 100 * n / sum(n))";

// The if condition and the in range go into one filter(), so row_number() counts the rows of the
// whole data. With two filters in a row, 1/100 would mean the first hundred rows that passed the
// condition. A name such as _x is not a valid R name by itself, so it is put in backticks, and so
// is the whole of each column name made from it.
TEST_F(RStatisticsBuildersTest, Summarize) {
    check({
        {"summarize", "summarize mpce", {"df %>% summarise(" + MPCE_TERMS + ")"}},
        {"summarize",
         "summarize mpce age",
         {"df %>% summarise(" + MPCE_TERMS +
          ", age_n = sum(!is.na(age)), age_mean = mean(age, na.rm = TRUE), age_sd = sd(age, "
          "na.rm = TRUE), age_min = min(age, na.rm = TRUE), age_max = max(age, na.rm = TRUE))"}},
        {"summarize",
         "summarize mpce if age > 60 in 1/100",
         {"df %>% filter((stata_missing(age) > 60) & row_number() >= 1 & row_number() <= 100) "
          "%>% summarise(" +
          MPCE_TERMS + ")"}},
        // Only the first variable is described under detail.
        {"summarize",
         "summarize mpce age, detail",
         {"df" + DETAIL, "quantile(df$mpce, " + QUANTILES + ", na.rm = TRUE)"}},
        // The quantiles come from the same rows as the rest.
        {"summarize",
         "summarize mpce if sector == 1, detail",
         {"df %>% filter((stata_missing(sector) == 1))" + DETAIL,
          "with(df %>% filter((stata_missing(sector) == 1)), quantile(mpce, " + QUANTILES +
              ", na.rm = TRUE))"}},
        {"summarize", "summarize", {REFUSED + "summarize needs a variable"}},
        {"summarize",
         "summarize mpce [aw=multiplier]",
         {REFUSED + "summarize under a weight has no R form here: the R summarises without "
                    "weights"}},
        {"summarize",
         "summarize m*",
         {REFUSED + "the varlist word m* has no R form here: name each variable"}},
        {"summarize",
         "summarize _x",
         {"df %>% summarise(`_x_n` = sum(!is.na(`_x`)), `_x_mean` = mean(`_x`, na.rm = TRUE), "
          "`_x_sd` = sd(`_x`, na.rm = TRUE), `_x_min` = min(`_x`, na.rm = TRUE), `_x_max` = "
          "max(`_x`, na.rm = TRUE))"}},
    });
}

// One variable gives a single pipeline, and two give a table kept in counts that the later
// statements reuse. Margin 1 of prop.table() makes rows add up to 100 and margin 2 columns, so a
// row of 10 and 30 shows 25 and 75 under row. Asking for columns also adds the shares of the row
// totals. correct = FALSE turns off the continuity correction R otherwise applies to a two by two
// table.
TEST_F(RStatisticsBuildersTest, Tabulate) {
    check({
        {"tabulate",
         "tabulate sector",
         {"df %>% filter(!is.na(sector)) %>% count(sector)" + PERCENT}},
        // chi2 means nothing for one variable.
        {"tabulate",
         "tabulate sector, chi2",
         {"df %>% filter(!is.na(sector)) %>% count(sector)" + PERCENT}},
        {"tabulate", "tabulate sector, missing", {"df %>% count(sector)" + PERCENT}},
        {"tabulate",
         "tabulate sector if age > 60",
         {"df %>% filter((stata_missing(age) > 60) & !is.na(sector)) %>% count(sector)" + PERCENT}},
        {"tabulate",
         "tabulate sector sex, chi2",
         {"counts <- table(df$sector, df$sex)", "counts", "chisq.test(counts, correct = FALSE)"}},
        {"tabulate",
         "tabulate sector sex, row col nolabel",
         {"counts <- table(df$sector, df$sex)", "counts", "100 * prop.table(counts, 1)",
          "100 * prop.table(counts, 2)", "100 * prop.table(margin.table(counts, 1))"}},
        {"tabulate",
         "tabulate sector sex, column chi2",
         {"counts <- table(df$sector, df$sex)", "counts", "100 * prop.table(counts, 2)",
          "100 * prop.table(margin.table(counts, 1))", "chisq.test(counts, correct = FALSE)"}},
        {"tabulate",
         "tabulate sector sex in 1/50",
         {"counts <- with(df %>% filter(row_number() >= 1 & row_number() <= 50), table(sector, "
          "sex))",
          "counts"}},
        {"tabulate", "tabulate", {REFUSED + "tabulate needs a variable"}},
        {"tabulate",
         "tabulate sector [fw=n]",
         {REFUSED + "tabulate under a weight has no R form here: the R counts rows"}},
    });
    // Set after the first batch because it stays on the session: with a minimum cell size, even
    // the plain tabulate sector that gave R above is refused.
    session.min_cell = 5;
    check({{"tabulate", "tabulate sector", {REFUSED + "the R does not hide small cells"}},
           {"tabulate", "tabulate sector sex", {REFUSED + "the R does not hide small cells"}}});
}

// Columns run through the statistics of one variable before the next variable starts, and mean is
// the default. When both statistics() and stats() are given, the first is used, and its names may
// be in capitals. R's min() and max() return infinities when na.rm leaves nothing, so the
// all(is.na()) test gives NA instead. Under a weight, sum and mean use it, so a value of 10 with
// weight 3 adds 30 to the sum, but n still counts rows. A weight expression is put in parentheses
// to keep it whole inside the comparison.
TEST_F(RStatisticsBuildersTest, Tabstat) {
    check({
        {"tabstat",
         "tabstat mpce, statistics(mean sd n) by(sector)",
         {"df %>% group_by(sector) %>% summarise(mpce_mean = mean(mpce, na.rm = TRUE), mpce_sd = "
          "sd(mpce, na.rm = TRUE), mpce_n = sum(!is.na(mpce))) %>% ungroup()"}},
        {"tabstat", "tabstat mpce", {"df %>% summarise(mpce_mean = mean(mpce, na.rm = TRUE))"}},
        {"tabstat",
         "tabstat mpce, statistics(MEAN) stats(sd)",
         {"df %>% summarise(mpce_mean = mean(mpce, na.rm = TRUE))"}},
        {"tabstat",
         "tabstat mpce, stats(median max)",
         {"df %>% summarise(mpce_median = median(mpce, na.rm = TRUE), mpce_max = if "
          "(all(is.na(mpce))) NA_real_ else max(mpce, na.rm = TRUE))"}},
        {"tabstat",
         "tabstat mpce if age > 60, stats(min)",
         {"df %>% filter((stata_missing(age) > 60)) %>% summarise(mpce_min = if "
          "(all(is.na(mpce))) NA_real_ else min(mpce, na.rm = TRUE))"}},
        // Under a weight, only rows with a positive weight count, as in the command.
        {"tabstat",
         "tabstat mpce age [aw=w], stats(sum mean n)",
         {"df %>% filter(w > 0) %>% summarise(mpce_sum = sum(mpce * w, na.rm = TRUE), "
          "mpce_mean = weighted.mean(mpce, w, na.rm = TRUE), mpce_n = sum(!is.na(mpce)), age_sum "
          "= sum(age * w, na.rm = TRUE), age_mean = weighted.mean(age, w, na.rm = TRUE), age_n = "
          "sum(!is.na(age)))"}},
        {"tabstat",
         "tabstat mpce [aw=1/w] in 1/9",
         {"df %>% filter(row_number() >= 1 & row_number() <= 9 & (1 / w) > 0) %>% "
          "summarise(mpce_mean = weighted.mean(mpce, (1 / w), na.rm = TRUE))"}},
        {"tabstat",
         "tabstat mpce [pw=w], stats(sd)",
         {REFUSED + "tabstat statistic `sd` under a weight has no R form here: R's sd() takes "
                    "no weights"}},
        {"tabstat",
         "tabstat mpce, stats(count)",
         {REFUSED + "tabstat statistic `count` is not covered yet"}},
        {"tabstat", "tabstat, stats(mean)", {REFUSED + "tabstat needs a variable"}},
    });
}

TEST_F(RStatisticsBuildersTest, CorrelationsAndTTests) {
    // The empty place before the comma keeps all rows and picks the named columns. Indexing binds
    // tighter than the pipe, so a filtered df has to be wrapped in parentheses before this is
    // added; otherwise the brackets would apply to the filter() call alone.
    const std::string columns = "[, c(\"mpce\", \"age\", \"education\")]";
    // With complete.obs a row missing education is left out of the correlation of mpce with age
    // too; with pairwise.complete.obs it still counts there. The obs and sig options of pwcorr
    // change nothing in the R. For ttest, by() wins over a hypothesised value when both are given.
    // var.equal = TRUE is needed because t.test() assumes unequal variances by default. A value
    // after == has to read fully as a number, which -2.5 does and 1_000 does not.
    check({
        {"correlate",
         "correlate mpce age education",
         {"cor(df" + columns + ", use = \"complete.obs\")"}},
        {"pwcorr",
         "pwcorr mpce age education, obs sig",
         {"cor(df" + columns + ", use = \"pairwise.complete.obs\")"}},
        {"correlate",
         "correlate mpce age education if age > 20",
         {"cor((df %>% filter((stata_missing(age) > 20)))" + columns +
          ", use = \"complete.obs\")"}},
        {"correlate", "correlate mpce", {REFUSED + "correlate needs at least two variables"}},
        {"pwcorr", "pwcorr mpce", {REFUSED + "pwcorr needs at least two variables"}},
        {"ttest", "ttest mpce, by(sector)", {"t.test(mpce ~ sector, data = df, var.equal = TRUE)"}},
        {"ttest",
         "ttest mpce if age > 20, by(sector)",
         {"t.test(mpce ~ sector, data = df %>% filter((stata_missing(age) > 20)), var.equal = "
          "TRUE)"}},
        {"ttest", "ttest mpce == 100", {"t.test(df$mpce, mu = 100)"}},
        {"ttest", "ttest mpce==-2.5", {"t.test(df$mpce, mu = -2.5)"}},
        {"ttest",
         "ttest mpce == 100 in 1/20",
         {"with(df %>% filter(row_number() >= 1 & row_number() <= 20), t.test(mpce, mu = 100))"}},
        {"ttest",
         "ttest mpce == 100, by(sector)",
         {"t.test(mpce ~ sector, data = df, var.equal = TRUE)"}},
        {"ttest", "ttest mpce = 100", {REFUSED + "ttest needs by() or a hypothesised value"}},
        {"ttest", "ttest mpce", {REFUSED + "ttest needs by() or a hypothesised value"}},
        {"ttest",
         "ttest mpce == income",
         {REFUSED + "the R compares mpce with a number, and income is not one"}},
        {"ttest",
         "ttest mpce == 1_000",
         {REFUSED + "the R compares mpce with a number, and 1_000 is not one"}},
    });
}

// A fit is kept in model and a second statement prints it. Analytic and probability weights give
// regress the same lm() call and so the same coefficients; only the second statement differs,
// since pweights ask for robust errors. An option, weight or term the builder cannot carry over is
// refused by name, so the R does not silently fit another model.
TEST_F(RStatisticsBuildersTest, Models) {
    const std::string logit_family = ", family = binomial(link = \"logit\")";
    // A square is written I(age^2) because a bare ^ in an R formula means crossing terms, and
    // age^2 would reduce to age. The double ## expands to the term and its square, whereas # gives
    // the product alone, written with a colon between factors.
    check({
        {"regress",
         "regress mpce age i.sector",
         {"model <- lm(mpce ~ age + factor(sector), data = df)", "summary(model)"}},
        // Rows without a positive weight take no part, as in the command.
        {"regress",
         "regress mpce age i.sector [aw=multiplier]",
         {"model <- lm(mpce ~ age + factor(sector), data = df %>% filter(multiplier > 0), weights "
          "= multiplier)",
          "summary(model)"}},
        // pweights and robust give the HC1 errors the command shows.
        {"regress",
         "regress mpce age i.sector [pw=multiplier]",
         {"model <- lm(mpce ~ age + factor(sector), data = df %>% filter(multiplier > 0), weights "
          "= multiplier)",
          "lmtest::coeftest(model, vcov = sandwich::vcovHC(model, type = \"HC1\"))"}},
        {"regress",
         "regress mpce age, robust",
         {"model <- lm(mpce ~ age, data = df)",
          "lmtest::coeftest(model, vcov = sandwich::vcovHC(model, type = \"HC1\"))"}},
        {"regress",
         "regress mpce c.age#c.age if sector == 1",
         {"model <- lm(mpce ~ I(age^2), data = df %>% filter((stata_missing(sector) == 1)))",
          "summary(model)"}},
        {"regress",
         "regress mpce i.a#i.b c.age##c.age",
         {"model <- lm(mpce ~ factor(a):factor(b) + age + I(age^2), data = df)", "summary(model)"}},
        {"regress",
         "regress mpce age [fw=n]",
         {REFUSED + "regress under fweight has no R form here"}},
        {"regress",
         "regress mpce age [iw=n]",
         {REFUSED + "regress under iweight has no R form here"}},
        {"regress",
         "regress mpce age, noconstant",
         {REFUSED + "the option noconstant of regress has no R form here"}},
        {"regress", "regress mpce L.age", {REFUSED + "the model term L.age has no R form here"}},
        {"regress",
         "regress mpce ib2.sector",
         {REFUSED + "the model term ib2.sector has no R form here"}},
        {"regress",
         "regress mpce x* i.g#c.z",
         {REFUSED + "the varlist word x* has no R form here: name each variable"}},
        {"ologit", "ologit grade i.a#L.b", {REFUSED + "the model term i.a#L.b has no R form here"}},
        {"regress",
         "regress mpce",
         {REFUSED + "a model needs a dependent variable and at least one term"}},
        {"logit",
         "logit poor age i.sector",
         {"model <- glm(poor ~ age + factor(sector)" + logit_family + ", data = df)",
          "summary(model)"}},
        {"logit",
         "logit poor age in 1/500",
         {"model <- glm(poor ~ age" + logit_family +
              ", data = df %>% filter(row_number() >= 1 & row_number() <= 500))",
          "summary(model)"}},
        {"probit",
         "probit poor age",
         {"model <- glm(poor ~ age, family = binomial(link = \"probit\"), data = df)",
          "summary(model)"}},
        {"poisson",
         "poisson visits age",
         {"model <- glm(visits ~ age, family = poisson(link = \"log\"), data = df)",
          "summary(model)"}},
        {"logit", "logit poor age [pw=w]", {REFUSED + "logit under a weight has no R form here"}},
        {"poisson",
         "poisson visits age, exposure(t)",
         {REFUSED + "the option exposure of poisson has no R form here"}},
        {"probit",
         "probit poor",
         {REFUSED + "a model needs a dependent variable and at least one term"}},
        {"nbreg",
         "nbreg visits age",
         {"model <- MASS::glm.nb(visits ~ age, data = df)", "summary(model)"}},
        {"nbreg", "nbreg visits age [fw=n]", {REFUSED + "nbreg under a weight has no R form here"}},
        // Without the base outcome of the command's own fit there is nothing to put first.
        {"mlogit", "mlogit choice age", {REFUSED + "mlogit left no base outcome to put first"}},
        {"mlogit",
         "mlogit choice age [aw=w]",
         {REFUSED + "mlogit under a weight has no R form here"}},
        // ordinal's clm() reaches the optimum on two outcome levels and on unscaled regressors.
        {"ologit",
         "ologit grade age",
         {"model <- ordinal::clm(factor(grade) ~ age, data = df, link = \"logit\")",
          "summary(model)"}},
        {"oprobit",
         "oprobit grade i.a#i.b",
         {"model <- ordinal::clm(factor(grade) ~ factor(a):factor(b), data = df, link = "
          "\"probit\")",
          "summary(model)"}},
        {"ologit",
         "ologit grade age if age > 20",
         {"model <- ordinal::clm(factor(grade) ~ age, data = df %>% filter((stata_missing(age) > "
          "20)), link = \"logit\")",
          "summary(model)"}},
        {"ologit", "ologit grade", {REFUSED + "an ordered model needs an outcome and a term"}},
        {"oprobit",
         "oprobit grade age [iw=w]",
         {REFUSED + "oprobit under a weight has no R form here"}},
    });
}

TEST(GlmFamilies, KeepTheirOrderAndResolveByTheTypedPrefix) {
    // The size is asserted, not just expected, because the lines below index the table up to its
    // third entry.
    ASSERT_EQ(GLM_FAMILIES.size(), 3u);
    EXPECT_EQ(GLM_FAMILIES[0],
              (std::pair<std::string, std::string>{"logit", "binomial(link = \"logit\")"}));
    EXPECT_EQ(GLM_FAMILIES[2].first, "poisson");
    const std::pair<std::string, std::string> cases[] = {
        {"logit", "logit"}, {"logi", "logit"},   {"PROB", "probit"},
        {"p", "probit"},    {"pois", "poisson"},
    };
    // Order matters for short words: p begins both probit and poisson and has to resolve to
    // probit. Letter case is ignored, as PROB shows.
    for (const auto& [word, key] : cases) {
        // The name is overwritten after parsing a fixed line, so resolve_glm gets exactly the word
        // under test.
        Command command = *parse_command("logit y x");
        command.name = word;
        EXPECT_EQ(resolve_glm(command), key) << word;
    }
    Command other = *parse_command("logit y x");
    other.name = "tobit";
    // The exception carries the bare reason, without the comment prefix the refusals in a body
    // have. FAIL() records the failure and returns, so the catch below does not hide it.
    try {
        resolve_glm(other);
        FAIL() << "tobit has no family";
    } catch (const NoRForm& refusal) {
        EXPECT_STREQ(refusal.what(), "no R family for tobit");
    }
}

TEST(RBlockLibraries, AddDplyrWhereAStatementPipes) {
    const Registry registry;
    const Session session(registry);
    // No pipe is used here, so the statement stands alone with no library line. Adding an in range
    // brings in filter() and, with it, dplyr.
    EXPECT_EQ(r_for("correlate", *parse_command("correlate a b"), session),
              Lines{"cor(df[, c(\"a\", \"b\")], use = \"complete.obs\")"});
    const Lines filtered = r_for("correlate", *parse_command("correlate a b in 1/5"), session);
    ASSERT_FALSE(filtered.empty());
    EXPECT_EQ(filtered.front(), "library(dplyr)");
    const Lines ordered = r_for("ologit", *parse_command("ologit g x if x > 1"), session);
    ASSERT_GE(ordered.size(), 2u);
    // The library line comes first and the helper's definition after it, both ahead of the model
    // that uses them. Only the opening line of the helper is compared, so its body can change
    // without touching this test.
    EXPECT_EQ(Lines(ordered.begin(), ordered.begin() + 2),
              (Lines{"library(dplyr)", "stata_missing <- function(x)"}));
    // These models name their package in the call, as in MASS::glm.nb. Attaching MASS after dplyr
    // would mask dplyr's select() for the rest of a script.
    for (const Lines& lines : {ordered, r_for("nbreg", *parse_command("nbreg n x"), session)})
        for (const std::string& line : lines)
            EXPECT_EQ(line.find("library(MASS)"), std::string::npos);
}

// multinom() takes the first factor level as its base, so relevel() moves the command's own base
// there and the coefficients are measured against the same outcome.
TEST_F(RStatisticsBuildersTest, MlogitPutsTheCommandsBaseOutcomeFirst) {
    // Stands in for a fit, since body_of does not run the line. The number 2.0 has to come out as
    // the text 2, because that is how factor() labels the level and relevel() looks it up by
    // label.
    session.store("e", {{"baseout", ResultValue(2.0)}});
    EXPECT_EQ(body_of("mlogit", "mlogit choice age i.region, baseoutcome(2)"),
              (Lines{"model <- multinom(relevel(factor(choice), ref = \"2\") ~ age + "
                     "factor(region), data = df)",
                     "summary(model)"}));
    // Text outcomes in character-code order, as the command orders its equations.
    session.store("e", {{"baseout", ResultValue(std::string("Ops"))}});
    // The base comes from the stored result even though this line has no baseoutcome(). Radix
    // sorting ignores the locale, so Ops comes before apps, while a plain factor() could order
    // them the other way round on another machine.
    EXPECT_EQ(body_of("mlogit", "mlogit dept age if age > 30"),
              (Lines{"model <- multinom(relevel(factor(dept, levels = sort(unique(dept), method = "
                     "\"radix\")), ref = \"Ops\") ~ age, data = df %>% "
                     "filter((stata_missing(age) > 30)))",
                     "summary(model)"}));
}

}  // namespace
}  // namespace quobel::equivalents
