// regress against statsmodels (tests/estimation/fixtures/regress_reference.tsv) for each
// weighting, and its refusals with e() and the coefficient table kept.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "core/errors.h"
#include "estimation/coef_table.h"
#include "estimation/distributions.h"
#include "session/session.h"
#include "session_lines.h"

namespace quobel::estimation {
namespace {

using testing::failure_of;

const std::string kSource = std::string(QUOBEL_SOURCE_DIR);

struct Row {
    double b, se, r2, f;
};

void expect_relative(double ours, double theirs, const std::string& what) {
    EXPECT_LE(std::abs(ours - theirs), 1e-10 * std::abs(theirs)) << what << ": " << ours;
}

TEST(Regress, AgreesWithStatsmodels) {
    std::map<std::string, std::map<std::string, Row>> reference;
    std::ifstream in(kSource + "/tests/estimation/fixtures/regress_reference.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("case\t", 0) == 0) continue;
        std::istringstream fields(line);
        std::string kase, term, b, se, r2, f, p;
        for (std::string* field : {&kase, &term, &b, &se, &r2, &f, &p})
            std::getline(fields, *field, '\t');
        const std::string name = term == "Intercept"        ? "_cons"
                                 : term == "C(region)[T.2]" ? "region=2"
                                 : term == "C(region)[T.3]" ? "region=3"
                                                            : term;
        reference[kase][name] = {std::stod(b), std::stod(se), std::stod(r2), std::stod(f)};
    }
    ASSERT_EQ(reference.size(), 4u);
    Session session;
    session.run("use \"" + kSource + "/tests/fixtures/survey_sample.csv\"");
    const std::map<std::string, std::string> lines = {{"unweighted", "regress y x i.region"},
                                                      {"aweight", "regress y x i.region [aw=w]"},
                                                      {"pweight", "regress y x i.region [pw=w]"},
                                                      {"robust", "regress y x i.region, robust"}};
    for (const auto& [kase, command] : lines) {
        session.run(command);
        const bool normal = kase == "pweight" || kase == "robust";
        const double df_r = std::get<double>(session.results.e.at("df_r"));
        const double critical = normal ? normal_quantile(0.975) : t_quantile(0.975, df_r);
        ASSERT_EQ(session.coef_table->terms.size(), 4u) << kase;
        EXPECT_EQ(session.coef_table->terms.back().name, "_cons");
        for (const CoefTerm& term : session.coef_table->terms) {
            const Row& expected = reference.at(kase).at(term.name);
            expect_relative(term.b, expected.b, kase + " b " + term.name);
            expect_relative((term.hi - term.lo) / (2 * critical), expected.se,
                            kase + " se " + term.name);
        }
        const Row& any = reference.at(kase).at("x");
        expect_relative(std::get<double>(session.results.e.at("r2")), any.r2, kase + " r2");
        expect_relative(std::get<double>(session.results.e.at("F")), any.f, kase + " F");
    }
}

TEST(Regress, MessageTableKeepsTheEarlierResults) {
    Session session;
    EXPECT_EQ(failure_of(session, "regress y x"), "no variables defined");
    session.run("set language python");
    session.run(
        "df = pd.DataFrame({'y': [1.0, 3.0, 2.0, 5.0, 4.0], 'x': [1.0, 2.0, 3.0, 4.0, 5.0], "
        "'n': [1, 2, 1, 2, 1], 't': ['a', 'b', 'a', 'b', 'a'], 'w': [0.0, -1.0, 1.0, 2.0, 1.0]})");
    session.run("set language stata");
    session.run("regress y x");
    const ResultMap before = session.results.e;
    const auto table = session.coef_table;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"regress y", "regress needs a dependent variable and at least one regressor"},
        {"regress nosuch", "regress needs a dependent variable and at least one regressor"},
        {"regress y nosuch other", "variable nosuch not found"},
        {"regress t x", "t is not numeric"},
        // Why nothing is left: no selected row, missing values (a missing weight too), or no
        // positive weight among the complete rows.
        {"regress y x if x > 100", "no observations"},
        {"regress y x [aw=cond(x > 2, w, .)] if x <= 2",
         "no observations left after dropping missing values"},
        {"regress y x [aw=w] if w < 0", "negative weights are not allowed"},
        {"regress y x [pw=w] if w <= 0", "negative weights are not allowed"},
        {"regress y x [aw=w] if w == 0", "no observations"},
        {"regress y x [fw=n]", "fweight is not supported in regress yet"},
        {"regress y x [iw=n]", "iweight is not supported in regress yet"},
        {"regress y x, vce(robust)", "option vce not allowed; regress takes robust"},
    };
    for (const auto& [line, message] : cases) {
        EXPECT_EQ(failure_of(session, line), message) << line;
        EXPECT_EQ(session.results.e, before) << line;
        EXPECT_EQ(session.coef_table, table) << line;
    }
    // The notes of each weighting, after the mask's own lines: the weighted fit over the rows
    // of positive weight, robust errors as HC1 (the harness in tests/equivalents runs them).
    const std::string weighted =
        "model = smf.wls(\"y ~ x\", data=rows[keep], weights=weight[keep])";
    const std::vector<std::pair<std::string, std::vector<std::string>>> notes = {
        {"regress y x [pw=w]",
         {"import statsmodels.formula.api as smf", "rows, weight = df, df[\"w\"]",
          "keep = weight > 0", weighted + ".fit(cov_type=\"HC1\")"}},
        {"regress y x, robust",
         {"import statsmodels.formula.api as smf",
          "model = smf.ols(\"y ~ x\", data=df).fit(cov_type=\"HC1\")"}},
        {"regress y x [aw=w], robust",
         {"import statsmodels.formula.api as smf", "rows, weight = df, df[\"w\"]",
          "keep = weight > 0", weighted + ".fit(cov_type=\"HC1\")"}},
        {"regress y x [aw=2*w] in 2/5",
         {"mask = (np.arange(1, len(df) + 1) >= 2) & (np.arange(1, len(df) + 1) <= 5)",
          "import statsmodels.formula.api as smf",
          "rows, weight = df[mask], pd.Series((2 * df[\"w\"]), index=df.index, dtype=float)[mask]",
          "keep = weight > 0", weighted + ".fit()"}},
    };
    for (const auto& [line, expected] : notes) {
        session.run(line);
        EXPECT_EQ(session.translation, expected) << line;
    }
    // Rows of weight zero or less leave the fit and N.
    session.run("regress y x [aw=w]");
    EXPECT_EQ(std::get<double>(session.results.e.at("N")), 3.0);
    EXPECT_EQ(std::get<double>(session.results.e.at("df_r")), 1.0);
}

// A fit with as many coefficients as observations: the coefficients and R-squared are R's
// (R 4.2, lm on the same rows of mtcars), while everything that needs a residual degree of
// freedom is missing in e() and in the coefficient table, whatever the weighting and errors.
TEST(Regress, NoResidualDegreesOfFreedomLeaveTheErrorsMissing) {
    struct Case {
        std::string line;
        std::map<std::string, double> b;
    };
    const std::map<std::string, double> two_rows = {{"wt", -1.564245810055860},
                                                    {"_cons", 26.42905027932959}};
    const std::map<std::string, double> three_rows = {
        {"wt", -1.407329842931952}, {"qsec", 0.640837696335073}, {"_cons", 14.139015706806413}};
    const std::vector<Case> cases = {
        {"regress mpg wt in 3/4", two_rows},
        {"regress mpg wt in 3/4 [aw=hp]", two_rows},
        {"regress mpg wt in 3/4, robust", two_rows},
        {"regress mpg wt qsec in 1/3 [pw=hp]", three_rows},
        // The rank, not the number of terms, decides: wt2 = 2 wt is dropped and takes no df.
        {"regress mpg wt wt2 qsec in 1/3", three_rows},
        {"regress mpg i.gear if _n == 1 | _n == 4 | _n == 27",
         {{"gear=4", -0.4}, {"gear=5", 4.6}, {"_cons", 21.4}}},
    };
    Session session;
    session.run("import delimited \"" + kSource + "/tests/fixtures/mtcars.csv\"");
    session.run("generate wt2 = 2 * wt");
    for (const Case& c : cases) {
        const std::string text = session.run(c.line);
        EXPECT_NE(text.find("note: no residual degrees of freedom; standard errors cannot be "
                            "estimated\n"),
                  std::string::npos)
            << c.line;
        const ResultMap& e = session.results.e;
        EXPECT_EQ(std::get<double>(e.at("df_r")), 0.0) << c.line;
        EXPECT_NEAR(std::get<double>(e.at("r2")), 1.0, 1e-12) << c.line;
        for (const char* name : {"r2_a", "rmse", "F"})
            EXPECT_TRUE(std::isnan(std::get<double>(e.at(name)))) << c.line << " " << name;
        ASSERT_EQ(session.coef_table->terms.size(), c.b.size()) << c.line;
        for (const CoefTerm& term : session.coef_table->terms) {
            expect_relative(term.b, c.b.at(term.name), c.line + " b " + term.name);
            EXPECT_TRUE(std::isnan(term.lo) && std::isnan(term.hi)) << c.line << " " << term.name;
        }
    }
}

}  // namespace
}  // namespace quobel::estimation

namespace quobel::estimation {
namespace {

TEST(SvyRegress, MessageTableKeepsTheEarlierResults) {
    Session session;
    session.run("set language python");
    session.run(
        "df = pd.DataFrame({'y': [1.0, 3.0, 2.0, 5.0, 4.0, 6.0], 'x': [1.0, 2.0, 3.0, 4.0, 5.0, "
        "7.0], 'x2': [2.0, 4.0, 6.0, 8.0, 10.0, 14.0], 't': ['a', 'b', 'a', 'b', 'a', 'b'], "
        "'s': [1, 1, 2, 2, 3, 3], 'one': [1, 2, 3, 4, 5, 6]})");
    session.run("set language stata");
    EXPECT_EQ(failure_of(session, "svy: regress y x"),
              "data not set up for survey estimation; use svyset");
    session.run("svyset _n");
    session.run("svy: regress y x");
    const std::string notes = session.translation.back();
    EXPECT_EQ(notes,
              "# design: ['          VCE: linearized', '  Single unit: missing', '     Strata 1: "
              "<one>', ' Sampling unit 1: <observations>', '        FPC 1: <zero>']");
    const ResultMap before = session.results.e;
    const auto table = session.coef_table;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"svy: regress y x [pw=one]",
         "under svy: the weights come from svyset, so leave [pw=...] off the command"},
        {"svy: regress", "svy: regress needs a dependent variable"},
        {"svy: regress y nosuch", "variable nosuch not found"},
        {"svy: regress t x", "t is not numeric"},
        {"svy: regress y x if x > 100", "no observations"},
        {"svy: regress y x if x < 3", "too few observations for this many coefficients"},
        {"svy: regress y x x2", "the regressors are collinear"},
        {"svy: regress y x, robust", "option robust not allowed; svy_regress takes no options"},
    };
    for (const auto& [line, message] : cases) {
        EXPECT_EQ(failure_of(session, line), message) << line;
        EXPECT_EQ(session.results.e, before) << line;
        EXPECT_EQ(session.coef_table, table) << line;
    }
    session.run("svyset s, strata(s)");
    EXPECT_EQ(failure_of(session, "svy: regress y x"),
              "stratum with only one sampling unit detected (3 such strata). Re-run svyset with "
              "singleunit(certainty) to count them as adding no variance, singleunit(scaled) to "
              "give them the average variance of the other strata, or singleunit(centered) to "
              "measure them about the mean of all units (about zero for totals and counts).");
}

}  // namespace
}  // namespace quobel::estimation
