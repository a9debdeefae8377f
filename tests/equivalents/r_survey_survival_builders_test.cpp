// The R the survey, survival and time-series builders write for a command line, and each
// refusal, through the registry; and the refusals that come from the data the R would read.
#include <gtest/gtest.h>

#include <memory>

#include "equivalents/r_block.h"
#include "equivalents/r_builders.h"
#include "lang/command.h"
#include "session/registry.h"
#include "session/session.h"
#include "session/survival_settings.h"
#include "survey/design.h"
#include "text/number_text.h"

namespace quobel::equivalents {
namespace {

using Lines = std::vector<std::string>;

// A refusal comes back as a body of one R comment line, so the tests build the expected line by
// adding the reason to this prefix. The match is exact, down to the space after the colon.
const std::string REFUSED = "# no R form for this one: ";

// One row of a table test: a command line as typed, and the exact R statements expected for it, in
// order.
struct Case {
    std::string line;
    Lines body;  // the statements, or the one comment line
};

// The registry name of a line, "svy_" + the command's full name for the svy: forms.
std::string name_of(const Session& session, const Command& command) {
    // Looking the name up first turns an abbreviated command into its full name, so the key
    // carries that name, as in "svy_mean". A name the registry does not find is kept as typed.
    if (command.prefix == "svy")
        return "svy_" + session.registry().find(command.name).value_or(command.name);
    return session.registry().resolve(command.name);
}

// Turns typed command lines into R through the registry names and compares the statements exactly.
// gtest builds a new fixture for each test, so the session starts empty every time, but within one
// test the data, settings and design stay in force until replaced. Many tests load no data and use
// made-up variable names. Those that call data() reach the refusals that depend on the values and
// on full names.
class SurveySurvivalBuildersTest : public testing::Test {
  protected:
    // Writes the R for one line without running the command, so asking for the R of a svyset or
    // stset leaves the session as it was. It keeps just the statements; the library lines are
    // tested through r_parts in the last test.
    Lines body_of(const std::string& line) {
        // The parse result is dereferenced straight away, so each line in a table has to be one
        // the parser accepts, even where a refusal is expected.
        const Command command = *parse_command(line);
        return r_parts(name_of(session, command), command, session).body;
    }
    void check(const std::vector<Case>& cases) {
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
        // line tells which command failed.
        for (const Case& c : cases) EXPECT_EQ(body_of(c.line), c.body) << c.line;
    }
    // Puts survival settings in force as if stset had been run, without needing data. Leaving out
    // values stands for failure(var), where the event is the variable itself; a list of codes
    // stands for failure(var==codes), written as var %in% c(...).
    void settings(std::string time, std::string fail,
                  std::optional<std::vector<double>> values = std::nullopt) {
        session.st = std::make_shared<const SurvivalSettings>(
            SurvivalSettings{std::move(time), std::move(fail), std::move(values)});
    }
    // Replaces the whole data frame rather than adding to it, so a column from an earlier call is
    // gone. The survival settings are left alone and can end up naming variables the new frame
    // lacks, which one test below relies on.
    void data(std::vector<std::pair<std::string, Column>> columns) {
        Frame frame;
        for (auto& [name, column] : columns) frame.set(name, std::move(column));
        session.df = std::move(frame);
    }

    Session session;
};

// ids = ~1 is R's way of saying there are no clusters, which is what _n asks for. nest = TRUE
// comes with strata() and is absent otherwise; it tells svydesign that cluster ids may repeat from
// one stratum to the next. The three weight types give the same weights argument. The bare svyset
// comes last and still finds no design, because writing the R for the earlier lines stored
// nothing.
TEST_F(SurveySurvivalBuildersTest, SvysetMakesTheDesign) {
    check({
        {"svyset village [pw=multiplier], strata(stratum)",
         {"design <- svydesign(ids = ~village, strata = ~stratum, weights = ~multiplier, data = "
          "df, nest = TRUE)"}},
        {"svyset _n [pw=multiplier]",
         {"design <- svydesign(ids = ~1, weights = ~multiplier, data = df)"}},
        {"svyset _n", {"design <- svydesign(ids = ~1, data = df)"}},
        {"svyset village [aw=w]", {"design <- svydesign(ids = ~village, weights = ~w, data = df)"}},
        {"svyset village [fw=w]", {"design <- svydesign(ids = ~village, weights = ~w, data = df)"}},
        // R's default, like Quobel's, stops at a stratum with one unit; certainty says so.
        {"svyset village, strata(stratum) singleunit(certainty)",
         {"options(survey.lonely.psu = \"certainty\")",
          "design <- svydesign(ids = ~village, strata = ~stratum, data = df, nest = TRUE)"}},
        {"svyset village, singleunit(scaled)", {REFUSED + "singleunit(scaled) has no R form here"}},
        {"svyset village, singleunit(centered)",
         {REFUSED + "singleunit(centered) has no R form here"}},
        {"svyset village, singleunit(missing)", {"design <- svydesign(ids = ~village, data = df)"}},
        // svyset alone only shows the design in force.
        {"svyset", {REFUSED + "there is no survey design to show"}},
    });
    // A default design is enough here: a bare svyset now prints the R object design, while a
    // svyset with arguments still writes a new svydesign call.
    session.design = std::make_shared<const SurveyDesign>(SurveyDesign{});
    check({{"svyset", {"design"}}, {"svyset _n", {"design <- svydesign(ids = ~1, data = df)"}}});
}

// over() switches the call from svymean or svytotal to svyby, with the estimator passed as the
// last argument and several variables joined by +. A proportion is the mean of a factor, which R
// reports as one share for each level. The condition goes into subset(design, ...) and not into a
// filter of df, because the standard errors need the strata and clusters of the full design.
TEST_F(SurveySurvivalBuildersTest, MeanTotalAndProportionRenderEveryVariable) {
    check({
        {"svy: mean mpce, over(sector)", {"svyby(~mpce, ~sector, design, svymean)"}},
        {"svy: mean mpce age", {"svymean(~mpce + age, design, na.rm = TRUE)"}},
        {"svy: total hhsize", {"svytotal(~hhsize, design, na.rm = TRUE)"}},
        {"svy: total hhsize, over(state)", {"svyby(~hhsize, ~state, design, svytotal)"}},
        {"svy: mean mpce hhsize, over(sector sex)",
         {"svyby(~mpce + hhsize, ~sector + sex, design, svymean)"}},
        {"svy: proportion sector", {"svymean(~factor(sector), design, na.rm = TRUE)"}},
        {"svy: proportion sector sex",
         {"svymean(~factor(sector) + factor(sex), design, na.rm = TRUE)"}},
        {"svy: proportion sector, over(state)",
         {"svyby(~factor(sector), ~state, design, svymean)"}},
        // if marks a subpopulation of the whole design, as Quobel's estimate does.
        {"svy: mean mpce if age > 30",
         {"svymean(~mpce, subset(design, (stata_missing(age) > 30)), na.rm = TRUE)"}},
        {"svy: total hhsize if sector == 1, over(state)",
         {"svyby(~hhsize, ~state, subset(design, (stata_missing(sector) == 1)), svytotal)"}},
        {"svy: mean", {REFUSED + "nothing to estimate"}},
        {"svy: total", {REFUSED + "nothing to estimate"}},
        {"svy: proportion", {REFUSED + "nothing to estimate"}},
        {"svy: mean mpce in 1/10", {REFUSED + "an in range has no R form for a survey design"}},
        {"svy: mean mp*",
         {REFUSED + "the varlist word mp* has no R form here: name each variable"}},
    });
}

// A regression without covariates becomes ~ 1, the intercept alone. In a two-way table, row gives
// prop.table margin 1, column gives margin 2, and neither gives shares of the whole table; count
// prints the weighted table itself and wins over row. With one variable there is no margin to
// choose, so row changes nothing and the result is the same svymean as for a proportion.
TEST_F(SurveySurvivalBuildersTest, RegressTabulateAndRatio) {
    check({
        {"svy: regress mpce age i.sector",
         {"model <- svyglm(mpce ~ age + factor(sector), design = design)", "summary(model)"}},
        {"svy: regress mpce", {"model <- svyglm(mpce ~ 1, design = design)", "summary(model)"}},
        {"svy: regress mpce age if sector == 2",
         {"model <- svyglm(mpce ~ age, design = subset(design, (stata_missing(sector) == 2)))",
          "summary(model)"}},
        {"svy: regress", {REFUSED + "nothing to regress"}},
        {"svy: tabulate sector sex, row",
         {"tab <- svytable(~sector + sex, design)", "prop.table(tab, 1)",
          "svychisq(~sector + sex, design)"}},
        {"svy: tabulate sector sex",
         {"tab <- svytable(~sector + sex, design)", "prop.table(tab)",
          "svychisq(~sector + sex, design)"}},
        {"svy: tabulate sector sex, column",
         {"tab <- svytable(~sector + sex, design)", "prop.table(tab, 2)",
          "svychisq(~sector + sex, design)"}},
        {"svy: tabulate sector sex, count row",
         {"tab <- svytable(~sector + sex, design)", "tab", "svychisq(~sector + sex, design)"}},
        {"svy: tabulate sector", {"svymean(~factor(sector), design, na.rm = TRUE)"}},
        {"svy: tabulate sector, row", {"svymean(~factor(sector), design, na.rm = TRUE)"}},
        // One variable's weighted counts are totals; shares would be other numbers.
        {"svy: tabulate sector, count", {"svytotal(~factor(sector), design, na.rm = TRUE)"}},
        {"svy: tabulate a b c", {REFUSED + "svy: tabulate takes one or two variables"}},
        {"svy: tabulate", {REFUSED + "svy: tabulate takes one or two variables"}},
        {"svy: ratio mpce/hhsize", {"svyratio(~mpce, ~hhsize, design, na.rm = TRUE)"}},
        {"svy: ratio mpce / hhsize if age > 30",
         {"svyratio(~mpce, ~hhsize, subset(design, (stata_missing(age) > 30)), na.rm = TRUE)"}},
        {"svy: ratio mpce", {REFUSED + "a ratio needs a numerator and a denominator"}},
        {"svy: ratio mpce/", {REFUSED + "a ratio needs a numerator and a denominator"}},
    });
}

// With data loaded the builders also look at names and missing values. Abbreviated names such as
// ful are refused because R does not complete them, and na.rm = TRUE appears in svyby when the
// variable has missing values, so total full goes without it.
TEST_F(SurveySurvivalBuildersTest, SurveyFormsReadTheDataRWouldRead) {
    // Columns a and b are both missing in row 2, so R drops the same row for each and the mean of
    // both stands. Column c is missing in row 1 instead, so svymean(~a + c) would drop rows 1 and
    // 2 for both variables, and that pair is refused. Column g has no missing values and splits
    // the rows into two groups of two.
    data({{"a", Column(std::vector<double>{1, NAN, 3, 4})},
          {"b", Column(std::vector<double>{2, NAN, 1, 5})},
          {"c", Column(std::vector<double>{NAN, 1, 2, 3})},
          {"g", Column(std::vector<int64_t>{1, 1, 2, 2})},
          {"full", Column(std::vector<double>{1, 2, 3, 4})}});
    check({
        // R answers NA for a group with a missing value unless told to leave it out.
        {"svy: mean a, over(g)", {"svyby(~a, ~g, design, svymean, na.rm = TRUE)"}},
        {"svy: proportion a, over(g)", {"svyby(~factor(a), ~g, design, svymean, na.rm = TRUE)"}},
        {"svy: total full, over(g)", {"svyby(~full, ~g, design, svytotal)"}},
        // Missing in the same rows: R's rows are Quobel's.
        {"svy: mean a b", {"svymean(~a + b, design, na.rm = TRUE)"}},
        {"svy: mean a c",
         {REFUSED +
          "the variables are missing in different rows, and R would leave out every row where "
          "any of them is"}},
        {"svy: mean ful", {REFUSED + "R needs the variable ful written in full"}},
        {"svy: ratio a/fu", {REFUSED + "R needs the variable fu written in full"}},
        {"svy: regress a i.gr", {REFUSED + "R needs the variable gr written in full"}},
        {"svy: regress a i.g##c.ful", {REFUSED + "R needs the variable ful written in full"}},
        {"svy: regress a i.g#c.full",
         {"model <- svyglm(a ~ factor(g):full, design = design)", "summary(model)"}},
        {"tsdecomp ful, period(2)", {REFUSED + "R needs the variable ful written in full"}},
    });
}

// The first statement adds the four stset variables to df, and the second builds the Surv object.
// `_st` comes first because the other three are computed from it. With months 5 and left 1 a row
// gets `_st` 1, `_d` 1, `_t` 5 and `_t0` 0; with months 0 it gets `_st` 0, `_d` 0 and NA for both
// times. The is.na tests turn a missing time or event into 0 instead of letting NA spread into
// `_st` and `_d`.
TEST_F(SurveySurvivalBuildersTest, StsetWritesTheSurvivalObjectFromItsOwnWords) {
    // The codes keep the order and spacing typed in failure(): "3 1" gives c(3, 1) and "2,3" gives
    // c(2,3). Codes read back from the session's settings are sorted instead, as a later test
    // shows.
    check({
        {"stset months, failure(left)",
         {"df <- df %>% mutate(`_st` = as.integer(!is.na(months) & months > 0), `_d` = "
          "as.integer(`_st` == 1 & !is.na(left) & left != 0), `_t` = ifelse(`_st` == 1, months, "
          "NA_real_), `_t0` = "
          "ifelse(`_st` == 1, 0, NA_real_))",
          "surv <- with(df, Surv(months, left))"}},
        {"stset months, failure(status==2 3)",
         {"df <- df %>% mutate(`_st` = as.integer(!is.na(months) & months > 0), `_d` = "
          "as.integer(`_st` == 1 & status %in% c(2, 3)), `_t` = ifelse(`_st` == 1, months, "
          "NA_real_), `_t0` = "
          "ifelse(`_st` == 1, 0, NA_real_))",
          "surv <- with(df, Surv(months, status %in% c(2, 3)))"}},
        {"stset months, failure(status==3 1)",
         {"df <- df %>% mutate(`_st` = as.integer(!is.na(months) & months > 0), `_d` = "
          "as.integer(`_st` == 1 & status %in% c(3, 1)), `_t` = ifelse(`_st` == 1, months, "
          "NA_real_), `_t0` = "
          "ifelse(`_st` == 1, 0, NA_real_))",
          "surv <- with(df, Surv(months, status %in% c(3, 1)))"}},
        {"stset months, failure(status==2,3)",
         {"df <- df %>% mutate(`_st` = as.integer(!is.na(months) & months > 0), `_d` = "
          "as.integer(`_st` == 1 & status %in% c(2,3)), `_t` = ifelse(`_st` == 1, months, "
          "NA_real_), `_t0` = "
          "ifelse(`_st` == 1, 0, NA_real_))",
          "surv <- with(df, Surv(months, status %in% c(2,3)))"}},
        {"stset months, failure(status == 2, 3)",
         {"df <- df %>% mutate(`_st` = as.integer(!is.na(months) & months > 0), `_d` = "
          "as.integer(`_st` == 1 & status %in% c(2, 3)), `_t` = ifelse(`_st` == 1, months, "
          "NA_real_), `_t0` = "
          "ifelse(`_st` == 1, 0, NA_real_))",
          "surv <- with(df, Surv(months, status %in% c(2, 3)))"}},
        {"stset months", {REFUSED + "stset needs a time and failure()"}},
        {"stset months, failure", {REFUSED + "stset needs a time and failure()"}},
        {"stset months, failure()", {REFUSED + "stset needs a time and failure()"}},
        {"stset, failure(left)", {REFUSED + "stset needs a time and failure()"}},
    });
}

// No settings are in force here, so commands that need the time and event are refused. tsdecomp
// takes what it needs from its own line, so its R is still written.
TEST_F(SurveySurvivalBuildersTest, StsAndStcoxNeedTheSettings) {
    const std::string unknown =
        REFUSED + "stset has not been run, so the time and event are unknown";
    check({
        {"sts graph", {unknown}},
        {"stcox age", {unknown}},
        // The test's own form is checked first.
        {"sts test a b", {REFUSED + "sts test takes one grouping variable"}},
        {"sts test dept", {unknown}},
        {"tsdecomp sales, period(12)",
         {"series <- ts(df$sales, frequency = 12)",
          "decomposed <- decompose(series, type = \"additive\")",
          "df <- df %>% mutate(sales_trend = as.numeric(decomposed$trend), sales_seasonal = "
          "as.numeric(decomposed$seasonal), sales_resid = as.numeric(decomposed$random))"}},
    });
}

// The table of sts list with at(): each interval's number at risk at its start, failures,
// losses and survivor function.
const char* const kGroupOfRow =
    "group <- if (is.null(s$strata)) rep(1L, length(s$time)) else as.integer(s$strata)";
// summary(fit, times) counts the events and losses since the previous time, so the number at risk
// at an interval's start is the group's size less the exits of its earlier intervals. With 20
// subjects and 3, 4 and 2 exits by times 1, 5 and 10, the shifted running sum is 0, 3, 7 and total
// is 20, 17, 13. ave() restarts the sum in each group; without strata every row is in group 1.
const char* const kAtTable =
    "data.frame(time = s$time, total = fit$n[group] - ave(s$n.event + s$n.censor, group, FUN = "
    "function(x) c(0, head(cumsum(x), -1))), fail = s$n.event, lost = s$n.censor, survivor = "
    "s$surv, se = s$std.err, lower = s$lower, upper = s$upper)";

// Subcommands may be shortened, as in g, gra, lis and te, but GRAPHS is longer than graph and is
// refused, with its name in lower case. at() matters just to list: graph ignores it and an empty
// at() gives the plain summary. Its times may be split by commas or spaces. For a bare sts the
// missing subcommand leaves two spaces in the reason.
TEST_F(SurveySurvivalBuildersTest, StsListsGraphsAndTests) {
    settings("months", "left");
    // conf.type is written out because survfit's own default is "log", which would give other
    // confidence limits. This fit is shared by the rows without by() or a condition.
    const std::string fit =
        "fit <- survfit(Surv(months, left) ~ 1, data = df, conf.type = \"log-log\")";
    check({
        {"sts graph", {fit, "plot(fit)"}},
        {"sts g, at(5)", {fit, "plot(fit)"}},
        {"sts gra", {fit, "plot(fit)"}},
        {"sts list", {fit, "summary(fit)"}},
        {"sts l", {fit, "summary(fit)"}},
        {"sts lis, at()", {fit, "summary(fit)"}},
        {"sts list, at(1,5,10)",
         {fit, "s <- summary(fit, times = c(1, 5, 10), extend = TRUE)", kGroupOfRow, kAtTable}},
        {"sts list, by(dept) at(12 24)",
         {"fit <- survfit(Surv(months, left) ~ dept, data = df, conf.type = \"log-log\")",
          "s <- summary(fit, times = c(12, 24), extend = TRUE)", kGroupOfRow, kAtTable}},
        {"sts list, by(dept region)",
         {"fit <- survfit(Surv(months, left) ~ dept + region, data = df, conf.type = "
          "\"log-log\")",
          "summary(fit)"}},
        {"sts list if age > 30",
         {"fit <- survfit(Surv(months, left) ~ 1, data = df %>% filter((stata_missing(age) > "
          "30)), conf.type = \"log-log\")",
          "summary(fit)"}},
        {"sts test dept", {"survdiff(Surv(months, left) ~ dept, data = df)"}},
        {"sts te dept in 1/50",
         {"survdiff(Surv(months, left) ~ dept, data = df %>% filter(row_number() >= 1 & "
          "row_number() <= 50))"}},
        {"sts test", {REFUSED + "sts test takes one grouping variable"}},
        {"sts test a b", {REFUSED + "sts test takes one grouping variable"}},
        {"sts plot", {REFUSED + "sts plot has no R form here"}},
        {"sts GRAPHS", {REFUSED + "sts graphs has no R form here"}},
        {"sts", {REFUSED + "sts  has no R form here"}},
    });
}

TEST_F(SurveySurvivalBuildersTest, FailureCodesAreSortedAndWrittenInGeneralFormat) {
    const std::vector<std::pair<std::vector<double>, std::string>> codes = {
        {{3.0, 1.0}, "status %in% c(1, 3)"},
        {{2.0, 2.5}, "status %in% c(2, 2.5)"},
        {{1e6, 0.00005, 123456.7}, "status %in% c(5e-05, 123457, 1e+06)"},
        {{0.0001}, "status %in% c(0.0001)"},
        {{-1.0}, "status %in% c(-1)"},
    };
    for (const auto& [values, event] : codes) {
        settings("months", "status", values);
        EXPECT_EQ(r_surv(session), "Surv(months, " + event + ")");
    }
    // The same ordering has to reach whole commands: codes stored as 3, 1 appear as c(1, 3) in
    // both the test and the Cox model.
    settings("months", "status", std::vector<double>{3, 1});
    check({
        {"sts test dept", {"survdiff(Surv(months, status %in% c(1, 3)) ~ dept, data = df)"}},
        {"stcox age",
         {"model <- coxph(Surv(months, status %in% c(1, 3)) ~ age, data = df, ties = "
          "\"breslow\")",
          "summary(model)"}},
    });
}

// ties is written in every coxph call because R's default is efron, while stcox without an option
// means breslow. For tsdecomp with a condition, the mutate that adds the parts is left out: the
// series then covers just the filtered rows, and its parts would not match the length of df.
TEST_F(SurveySurvivalBuildersTest, StcoxAndTsdecomp) {
    settings("months", "left");
    check({
        {"stcox age i.dept",
         {"model <- coxph(Surv(months, left) ~ age + factor(dept), data = df, ties = "
          "\"breslow\")",
          "summary(model)"}},
        {"stcox age, efron",
         {"model <- coxph(Surv(months, left) ~ age, data = df, ties = \"efron\")",
          "summary(model)"}},
        {"stcox age, breslow",
         {"model <- coxph(Surv(months, left) ~ age, data = df, ties = \"breslow\")",
          "summary(model)"}},
        {"stcox age if dept == \"HR\"",
         {"model <- coxph(Surv(months, left) ~ age, data = df %>% filter((stata_missing(dept) == "
          "\"HR\")), ties = \"breslow\")",
          "summary(model)"}},
        {"stcox", {REFUSED + "stcox needs covariates"}},
        // The parts become variables, named from generate()'s stub or the variable.
        {"tsdecomp sales, period(12) multiplicative",
         {"series <- ts(df$sales, frequency = 12)",
          "decomposed <- decompose(series, type = \"multiplicative\")",
          "df <- df %>% mutate(sales_trend = as.numeric(decomposed$trend), sales_seasonal = "
          "as.numeric(decomposed$seasonal), sales_resid = as.numeric(decomposed$random))"}},
        {"tsdecomp sales, period(12) generate(s)",
         {"series <- ts(df$sales, frequency = 12)",
          "decomposed <- decompose(series, type = \"additive\")",
          "df <- df %>% mutate(s_trend = as.numeric(decomposed$trend), s_seasonal = "
          "as.numeric(decomposed$seasonal), s_resid = as.numeric(decomposed$random))"}},
        // Quobel decomposes with the whole number of the period typed.
        {"tsdecomp sales, period(12.7)",
         {"series <- ts(df$sales, frequency = 12)",
          "decomposed <- decompose(series, type = \"additive\")",
          "df <- df %>% mutate(sales_trend = as.numeric(decomposed$trend), sales_seasonal = "
          "as.numeric(decomposed$seasonal), sales_resid = as.numeric(decomposed$random))"}},
        {"tsdecomp sales if month > 12, period(4)",
         {"series <- ts((df %>% filter((stata_missing(month) > 12)))$sales, frequency = 4)",
          "decomposed <- decompose(series, type = \"additive\")"}},
        {"tsdecomp sales", {REFUSED + "tsdecomp needs one variable and period()"}},
        {"tsdecomp sales, period()", {REFUSED + "tsdecomp needs one variable and period()"}},
        {"tsdecomp sales, period", {REFUSED + "tsdecomp needs one variable and period()"}},
        {"tsdecomp a b, period(12)", {REFUSED + "tsdecomp needs one variable and period()"}},
    });
}

// Checks the cases where Surv in R would count different rows or events than stset does, first
// through sts test on a table of small data sets, then through single lines for names, changed
// settings and stset itself.
TEST_F(SurveySurvivalBuildersTest, SurvRefusesDataRWouldReadOtherwise) {
    struct DataCase {
        // Time and fail are columns of equal length, read row by row. Without values the event is
        // d itself; with them it is d %in% c(...), which can change whether the same data is
        // accepted.
        std::vector<double> time;
        std::vector<double> fail;
        std::optional<std::vector<double>> values;
        std::string reason;  // "" when the R stands
    };
    // Surv reads a 1/2 variable as 1 censored and 2 event, so d of 1, 2, 2 would give two events
    // where stset counts three; naming code 2 settles it as FALSE, TRUE, TRUE. A missing d makes
    // Surv's row missing, but %in% turns it into FALSE, which is censored in both. In the first
    // case time is missing too, so the row is left out either way. A time at or below 0 is refused
    // with or without codes.
    const std::vector<DataCase> cases = {
        {{1, 2, NAN}, {0, 1, NAN}, std::nullopt, ""},
        {{1, 2, 3}, {0, 1, 1}, std::nullopt, ""},
        {{1, 2, 3},
         {1, 2, 2},
         std::nullopt,
         "R reads the values of d other than 0 and 1 differently: use failure(d==...)"},
        {{1, 2, 3}, {1, 2, 2}, std::vector<double>{2}, ""},
        {{1, 2, 3},
         {0, NAN, 1},
         std::nullopt,
         "R leaves out rows whose d is missing, and stset counts them as censored"},
        {{1, 2, 3}, {0, NAN, 1}, std::vector<double>{1}, ""},
        {{0, 2, 3},
         {0, 1, 1},
         std::nullopt,
         "stset leaves out times at or below 0, and R keeps them"},
        {{-1, 2, 3},
         {0, 1, 1},
         std::vector<double>{1},
         "stset leaves out times at or below 0, and R keeps them"},
    };
    for (const DataCase& c : cases) {
        // g is a constant column as long as the others, there so that sts test has a grouping
        // variable that exists in the data.
        data({{"t", Column(c.time)},
              {"d", Column(c.fail)},
              {"g", Column(std::vector<double>(c.time.size(), 1.0))}});
        settings("t", "d", c.values);
        // Taking just the first code is enough because no case lists more than one.
        const std::string event =
            c.values ? "d %in% c(" + text::printf_g(c.values->front(), 6) + ")" : "d";
        const Lines expected = c.reason.empty()
                                   ? Lines{"survdiff(Surv(t, " + event + ") ~ g, data = df)"}
                                   : Lines{REFUSED + c.reason};
        EXPECT_EQ(body_of("sts test g"), expected) << c.reason;
    }
    data({{"t", Column(std::vector<double>{1, 2})},
          {"d", Column(std::vector<double>{0, 1})},
          {"age", Column(std::vector<double>{30, 40})}});
    // These settings fit the data just loaded, so the next two refusals can come only from ag, a
    // shortened age, as a covariate and then inside by().
    settings("t", "d");
    EXPECT_EQ(body_of("stcox ag"), Lines{REFUSED + "R needs the variable ag written in full"});
    EXPECT_EQ(body_of("sts list, by(ag)"),
              Lines{REFUSED + "R needs the variable ag written in full"});
    // The frame has t but no time, so the settings now name a variable that is not there, as
    // happens when it is dropped or renamed after stset.
    settings("time", "d");
    EXPECT_EQ(body_of("sts test age"),
              Lines{REFUSED + "the time or failure variable of stset is no longer in the data"});
    // stset is judged by the variables on its own line: the settings still name the absent time,
    // yet the reason given is the 0 in the first row of t.
    data({{"t", Column(std::vector<double>{0, 1})}, {"d", Column(std::vector<double>{0, 1})}});
    EXPECT_EQ(body_of("stset t, failure(d)"),
              Lines{REFUSED + "stset leaves out times at or below 0, and R keeps them"});
    // The times are fine here, so the refusal comes from d holding text, even though its strings
    // look like 0 and 1.
    data({{"t", Column(std::vector<double>{1, 2})},
          {"d", Column(std::vector<std::string>{"0", "1"})}});
    EXPECT_EQ(body_of("stset t, failure(d)"), Lines{REFUSED + "R reads the text of d as no event"});
}

// Runs the real commands instead of the settings() helper, since the check compares the data with
// what held when stset ran, and the helper sets no more than the names and codes.
TEST_F(SurveySurvivalBuildersTest, SurvRefusesWhenTheDataChangedSinceStset) {
    session.run("sysuse quob.sample03, clear");
    session.run("stset tenure_months, failure(left)");
    const Lines test = {"survdiff(Surv(tenure_months, left) ~ dept, data = df)"};
    EXPECT_EQ(body_of("sts test dept"), test);
    const Lines changed = {REFUSED +
                           "the data changed since stset, and R would read other times or events: "
                           "run stset again"};
    // Each change touches a single row: an event flipped, a time moved by one, and a time made
    // missing. Any one of them has to be enough for the refusal.
    for (const char* change :
         {"replace left = 1 - left in 1", "replace tenure_months = tenure_months + 1 in 2",
          "replace tenure_months = . in 3"}) {
        // preserve and restore put the data back after each change. Without them the second and
        // third changes would be refused because of the first one, and would prove nothing
        // themselves.
        session.run("preserve");
        session.run(change);
        EXPECT_EQ(body_of("sts test dept"), changed) << change;
        session.run("restore");
    }
    // Running stset again takes the present data as the new reference, so the R is written again,
    // now with the codes 4 and 5.
    session.run("stset tenure_months, failure(level==4 5)");
    EXPECT_EQ(body_of("sts test dept"),
              Lines{"survdiff(Surv(tenure_months, level %in% c(4, 5)) ~ dept, data = df)"});
    // Rows at level 3 were censored under codes 4 and 5 and become failures at level 5, so the
    // events differ although the times do not.
    session.run("replace level = 5 if level == 3");
    EXPECT_EQ(body_of("sts test dept"), changed);
}

// The preamble holds the library lines and helpers that the body needs. An if condition on the
// data needs dplyr for filter() and also the two helper lines, because its variables are wrapped
// in stata_missing().
TEST_F(SurveySurvivalBuildersTest, AFilteredSourceBringsDplyrIntoTheLibraryLines) {
    settings("months", "left");
    const Command filtered_cox = *parse_command("stcox age if age > 30");
    EXPECT_EQ(*r_parts("stcox", filtered_cox, session).preamble,
              (Lines{"library(survival)", "library(dplyr)", MISSING_HELPER[0], MISSING_HELPER[1]}));
    // With no condition there is no filter, so survival alone is loaded.
    const Command plain_cox = *parse_command("stcox age");
    EXPECT_EQ(*r_parts("stcox", plain_cox, session).preamble, Lines{"library(survival)"});
    // An in range filters by row_number(), which needs dplyr but not the missing-value helper.
    const Command series = *parse_command("tsdecomp sales in 13/l, period(12)");
    EXPECT_EQ(*r_parts("tsdecomp", series, session).preamble, Lines{"library(dplyr)"});
    // A survey condition uses subset() on the design, so the helper lines are needed but dplyr is
    // not.
    const Command survey = *parse_command("svy: mean mpce if age > 30");
    EXPECT_EQ(*r_parts("svy_mean", survey, session).preamble,
              (Lines{"library(survey)", MISSING_HELPER[0], MISSING_HELPER[1]}));
}

}  // namespace
}  // namespace quobel::equivalents
