// The Rao-Scott test: its identities, and agreement with R's svychisq on the sample
// (tests/survey/fixtures/rao_scott_reference.tsv).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "data/numeric_values.h"
#include "io/csv/csv_read.h"
#include "survey/linearised.h"
#include "survey/rao_scott.h"

namespace quobel::survey {
namespace {

const std::string kFixtures = std::string(QUOBEL_SOURCE_DIR) + "/tests/survey/fixtures/";

// Covariance of cell shares under simple random sampling: p(1 - p)/n on the diagonal and -p_j p_k
// / n elsewhere. A share of 0.1 with n = 200 has variance 0.1 * 0.9 / 200 = 0.00045. The shares
// must sum to 1, which makes each row of the result sum to 0.
Eigen::MatrixXd simple_random_sampling(const Eigen::VectorXd& p, double n) {
    return (Eigen::MatrixXd(p.asDiagonal()) - p * p.transpose()) / n;
}

TEST(RaoScott, SimpleRandomSamplingGivesTheIdentity) {
    Eigen::VectorXd p(6);
    p << 0.1, 0.2, 0.15, 0.05, 0.3, 0.2;  // 2 rows x 3 columns, rows fastest
    const auto test = rao_scott_test(p, simple_random_sampling(p, 200), 2, 3, 200, 30);
    ASSERT_TRUE(test.has_value());
    // With this covariance the design changes nothing, so the design effects are all 1 and their
    // sum is (2 - 1) * (3 - 1) = 2. Hence F is Pearson's statistic over 2, the numerator degrees
    // are 2 and the denominator is 2 * 30 = 60.
    EXPECT_NEAR(test->F, test->pearson / 2, 1e-10 * test->pearson);
    EXPECT_NEAR(test->numerator, 2.0, 1e-10);
    EXPECT_NEAR(test->denominator, 60.0, 1e-9);
    EXPECT_EQ(test->pearson_df, 2);
    // Pearson's statistic by hand.
    double chi2 = 0;
    // The margins of p, with cell (r, c) at index c * 2 + r. Row 0 sums to 0.55 and column 0 to
    // 0.3, so the first cell's expected share is 0.165 against an observed 0.1.
    const double rows[2] = {0.1 + 0.15 + 0.3, 0.2 + 0.05 + 0.2};
    const double cols[3] = {0.3, 0.2, 0.5};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 2; ++r) {
            const double e = rows[r] * cols[c];
            chi2 += std::pow(p(c * 2 + r) - e, 2) / e;
        }
    // The sum above is in shares; multiplying by the 200 observations turns it into the statistic
    // for counts.
    EXPECT_NEAR(test->pearson, 200 * chi2, 1e-10);
    // Doubling V halves F and keeps the degrees of freedom.
    const auto doubled = rao_scott_test(p, 2 * simple_random_sampling(p, 200), 2, 3, 200, 30);
    // The factor 2 enters the sum of the design effects once, so F halves. The numerator degrees
    // are that sum squared over the sum of squares, where the factor cancels.
    EXPECT_NEAR(doubled->F, test->F / 2, 1e-10 * test->F);
    EXPECT_NEAR(doubled->numerator, test->numerator, 1e-10);
}

TEST(RaoScott, IndependentQuartersAndTablesWithoutATest) {
    const Eigen::VectorXd p = Eigen::VectorXd::Constant(4, 0.25);
    const auto test = rao_scott_test(p, simple_random_sampling(p, 50), 2, 2, 50, 10);
    ASSERT_TRUE(test.has_value());
    // Every expected share is 0.5 * 0.5 = 0.25, exact in binary, so the statistic is compared with
    // exactly 0 and the p-value with exactly 1.
    EXPECT_EQ(test->F, 0.0);
    EXPECT_EQ(test->p, 1.0);
    EXPECT_NEAR(test->numerator, 1.0, 1e-12);
    // A zero covariance (every stratum one unit under certainty) gives no test.
    EXPECT_FALSE(rao_scott_test(p, Eigen::MatrixXd::Zero(4, 4), 2, 2, 50, 10).has_value());
    // No design degrees of freedom: a denominator of 0 and no p-value.
    Eigen::VectorXd q(4);
    // Both columns sum to 0.5 and the rows to 0.4 and 0.6, so the first cell is 0.1 against an
    // expected 0.2. F is not 0 here, and the missing p-value comes from the degrees alone.
    q << 0.1, 0.4, 0.3, 0.2;
    const auto none = rao_scott_test(q, simple_random_sampling(q, 50), 2, 2, 50, 0);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->denominator, 0.0);
    EXPECT_TRUE(std::isnan(none->p));
}

TEST(RaoScott, AgreesWithRSvychisq) {
    // One entry per key, with its numbers in file order. A key that occurs on several lines
    // collects the values of all of them.
    std::map<std::string, std::vector<double>> reference;
    std::ifstream in(kFixtures + "rao_scott_reference.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string key, value;
        std::getline(fields, key, '\t');
        while (std::getline(fields, value, '\t')) reference[key].push_back(std::stod(value));
    }
    const Frame df = io::csv::read_csv(kFixtures + "survey_sample.csv");
    const SurveyDesign design{"psu", "w", "str", "certainty"};
    const DesignFrame frame = prepare_design(df, design);
    const std::vector<double> sex = data::coerced_numbers(df.column("sex"));
    const std::vector<double> region = data::coerced_numbers(df.column("region"));
    // Cell proportions (sex fastest) and their linearised covariance.
    const auto n = Eigen::Index(frame.size());
    Eigen::MatrixXd indicator = Eigen::MatrixXd::Zero(n, 6);
    for (Eigen::Index i = 0; i < n; ++i) {
        // frame.rows leads from a design row back to its row in the data. The columns read above
        // are indexed by data row, the indicator and the weights by design row.
        const auto row = size_t(frame.rows[size_t(i)]);
        // Both codes start at 1: sex 2 in region 3 gives (3 - 1) * 2 + 1 = 5, the last cell. The
        // index is not checked, so the design rows of the sample must have both codes present and
        // in range.
        indicator(i, Eigen::Index((region[row] - 1) * 2 + (sex[row] - 1))) = 1.0;
    }
    const Eigen::Map<const Eigen::VectorXd> w(frame.w.data(), n);
    const double total = w.sum();
    const Eigen::VectorXd p = indicator.transpose() * w / total;
    // A share is the ratio of two weighted sums, so a row's linearised value is w * (indicator -
    // share) / total. Each column sums to 0 over the design, up to rounding.
    Eigen::MatrixXd scores(n, 6);
    for (Eigen::Index i = 0; i < n; ++i)
        scores.row(i) = w(i) * (indicator.row(i) - p.transpose()) / total;
    const LinearisedVariance v = variance_matrix_from_linearised(frame, scores, "certainty");
    for (Eigen::Index k = 0; k < 6; ++k) EXPECT_NEAR(p(k), reference.at("cells")[size_t(k)], 1e-12);
    const auto test = rao_scott_test(p, v.matrix, 2, 3, n, v.degrees);
    ASSERT_TRUE(test.has_value());
    EXPECT_EQ(double(n), reference.at("n")[0]);
    EXPECT_EQ(double(v.degrees), reference.at("df")[0]);
    // The tolerance is relative to R's value, because the p-value and the denominator can differ
    // by orders of magnitude.
    const auto close = [&](double ours, const char* key) {
        const double theirs = reference.at(key)[0];
        EXPECT_NEAR(ours, theirs, 1e-10 * std::abs(theirs)) << key;
    };
    close(test->F, "F");
    close(test->numerator, "ndf");
    close(test->denominator, "ddf");
    close(test->p, "p");
}

}  // namespace
}  // namespace quobel::survey
