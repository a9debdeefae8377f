// The R of svyset and the svy: estimators (on the survey sample), of stset, sts and stcox (on
// the staff sample) and of tsdecomp (on the monthly series), run in a real R and set beside
// Quobel's own numbers; and the names the R block calls compared, for these commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "estimate_cases.h"
#include "estimation/coef_table.h"
#include "estimation/distributions.h"

namespace quobel::rtest {
namespace {

// ---- how each kind of result is read on both sides

double stored(const ResultMap& results, const std::string& name) {
    // The reading lambdas below take F, p, df_r and chi2 through this function. It throws instead
    // of falling back on a default, so a command that stored nothing fails under the name of the
    // missing result and no made-up number reaches the comparison with R.
    const auto found = results.find(name);
    // Absence and a wrong type are one failure here: a result held as something other than a
    // double is refused too, so the get below cannot meet the wrong alternative.
    if (found == results.end() || !std::holds_alternative<double>(found->second))
        throw std::runtime_error("no stored " + name);
    return std::get<double>(found->second);
}

// svymean, svytotal, svyratio: estimates and linearised errors in Quobel's row order.
const Reading ESTIMATES = {
    "function(values) { x <- values[[length(values)]]; list(estimate = coef(x), se = SE(x)) }",
    [](const Session&, const std::string& output) { return estimate_rows(output); }};

// svyby: the groups in sorted order, each variable's groups together.
const Reading GROUPED = {
    R"R(function(values) {
  x <- as.data.frame(values[[length(values)]])
  k <- attr(values[[length(values)]], "svyby")$nstats
  by <- seq_len(ncol(x) - 2 * k)
  o <- do.call(order, unname(lapply(x[by], as.vector)))
  list(estimate = as.vector(as.matrix(x[o, max(by) + seq_len(k)])),
       se = as.vector(as.matrix(x[o, max(by) + k + seq_len(k)])))
})R",
    [](const Session&, const std::string& output) { return estimate_rows(output); }};

// svy: tabulate of one variable: the shares or weighted counts, without errors.
const Reading ONE_WAY = {
    "function(values) list(estimate = coef(values[[length(values)]]))",
    [](const Session&, const std::string& output) {
        // The estimate key is made by the first row pushed. Output without a table body therefore
        // gives an empty map, not an empty list under the name.
        Numbers numbers;
        // Counts the horizontal rules passed so far: 0 means the heading, 1 the body with one row
        // per category, 2 or more whatever stands below it. Only lines met at 1 are read, which
        // keeps a row under the second rule out of the estimates.
        int rules = 0;
        for (const std::string& line : lines_of(output)) {
            // A rule is known by the + where its dashes cross the column bar, so a plain dashed
            // line does not move the count.
            if (line.find("-+-") != std::string::npos) {
                ++rules;
                continue;
            }
            // The number wanted is the first word after the bar: a row such as "Rural | .62" gives
            // .62. Reading from the bar onwards keeps a category label that has spaces or digits
            // in it from being taken for the number.
            const size_t bar = line.find('|');
            if (rules == 1 && bar != std::string::npos)
                numbers["estimate"].push_back(printed(tokens_of(line.substr(bar + 1)).at(0)));
        }
        return numbers;
    }};

// svy: tabulate of two variables: the shown cells, and the Rao-Scott F with its degrees of
// freedom and p.
const Reading TWO_WAY = {
    R"R(function(values) {
  test <- values[[length(values)]]
  list(cells = as.vector(t(unclass(values[[length(values) - 1]]))), F = test$statistic,
       ndf = test$parameter[1], ddf = test$parameter[2], p = test$p.value)
})R",
    [](const Session& session, const std::string& output) {
        // The degrees of freedom are read from the printed text, while F and p below come from the
        // stored results, so this reading needs the output and the session of the same command.
        // The numerator comes first, as in R's parameter vector.
        const std::vector<Number> degrees = test_degrees(output);
        // The keys must be the names in the R list above, since a differing set of names is itself
        // reported as a difference. R keeps a matrix column by column, so the t() there makes it
        // hand the cells over row by row, and table_cells has to yield them in that order too.
        return Numbers{{"cells", table_cells(output)},
                       {"F", {kept(stored(session.results.e, "F"))}},
                       {"ndf", {degrees.at(0)}},
                       {"ddf", {degrees.at(1)}},
                       {"p", {kept(stored(session.results.e, "p"))}}};
    }};

// Coefficients and errors of a model, the pairs in ascending order of the coefficient (the
// two sides list the terms in their own orders).
Numbers ordered_terms(std::vector<std::pair<double, double>> terms) {
    // Pairs sort by coefficient first and by error only on an exact tie, so each error moves with
    // its own coefficient: (2.5, .3) and (-1, .1) become b = -1, 2.5 and se = .1, .3. Sorting the
    // two lists apart would mix the terms up.
    std::sort(terms.begin(), terms.end());
    Numbers numbers;
    for (const auto& [b, se] : terms) {
        numbers["b"].push_back(kept(b));
        numbers["se"].push_back(kept(se));
    }
    return numbers;
}

// COLUMN is a placeholder for the column of the summary's coefficient matrix that holds the
// standard errors. r_terms has to fill it in before R sees the text. The order o is taken from
// column 1 and used for both vectors, the counterpart of ordered_terms.
const char* const R_TERMS = R"R(function(values) {
  s <- values[[length(values)]]$coefficients
  o <- order(s[, 1])
  list(b = s[o, 1], se = s[o, COLUMN])
})R";

// The argument is R source, not a plain name: 2 gives s[o, 2], and a column name must bring its
// own quotes, as COX does, or R would evaluate it as an expression.
std::string r_terms(const std::string& column) {
    std::string text = R_TERMS;
    // 6 is the length of COLUMN. Only its first occurrence is replaced, and if the template lost
    // the word, find would give npos and replace would throw.
    text.replace(text.find("COLUMN"), 6, column);
    return text;
}

// The standard error is worked back from the upper confidence limit: with b = 5, hi = 6 and a
// critical value of 2, it is (6 - 5) / 2 = 0.5. On the R side column 2 of a linear model's summary
// is the standard error.
const Reading REGRESSION = {r_terms("2"), [](const Session& session, const std::string&) {
                                // 0.975 is the upper point of a two-sided 95% interval, so the
                                // division is right only for limits made at that level and with
                                // these same residual degrees of freedom.
                                const double critical = estimation::t_quantile(
                                    0.975, stored(session.results.e, "df_r"));
                                std::vector<std::pair<double, double>> terms;
                                // The terms come from the coefficient table the session holds, so
                                // the regression has to be the last command to have set it.
                                for (const CoefTerm& term : session.coef_table->terms)
                                    terms.push_back({term.b, (term.hi - term.b) / critical});
                                return ordered_terms(terms);
                            }};

// The error column is asked for by name because the summary of a coxph fit has exp(coef) in second
// place; the 2 of REGRESSION would pick the hazard ratio.
const Reading COX = {r_terms("\"se(coef)\""), [](const Session& session, const std::string&) {
                         std::vector<std::pair<double, double>> terms;
                         // The divisor is the 0.975 point of the standard normal, not of a t
                         // distribution, so no degrees of freedom are read. b and hi must both be
                         // on the coefficient scale, since R's first column holds the coefficients
                         // and not their exponentials.
                         for (const CoefTerm& term : session.coef_table->terms)
                             terms.push_back({term.b, (term.hi - term.b) / 1.959963984540054});
                         return ordered_terms(terms);
                     }};

// Neither side is sorted here: rows are matched by position, so survivor_rows must give the times
// in the order R's object has them, and a time present on one side only would shift the rows after
// it.
const Reading SURVIVOR = {
    R"R(function(values) {
  s <- values[[length(values)]]
  list(time = s$time, surv = s$surv, se = s$std.err, lower = s$lower, upper = s$upper)
})R",
    [](const Session&, const std::string& output) { return survivor_rows(output); }};

// sts list with at(): the table R's data frame holds, row for row.
const Reading SURVIVOR_AT = {
    R"R(function(values) {
  x <- values[[length(values)]]
  list(time = x$time, total = x$total, fail = x$fail, lost = x$lost, surv = x$survivor,
       se = x$se, lower = x$lower, upper = x$upper)
})R",
    [](const Session&, const std::string& output) { return survivor_at_rows(output); }};

// The degrees of freedom are counted from the groups with expected events above zero, less one:
// four groups that all have some give 3, and a group with none does not count. The p is the upper
// tail of the chi-squared distribution at those degrees.
const Reading LOGRANK = {
    R"R(function(values) {
  x <- values[[length(values)]]
  df <- sum(x$exp > 0) - 1
  list(chi2 = x$chisq, df = df, p = pchisq(x$chisq, df, lower.tail = FALSE))
})R",
    [](const Session& session, const std::string&) {
        // The test leaves its numbers in r, where the readings of the svy: estimators above look
        // in e.
        return Numbers{{"chi2", {kept(stored(session.results.r, "chi2"))}},
                       {"df", {kept(stored(session.results.r, "df"))}},
                       {"p", {kept(stored(session.results.r, "p"))}}};
    }};

// The survival object of stset: each row's time (missing where stset leaves the row out) and,
// on the rows it keeps, the event.
const Reading SURV = {
    R"R(function(values) {
  s <- values[[length(values)]]
  kept <- !is.na(s[, "time"])
  list(time = s[, "time"], status = s[kept, "status"])
})R",
    [](const Session& session, const std::string&) {
        // Reads the columns _st, _t and _d, so it fits only a session in which stset has run on
        // this data.
        const Frame& df = *session.df;
        Numbers numbers;
        // The two lists differ in length on purpose: time has an entry for each row, status only
        // for the usable ones. Three rows with the second left out give time 12, NAN, 30 and
        // status 1, 0, which is how the R above cuts its status by kept.
        for (size_t row = 0; row < df.nrows(); ++row) {
            const bool usable = df.column("_st").number(row) == 1.0;
            // NAN is the partner of R's NA here. It keeps the row's place in the list, so the
            // comparison also shows which rows were left out and not just how many.
            numbers["time"].push_back(kept(usable ? df.column("_t").number(row) : NAN));
            if (usable) numbers["status"].push_back(kept(df.column("_d").number(row)));
        }
        return numbers;
    }};

// decompose's parts against the three columns tsdecomp made, over the rows it decomposed.
Reading decomposition(const std::string& stub) {
    // Makes a reading for one set of column names: the stub is the variable's own name, or the
    // name given in generate(), so "v" leads to v_trend, v_seasonal and v_resid. The lambda holds
    // the stub by value because the reading stays in the case table after the argument is gone.
    // The R side picks its value by class instead of by place, so the decomposition need not be
    // the last thing the block returns.
    return {R"R(function(values) {
  d <- Filter(function(value) inherits(value, "decomposed.ts"), values)[[1]]
  list(trend = as.numeric(d$trend), seasonal = as.numeric(d$seasonal),
       random = as.numeric(d$random))
})R",
            [stub](const Session& session, const std::string&) {
                const Frame& df = *session.df;
                Numbers numbers;
                const Column& seasonal = df.column(stub + "_seasonal");
                for (size_t row = 0; row < df.nrows(); ++row) {
                    // The seasonal column decides which rows were decomposed, as the other two
                    // cannot: R's decompose leaves trend and random NA at both ends of the series,
                    // six rows each for a period of 12. Those rows must stay in the lists to keep
                    // them in step with R's vectors.
                    if (seasonal.is_missing(row)) continue;
                    numbers["trend"].push_back(kept(df.column(stub + "_trend").number(row)));
                    numbers["seasonal"].push_back(kept(seasonal.number(row)));
                    // R's random part is the column Quobel ends in _resid; the key follows R.
                    numbers["random"].push_back(kept(df.column(stub + "_resid").number(row)));
                }
                return numbers;
            }};
}

// ---- the cases

const std::string DESIGN = "svyset village [pw=multiplier], strata(stratum)";

std::vector<std::string> survey_sample(std::vector<std::string> more = {}) {
    // The load has to come first, because the lines in more change variables of the loaded sample.
    // Its clear option lets it replace whatever data is in memory.
    std::vector<std::string> lines = {"sysuse quob.sample02, clear"};
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// The counterpart of survey_sample for the stset, sts and stcox cases, with the same order of load
// first and changes after.
std::vector<std::string> staff_sample(std::vector<std::string> more = {}) {
    std::vector<std::string> lines = {"sysuse quob.sample03, clear"};
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// The sts and stcox cases carry an stset line as their fourth field, apart from the commands under
// comparison. The SURV cases list stset among the commands instead, and only those let it count as
// compared.
const std::string STSET = "stset tenure_months, failure(left)";

// A case gives the lines that prepare the data, the commands whose R is run, the reading, and
// where needed a line that must come before, such as stset or tsset. The reading has to suit the
// last command: over() needs GROUPED, a one-variable tabulate ONE_WAY and a two-variable one
// TWO_WAY.
const std::vector<EstimateCase>& cases() {
    static const std::vector<EstimateCase> all = {
        // svy: mean and svy: total, whole design, by groups and in a subpopulation
        {survey_sample(), {DESIGN, "svy: mean mpce, over(sector)"}, GROUPED},
        {survey_sample(), {DESIGN, "svy: mean mpce hhsize"}, ESTIMATES},
        {survey_sample(), {DESIGN, "svy: mean mpce if age >= 40"}, ESTIMATES},
        {survey_sample(), {DESIGN, "svy: mean mpce hhsize, over(sector sex)"}, GROUPED},
        {survey_sample(), {DESIGN, "svy: total hhsize"}, ESTIMATES},
        {survey_sample(), {DESIGN, "svy: total hhsize, over(sex)"}, GROUPED},
        {survey_sample(), {DESIGN, "svy: total mpce if sex == \"Female\""}, ESTIMATES},
        {survey_sample({"replace mpce = . in 1/40"}),
         {DESIGN, "svy: mean mpce, over(sector)"},
         GROUPED},
        {survey_sample({"replace mpce = . in 1/40", "replace hhsize = . in 1/40"}),
         {DESIGN, "svy: mean mpce hhsize"},
         ESTIMATES},
        // other designs: one unit per row, and a stratum with a single unit
        {survey_sample(), {"svyset _n [pw=multiplier]", "svy: mean mpce"}, ESTIMATES},
        {survey_sample(), {"svyset village", "svy: mean mpce"}, ESTIMATES},
        {survey_sample({"generate stratum2 = stratum", "replace stratum2 = 99 if village == 1"}),
         {"svyset village [pw=multiplier], strata(stratum2) singleunit(certainty)",
          "svy: mean mpce hhsize"},
         ESTIMATES},
        {survey_sample({"generate stratum2 = stratum", "replace stratum2 = 99 if village == 1",
                        "replace stratum2 = 98 if village == 2"}),
         {"svyset village [pw=multiplier], strata(stratum2) singleunit(certainty)",
          "svy: mean mpce if age > 30"},
         ESTIMATES},
        {survey_sample({"generate stratum2 = stratum", "replace stratum2 = 99 if village == 1",
                        "replace stratum2 = 98 if village == 2"}),
         {"svyset village [pw=multiplier], strata(stratum2) singleunit(certainty)",
          "svy: total hhsize, over(sector)"},
         GROUPED},
        {survey_sample({"generate stratum2 = stratum", "replace stratum2 = 99 if village == 1"}),
         {"svyset village [pw=multiplier], strata(stratum2) singleunit(certainty)",
          "svy: regress mpce age"},
         REGRESSION},
        // svy: proportion and svy: ratio
        {survey_sample(), {DESIGN, "svy: proportion sector"}, ESTIMATES},
        {survey_sample(), {DESIGN, "svy: proportion sector sex if age < 50"}, ESTIMATES},
        {survey_sample(), {DESIGN, "svy: ratio mpce/hhsize"}, ESTIMATES},
        {survey_sample(), {DESIGN, "svy: ratio mpce / hhsize if sector == 2"}, ESTIMATES},
        // svy: regress
        {survey_sample(), {DESIGN, "svy: regress mpce age i.sector"}, REGRESSION},
        {survey_sample(), {DESIGN, "svy: regress mpce age education if sector == 1"}, REGRESSION},
        {survey_sample({"replace education = . in 1/60"}),
         {DESIGN, "svy: regress mpce age education hhsize"},
         REGRESSION},
        {survey_sample(), {DESIGN, "svy: regress mpce i.sex age"}, REGRESSION},
        // svy: tabulate
        {survey_sample({"generate big = hhsize > 5", "replace big = . in 1/30"}),
         {DESIGN, "svy: tabulate sector big"},
         TWO_WAY},
        {survey_sample({"replace sex = \"\" in 1/30"}),
         {DESIGN, "svy: tabulate sector sex, row"},
         TWO_WAY},
        {survey_sample({"replace sex = \"\" in 1/30"}), {DESIGN, "svy: proportion sex"}, ESTIMATES},
        {survey_sample({"replace sector = . in 1/30"}),
         {DESIGN, "svy: mean mpce, over(sector)"},
         GROUPED},
        {survey_sample(), {DESIGN, "svy: tabulate sector"}, ONE_WAY},
        {survey_sample(), {DESIGN, "svy: tabulate sex, count"}, ONE_WAY},
        {survey_sample(), {DESIGN, "svy: tabulate sector sex"}, TWO_WAY},
        {survey_sample(), {DESIGN, "svy: tabulate sector sex, row"}, TWO_WAY},
        {survey_sample(), {DESIGN, "svy: tabulate state sex, column"}, TWO_WAY},
        {survey_sample(), {DESIGN, "svy: tabulate sector state, count"}, TWO_WAY},
        // stset's own survival object
        {staff_sample({"replace tenure_months = . in 1/5"}),
         {"stset tenure_months, failure(left)"},
         SURV},
        {staff_sample(), {"stset tenure_months, failure(level == 4, 5)"}, SURV},
        // sts list and sts test
        {staff_sample({"keep in 1/120"}), {"sts list"}, SURVIVOR, {STSET}},
        {staff_sample(), {"sts list, at(12 24 60)"}, SURVIVOR_AT, {STSET}},
        {staff_sample(), {"sts list if gender == \"Female\", at(6, 36)"}, SURVIVOR_AT, {STSET}},
        {staff_sample(), {"sts list, by(level) at(24 48 400)"}, SURVIVOR_AT, {STSET}},
        {staff_sample(), {"sts test dept"}, LOGRANK, {STSET}},
        {staff_sample(), {"sts test level if age >= 30"}, LOGRANK, {STSET}},
        {staff_sample(), {"sts test dept"}, LOGRANK, {"stset tenure_months, failure(rating==1 2)"}},
        {staff_sample({"replace dept = \"\" in 1/30"}), {"sts test dept"}, LOGRANK, {STSET}},
        // stcox, both ways of handling ties
        {staff_sample({"replace age = . in 1/30"}), {"stcox age rating"}, COX, {STSET}},
        {staff_sample(), {"stcox age rating"}, COX, {STSET}},
        {staff_sample(), {"stcox age i.dept, efron"}, COX, {STSET}},
        {staff_sample(), {"stcox salary level if region != \"Overseas\", breslow"}, COX, {STSET}},
        // tsdecomp
        {{"sysuse quob.sample04, clear"},
         {"tsdecomp visitors, period(12)"},
         decomposition("visitors"),
         {"tsset month"}},
        {{"sysuse quob.sample04, clear"},
         {"tsdecomp visitors, period(12) multiplicative generate(v)"},
         decomposition("v"),
         {"tsset month"}},
        {{"sysuse quob.sample04, clear"},
         {"tsdecomp occupancy, period(12.7)"},
         decomposition("occupancy"),
         {"tsset month"}},
        {{"sysuse quob.sample04, clear"},
         {"tsdecomp revenue if month > 12, period(6)"},
         decomposition("revenue"),
         {"tsset month"}},
    };
    return all;
}

TEST(RComparison, PrintedNumbersAreComparedToTheDigitsShown) {
    // The third value is half a unit of the last digit shown: .0249292 has seven decimals, so
    // 5e-8; 1.23457e+09 ends in the ten-thousands, so 5e3; 5e-05 shows a single digit, so 5e-6.
    const std::vector<std::tuple<std::string, double, double>> shown = {
        {"1,234", 1234, 0.5},  {".0249292", 0.0249292, 5e-8},
        {"-3.5", -3.5, 0.05},  {"1.23457e+09", 1.23457e9, 5e3},
        {"5e-05", 5e-5, 5e-6},
    };
    for (const auto& [text, value, half_unit] : shown) {
        const Number number = printed(text);
        EXPECT_DOUBLE_EQ(number.value, value) << text;
        // The margin is a fraction of the half unit because the expected tolerances run from 5e-8
        // to 5e3, and no single absolute margin would suit both.
        EXPECT_NEAR(number.tolerance, half_unit, half_unit * 1e-6) << text;
    }
    // A lone dot is a missing value and reads as NaN; the null in the R text below is its partner.
    EXPECT_TRUE(std::isnan(printed(".").value));
    const Numbers quobel = {{"se", {printed("42.07061"), printed(".")}}};
    const auto r = [](const std::string& first) {
        return io::json::parse("{\"se\": [\"" + first + "\", null]}");
    };
    // 42.07061 may be off by 5e-6. 42.070614 lies 4e-6 away and agrees, while 42.07062 in the next
    // check lies 1e-5 away and does not.
    EXPECT_EQ(numbers_difference(quobel, r("42.070614")), "");
    EXPECT_EQ(numbers_difference(quobel, r("42.07062")),
              "se[1]: Quobel has 42.07061, R \"42.07062\"");
    EXPECT_EQ(numbers_difference(quobel, io::json::parse("{\"b\": [1, 2]}")),
              "the names of the numbers differ");
}

TEST(RComparison, SurveySurvivalAndSeriesGiveQuobelsNumbersAndTheNoteSaysWhich) {
    std::string version;
    std::set<std::string> seen;
    std::set<std::string> forms, shapes;
    // One run fills all that the rest of the test looks at: seen gets the command names met, forms
    // and shapes the pieces of R that ran, and the return value the names that passed.
    const std::set<std::string> passing =
        run_estimate_cases(cases(), seen, version, &forms, &shapes);
    // The notes quote this version to the user, so a run under another R fails here until the
    // constant is brought into line.
    EXPECT_EQ(version, equivalents::R_CHECKED_VERSION);
    // The pieces of R only these cases ran are those the notes count as run beside the
    // command cases' own.
    std::set<std::string> own;
    // Takes away what the command cases already ran, leaving the forms that are new here. A new
    // case that brings in another form fails the check below until SURVEY_CASE_R_FORMS lists it,
    // and so does a listed form that no case runs any more.
    for (const std::string& form : forms)
        if (std::find(equivalents::COMMAND_CASE_R_FORMS.begin(),
                      equivalents::COMMAND_CASE_R_FORMS.end(),
                      form) == equivalents::COMMAND_CASE_R_FORMS.end())
            own.insert(form);
    EXPECT_EQ(forms_difference(own, equivalents::SURVEY_CASE_R_FORMS), "");
    std::set<std::string> own_shapes;
    for (const std::string& shape : shapes)
        if (std::find(equivalents::COMMAND_CASE_R_SHAPES.begin(),
                      equivalents::COMMAND_CASE_R_SHAPES.end(),
                      shape) == equivalents::COMMAND_CASE_R_SHAPES.end())
            own_shapes.insert(shape);
    EXPECT_EQ(forms_difference(own_shapes, equivalents::SURVEY_CASE_R_SHAPES), "");
    // stset counts as compared only through a case of its own survival object.
    for (const std::string& name : SURVEY_SURVIVAL_NAMES)
        EXPECT_EQ(equivalents::checked_against_r().count(name), passing.count(name)) << name;
    // Guards the other direction: a case whose command is not in SURVEY_SURVIVAL_NAMES would
    // escape the loop above, so it is reported here.
    for (const std::string& name : seen) EXPECT_TRUE(SURVEY_SURVIVAL_NAMES.count(name)) << name;
}

}  // namespace
}  // namespace quobel::rtest
