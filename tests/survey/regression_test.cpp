// The survey regression against R's svyglm (tests/survey/fixtures/regression_reference.tsv),
// the adjusted Wald test worked by hand from its covariance, and the edge cases of the fit.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "core/errors.h"
#include "data/numeric_values.h"
#include "estimation/distributions.h"
#include "estimation/formula/design_matrix.h"
#include "io/csv/csv_read.h"
#include "survey/regression.h"

namespace quobel::survey {
namespace {

const std::string kFixtures = std::string(QUOBEL_SOURCE_DIR) + "/tests/survey/fixtures/";

// One fitted model from the reference, in R's order of coefficients: v holds one inner vector for
// each row of the covariance.
struct Model {
    std::vector<double> b;
    std::vector<std::vector<double>> v;
};

// Reads three kinds of tab-separated lines: df with a number, b with a model name and its
// coefficients, and any other kind as a covariance row of the named model. degrees is written only
// when a df line is met.
std::map<std::string, Model> read_models(int64_t& degrees) {
    std::ifstream in(kFixtures + "regression_reference.tsv");
    std::map<std::string, Model> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind, name, value;
        std::getline(fields, kind, '\t');
        if (kind == "df") {
            std::getline(fields, value, '\t');
            degrees = std::stoll(value);
            continue;
        }
        std::getline(fields, name, '\t');
        std::vector<double> values;
        while (std::getline(fields, value, '\t')) values.push_back(std::stod(value));
        // Covariance rows are appended as they come, so their order in the file must be the order
        // of the coefficients in the b line.
        if (kind == "b")
            out[name].b = values;
        else
            out[name].v.push_back(values);
    }
    return out;
}

TEST(SurveyRegression, AgreesWithRSvyglm) {
    // The start value stays if the file has no df line, and the comparison with the fitted degrees
    // then fails.
    int64_t degrees = -1;
    const std::map<std::string, Model> models = read_models(degrees);
    const Frame df = io::csv::read_csv(kFixtures + "survey_sample.csv");
    const SurveyDesign design{"psu", "w", "str", "certainty"};
    const std::vector<double> x = data::coerced_numbers(df.column("x"));
    const std::vector<double> y = data::coerced_numbers(df.column("y"));
    const std::vector<double> female = data::coerced_numbers(df.column("female"));
    struct Case {
        std::string name;
        std::vector<std::string> terms;
        bool female_only;
        std::vector<size_t> r_order;  // R's position of each of our coefficients
    };
    // In the first case our coefficient 3 is R's 1, so fit.b(3) is compared with r.b[1], and
    // fit.V(3, 1) with r.v[1][2]. The constant is at position 0 in both orders.
    for (const Case& c : {Case{"all", {"x", "i.region"}, false, {0, 2, 3, 1}},
                          Case{"female", {"x"}, true, {0, 1}}}) {
        // The rows of the regression, as positions in the whole data. The data itself is not cut
        // down, since the design must still see the units that have no row here.
        std::vector<size_t> rows;
        for (size_t i = 0; i < df.nrows(); ++i)
            if (!std::isnan(x[i]) && (!c.female_only || female[i] == 1)) rows.push_back(i);
        const estimation::DesignMatrix matrix = estimation::build_design(df, c.terms, rows);
        Eigen::VectorXd outcome(Eigen::Index(rows.size()));
        // Entry i of the outcome has to belong to row i of the design matrix, so both follow the
        // order of rows.
        for (size_t i = 0; i < rows.size(); ++i) outcome(Eigen::Index(i)) = y[rows[i]];
        const SurveyRegressionFit fit =
            estimate_regression(df, design, rows, outcome, matrix.matrix, matrix.names);
        const Model& r = models.at(c.name);
        EXPECT_EQ(fit.df, degrees);
        for (size_t i = 0; i < c.r_order.size(); ++i) {
            const double b = r.b[c.r_order[i]];
            EXPECT_NEAR(fit.b(Eigen::Index(i)), b, 1e-10 * std::abs(b)) << c.name << i;
            for (size_t j = 0; j < c.r_order.size(); ++j) {
                const double v = r.v[c.r_order[i]][c.r_order[j]];
                EXPECT_NEAR(fit.V(Eigen::Index(i), Eigen::Index(j)), v, 1e-10 * std::abs(v))
                    << c.name << i << j;
            }
        }
        // The adjusted Wald F by hand from R's covariance of the slopes.
        const size_t k = c.r_order.size() - 1;
        Eigen::VectorXd bs(static_cast<Eigen::Index>(k));
        Eigen::MatrixXd vs(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(k));
        for (size_t i = 0; i < k; ++i) {
            // The slopes stay in R's order. The quadratic form below does not change when the
            // coefficients and both sides of their covariance are permuted together, so r_order is
            // not needed. The + 1 skips the constant.
            bs(Eigen::Index(i)) = r.b[i + 1];
            for (size_t j = 0; j < k; ++j) vs(Eigen::Index(i), Eigen::Index(j)) = r.v[i + 1][j + 1];
        }
        // The Wald statistic b' V^-1 b, by solving for V^-1 b rather than forming the inverse.
        const double q = bs.dot(vs.ldlt().solve(bs));
        // The adjustment for estimating V from few units. With 6 degrees and k = 3 slopes, for
        // example, m = 6 - 3 + 1 = 4 and F is 4 / (6 * 3) of the Wald statistic, with 3 and 4
        // degrees of freedom.
        const double m = double(degrees - int64_t(k) + 1);
        const double f = m / (double(degrees) * double(k)) * q;
        // The statistic is optional, and an assertion that stops the test is needed before it is
        // dereferenced.
        ASSERT_TRUE(fit.F.f.has_value());
        EXPECT_NEAR(*fit.F.f, f, 1e-9 * f) << c.name;
        EXPECT_EQ(fit.F.denominator, int64_t(m));
        EXPECT_NEAR(*fit.F.p, estimation::f_sf(f, double(k), m), 1e-10);
        // Both cases expect the same counts: strata and units belong to the whole design, not to
        // the rows of the women's regression.
        EXPECT_EQ(fit.strata, 4);
        EXPECT_EQ(fit.psus, 10);
    }
}

// Six rows with y not exactly linear in x, so that a fit leaves residuals. The tests add weights,
// strata and further regressors to it.
Frame small() {
    Frame df;
    df.set("y", Column(std::vector<double>{1, 3, 2, 5, 4, 6}));
    df.set("x", Column(std::vector<double>{1, 2, 3, 4, 5, 7}));
    return df;
}

// Fits y on terms over the given rows, handing over the full df beside them so that the design is
// still taken from all its rows. Errors of the estimation pass through to the caller.
SurveyRegressionFit fit_of(const Frame& df, const SurveyDesign& design,
                           const std::vector<std::string>& terms, std::vector<size_t> rows) {
    const estimation::DesignMatrix matrix = estimation::build_design(df, terms, rows);
    const std::vector<double> y = data::coerced_numbers(df.column("y"));
    Eigen::VectorXd outcome(Eigen::Index(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) outcome(Eigen::Index(i)) = y[rows[i]];
    return estimate_regression(df, design, rows, outcome, matrix.matrix, matrix.names);
}

TEST(SurveyRegression, RefusalsAndTestsThatCannotBeDone) {
    Frame df = small();
    // k rows for k coefficients are too few; k + 1 are enough.
    try {
        fit_of(df, SurveyDesign{}, {"x"}, {0, 1});
        // Reached when the call above does not throw. An exception of another type is not caught
        // here and fails the test as well.
        FAIL();
    } catch (const SurveyError& e) {
        EXPECT_STREQ(e.what(), "too few observations for this many coefficients");
    }
    EXPECT_EQ(fit_of(df, SurveyDesign{}, {"x"}, {0, 1, 2}).obs, 3);
    // Rows outside the regression still count toward the design's degrees of freedom.
    EXPECT_EQ(fit_of(df, SurveyDesign{}, {"x"}, {0, 1, 2}).df, 5);
    // x2 is exactly twice x. There are six rows for three coefficients, so it is the rank and not
    // the number of rows that the fit refuses.
    df.set("x2", Column(std::vector<double>{2, 4, 6, 8, 10, 14}));
    try {
        fit_of(df, SurveyDesign{}, {"x", "x2"}, {0, 1, 2, 3, 4, 5});
        FAIL();
    } catch (const SurveyError& e) {
        EXPECT_STREQ(e.what(), "the regressors are collinear");
    }
    // The constant alone: no test, with its counts.
    const SurveyRegressionFit constant = fit_of(df, SurveyDesign{}, {}, {0, 1, 2, 3, 4, 5});
    EXPECT_FALSE(constant.F.f.has_value());
    EXPECT_EQ(constant.F.k, 0);
    // Six rows that are their own units in one stratum give 5 degrees, and the denominator is
    // degrees - k + 1 = 5 - 0 + 1 = 6 although there is nothing to test.
    EXPECT_EQ(constant.F.denominator, 6);
    // Every stratum with one unit under certainty: zero covariance, no degrees, no test.
    df.set("s", Column(std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
    const SurveyRegressionFit alone = fit_of(
        df, SurveyDesign{std::nullopt, std::nullopt, "s", "certainty"}, {"x"}, {0, 1, 2, 3, 4, 5});
    // Six units less six strata leave 0 degrees. With one slope the denominator is then 0 - 1 + 1
    // = 0.
    EXPECT_EQ(alone.df, 0);
    EXPECT_EQ(alone.se(0), 0.0);
    EXPECT_FALSE(alone.F.f.has_value());
    EXPECT_EQ(alone.F.denominator, 0);
    // The same strata without a rule for single units: no variance can be computed within them,
    // and the fit throws instead of returning one.
    EXPECT_THROW(fit_of(df, SurveyDesign{std::nullopt, std::nullopt, "s", std::nullopt}, {"x"},
                        {0, 1, 2, 3, 4, 5}),
                 SurveyError);
    // Scaling the weights leaves b and V alone and scales the population.
    df.set("w", Column(std::vector<double>{1, 2, 1, 3, 1, 2}));
    // Ten times w. The factor cancels in the weighted least squares solution and in its
    // covariance, but not in the sum of the weights, which goes from 10 to 100.
    df.set("w10", Column(std::vector<double>{10, 20, 10, 30, 10, 20}));
    const auto one = fit_of(df, SurveyDesign{std::nullopt, "w", std::nullopt, std::nullopt}, {"x"},
                            {0, 1, 2, 3, 4, 5});
    const auto ten = fit_of(df, SurveyDesign{std::nullopt, "w10", std::nullopt, std::nullopt},
                            {"x"}, {0, 1, 2, 3, 4, 5});
    EXPECT_NEAR(one.b(1), ten.b(1), 1e-13);
    EXPECT_NEAR(one.V(1, 1), ten.V(1, 1), 1e-13);
    EXPECT_NEAR(ten.population, 10 * one.population, 1e-12);
}

}  // namespace
}  // namespace quobel::survey
