// stcox against R's coxph (both ways of handling ties, a categorical term, missing covariates)
// and against statsmodels' PHReg for interaction terms; its refusals in order, each leaving the
// coefficient table and e() alone; a separating covariate refused.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "../data/data_session.h"
#include "estimation/coef_table.h"

namespace quobel::testing {
namespace {

// (hi - b) / kNormal975 turns the upper limit of a 95% interval back into a standard error: b =
// 0.5 and hi = 0.696 give 0.1. It has full double precision because those errors are then held to
// 1e-8.
constexpr double kNormal975 = 1.959963984540054;

// Splits a CSV line at its commas and strips leading blanks; blanks at the end of a field stay.
// Empty fields are kept, so positions hold when a value is missing: "1, ,3" gives "1", "" and "3".
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) {
        // A blank field gives npos, and substr(npos) would throw std::out_of_range, hence the
        // separate branch.
        const size_t a = field.find_first_not_of(' ');
        out.push_back(a == std::string::npos ? "" : field.substr(a));
    }
    // getline yields nothing after a final comma, so "5,1,0.2,3," would come out as four fields
    // and subjects() would read f[4] past the end.
    if (!line.empty() && line.back() == ',') out.push_back("");
    return out;
}

std::string folder() {
    return std::string(QUOBEL_TEST_DATA) + "/survival/fixtures/";
}

// Builds a new frame on each call, so a test may add or rename columns without touching another
// test's data. Columns are taken by position after the header line; a blank cell becomes NA, since
// std::stod throws on an empty text.
Frame subjects() {
    std::ifstream in(folder() + "cox_subjects.csv");
    std::string line;
    std::getline(in, line);
    std::vector<double> t, d, x1, x2, g;
    auto number = [](const std::string& s) { return s.empty() ? NA : std::stod(s); };
    while (std::getline(in, line)) {
        const auto f = fields(line);
        t.push_back(number(f[0]));
        d.push_back(number(f[1]));
        x1.push_back(number(f[2]));
        x2.push_back(number(f[3]));
        g.push_back(number(f[4]));
    }
    Frame df;
    df.set("t", doubles(t));
    df.set("d", doubles(d));
    df.set("x1", doubles(x1));
    df.set("x2", doubles(x2));
    df.set("g", doubles(g));
    return df;
}

// The allowed gap is relative above 1 in size and absolute below it: at tolerance 1e-10, an
// expected -250 may differ by 2.5e-8, an expected 0.02 by 1e-10.
void expect_relative(double actual, double expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual, expected, tolerance * std::max(1.0, std::fabs(expected))) << what;
}

// Reference: R 4.2.2, survival 3.5-3, coxph(..., ties = ties, eps = 1e-12)
// (fixtures/make_cox_reference.R).
TEST(Stcox, AgreesWithRCoxph) {
    std::ifstream in(folder() + "cox_reference.csv");
    std::string line;
    std::getline(in, line);
    std::map<std::string, std::vector<std::vector<std::string>>> models;
    std::vector<std::string> order;
    while (std::getline(in, line)) {
        const auto f = fields(line);
        // The covariates and the ties option together name one fit, which has one row per term.
        // The vector keeps the file's sequence of fits, which the map, sorted by key, loses.
        const std::string key = f[0] + ", " + f[1];
        if (!models.count(key)) order.push_back(key);
        models[key].push_back(f);
    }
    // Without this count, a reference file that failed to open would leave order empty and the
    // loop below would pass having compared nothing.
    ASSERT_EQ(order.size(), 4u);
    for (const std::string& key : order) {
        const auto& rows = models[key];
        Session session;
        session.df = subjects();
        ASSERT_EQ(run_line(session, "stset t, failure(d)").error, "");
        const Outcome outcome = run_line(session, "stcox " + rows[0][0] + ", " + rows[0][1]);
        ASSERT_EQ(outcome.error, "") << key;
        ASSERT_TRUE(session.coef_table);
        ASSERT_EQ(session.coef_table->terms.size(), rows.size()) << key;
        for (size_t i = 0; i < rows.size(); ++i) {
            // Terms are matched by position, so stcox must list its coefficients in the order of
            // the reference rows; the reference's term name goes only into the failure message.
            const CoefTerm& term = session.coef_table->terms[i];
            expect_relative(term.b, std::stod(rows[i][3]), 1e-8, key + " b " + rows[i][2]);
            expect_relative((term.hi - term.b) / kNormal975, std::stod(rows[i][4]), 1e-8,
                            key + " se " + rows[i][2]);
        }
        // The log likelihoods belong to the fit, not to a term, so the fit's first row supplies
        // them.
        expect_relative(session.evaluate_scalar("e(ll)").number(), std::stod(rows[0][5]), 1e-10,
                        key);
        expect_relative(session.evaluate_scalar("e(ll_0)").number(), std::stod(rows[0][6]), 1e-10,
                        key);
        EXPECT_EQ(session.coef_table->command, "stcox (log hazard ratios)");
    }
}

// Reference: statsmodels 0.13.5 PHReg (Breslow) on patsy's design of each term alone
// (fixtures/make_cox_interactions.py); PHReg stops on its own rule, so 1e-6.
TEST(Stcox, InteractionsAgreeWithStatsmodels) {
    std::ifstream in(folder() + "cox_interactions_reference.csv");
    std::string line;
    std::getline(in, line);
    std::map<std::string, std::vector<std::vector<std::string>>> models;
    while (std::getline(in, line)) {
        const auto f = fields(line);
        models[f[0]].push_back(f);
    }
    // Without a main effect of x1, i.g#c.x1 needs a slope for all four levels of g. With ## the
    // term x1 carries the slope at g=1, so the base level drops out: 3 levels, x1 and 3 slope
    // differences make 7 names.
    const std::map<std::string, std::vector<std::string>> names = {
        {"i.g#c.x1", {"g=1#x1", "g=2#x1", "g=3#x1", "g=4#x1"}},
        {"i.g##c.x1", {"g=2", "g=3", "g=4", "x1", "g=2#x1", "g=3#x1", "g=4#x1"}},
        {"x2 c.x1#c.x1", {"x2", "x1#x1"}},
    };
    ASSERT_EQ(models.size(), 3u);
    for (const auto& [model, rows] : models) {
        Session session;
        session.df = subjects();
        ASSERT_EQ(run_line(session, "stset t, failure(d)").error, "");
        // The same rows as the reference, which dropped every row with a missing value.
        ASSERT_EQ(run_line(session, "stcox " + model + " if !missing(x1) & !missing(x2)").error, "")
            << model;
        const auto& terms = session.coef_table->terms;
        ASSERT_EQ(terms.size(), rows.size()) << model;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(terms[i].name, names.at(model)[i]) << model;
            expect_relative(terms[i].b, std::stod(rows[i][2]), 1e-6, model + " " + rows[i][1]);
            expect_relative((terms[i].hi - terms[i].b) / kNormal975, std::stod(rows[i][3]), 1e-6,
                            model + " se " + rows[i][1]);
        }
    }
}

TEST(Stcox, RefusalsInOrderLeaveTheModelAlone) {
    struct Case {
        const char* line;
        const char* message;
    };
    // The messages also fix which refusal wins: tvc(x1) strata(g) reports strata although tvc
    // comes first. missing(x1) keeps rows that lack the covariate, while x1 < -1000000000 matches
    // no row, hence two different texts. i.one has a single level, so nothing is left once its
    // base is dropped.
    const Case cases[] = {
        {"stcox", "stcox needs at least one covariate"},
        {"stcox x1, robust", "stcox, robust is not supported yet"},
        {"stcox x1, tvc(x1) strata(g)", "stcox, strata is not supported yet"},
        {"stcox x1, cluster(g)",
         "option cluster not allowed; stcox takes breslow, efron, exactm, robust, strata, tvc"},
        {"stcox x1 [pweight=x2]", "weights are not supported in stcox yet"},
        {"stcox x1, efron breslow", "choose efron or breslow, not both"},
        {"stcox x", "variable x not found"},
        {"stcox x1*", "variable x1* not found"},
        {"stcox x1 if missing(x1)", "no observations left after dropping missing values"},
        {"stcox x1 if x1 < -1000000000", "no observations"},
        {"stcox i.one", "stcox needs at least one covariate"},
        {"stcox x1 twice", "the covariates are collinear"},
        {"stcox separates", "separates predicts failure perfectly; the coefficient is infinite"},
        {"stcox x1 separates", "separates predicts failure perfectly; the coefficient is infinite"},
        {"stcox separates, efron",
         "separates predicts failure perfectly; the coefficient is infinite"},
    };
    Session session;
    Frame df = subjects();
    // twice becomes exactly 2 * x1, and separates a copy of d. With that copy, whoever fails has
    // the largest value among those at risk, so the partial likelihood keeps rising with the
    // coefficient and has no finite maximum.
    std::vector<double> one(df.nrows(), 1.0), twice = df.column("x1").to_doubles(),
                                              separates(df.nrows());
    const std::vector<double> d = df.column("d").to_doubles();
    for (double& v : twice) v *= 2.0;
    for (size_t i = 0; i < separates.size(); ++i) separates[i] = d[i];
    df.set("one", doubles(one));
    df.set("twice", doubles(twice));
    df.set("separates", doubles(separates));
    session.df = df;
    EXPECT_EQ(run_line(session, "stcox x1").error, "data not st; use stset first");
    ASSERT_EQ(run_line(session, "stset t, failure(d)").error, "");
    ASSERT_EQ(run_line(session, "stcox x1").error, "");
    // This fit is the baseline for the whole loop. ll is compared exactly, without a tolerance,
    // because a refused command must leave the stored number itself, not a refitted one.
    const double ll = session.evaluate_scalar("e(ll)").number();
    const auto table = session.coef_table;
    for (const Case& c : cases) {
        EXPECT_EQ(run_line(session, c.line).error, c.message) << c.line;
        EXPECT_EQ(session.coef_table, table) << c.line;
        EXPECT_EQ(session.evaluate_scalar("e(ll)").number(), ll) << c.line;
    }
}

TEST(Stcox, TableStoredResultsAndNotes) {
    Session session;
    session.df = subjects();
    ASSERT_EQ(run_line(session, "stset t, failure(d)").error, "");
    const Outcome outcome = run_line(session, "stcox i.g, efron");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text.substr(0, outcome.text.find('\n')),
              "Cox regression with Efron method for ties");
    EXPECT_NE(outcome.text.find("LR chi2(3)"), std::string::npos);
    EXPECT_EQ(session.evaluate_scalar("e(df_m)").number(), 3.0);
    const double chi2 = session.evaluate_scalar("e(chi2)").number();
    // The likelihood-ratio statistic is twice the gain over the model without covariates: -240
    // against -245 would give 10.
    EXPECT_DOUBLE_EQ(chi2, 2.0 * (session.evaluate_scalar("e(ll)").number() -
                                  session.evaluate_scalar("e(ll_0)").number()));
    ASSERT_EQ(outcome.notes.size(), 10u);
    // patsy adds an intercept, but a constant cancels out of the partial likelihood and cannot be
    // estimated, so the note drops that column.
    EXPECT_EQ(outcome.notes[3],
              "X = patsy.dmatrices('_t ~ C(g)', usable, return_type=\"dataframe\")[1]"
              ".drop(columns=[\"Intercept\"], errors=\"ignore\")");
    // From a BFGS start, which Newton steps from zero can miss; a fit still not finite stops.
    EXPECT_EQ(outcome.notes[5], "phreg = PHReg(t, X, status=d, ties=\"efron\")");
    EXPECT_EQ(outcome.notes[7], "model = phreg.fit(start_params=start)");
    EXPECT_EQ(outcome.notes[9],
              "    raise RuntimeError(\"stcox: the estimates are not finite; the fit did not "
              "converge\")");
    // Every printed row is 79 characters; the names stay whole in the coefficient table.
    ASSERT_EQ(run_line(session, "rename x2 a_rather_long_name").error, "");
    const std::string text = run_line(session, "stcox a_rather_long_name").text;
    // The row label is cut to 12 characters: 11 of the name's 18, then a tilde.
    EXPECT_NE(text.find("\na_rather_lo~ |"), std::string::npos) << text;
    EXPECT_EQ(session.coef_table->terms[0].name, "a_rather_long_name");
}

}  // namespace
}  // namespace quobel::testing
