// The log-rank test against R's survdiff, its degenerate cases, and sts test's layout, order of
// refusals and stored results.
#include "survival/logrank.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "../data/data_session.h"

namespace quobel::testing {
namespace {

using survival::logrank;
using survival::LogrankResult;

// Fields keep their leading blanks; the ones used below go through stoi, stod or stoll, which skip
// them.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) out.push_back(field);
    return out;
}

// Reference: R 4.2.2, survival 3.5-3, survdiff (fixtures/make_logrank_reference.R).
TEST(Logrank, AgreesWithRSurvdiff) {
    const std::string folder = std::string(QUOBEL_TEST_DATA) + "/survival/fixtures/";
    // Parallel vectors with one entry per subject; push to all three together or the subjects fall
    // out of step.
    struct Data {
        std::vector<double> time;
        std::vector<int64_t> event, group;
    };
    std::map<int, Data> cases;
    std::ifstream subjects(folder + "logrank_subjects.csv");
    std::string line;
    std::getline(subjects, line);
    while (std::getline(subjects, line)) {
        const auto f = fields(line);
        Data& data = cases[std::stoi(f[0])];
        data.time.push_back(std::stod(f[1]));
        data.event.push_back(std::stoll(f[2]));
        // The file numbers groups from 1 and logrank from 0, so that group g's figures stand at
        // result.observed[g].
        data.group.push_back(std::stoll(f[3]) - 1);
    }
    std::map<int, std::vector<std::vector<std::string>>> reference;
    std::ifstream expected(folder + "logrank_reference.csv");
    std::getline(expected, line);
    while (std::getline(expected, line)) {
        const auto f = fields(line);
        reference[std::stoi(f[0])].push_back(f);
    }
    ASSERT_EQ(cases.size(), 3u);
    for (const auto& [groups, data] : cases) {
        // The map key is also the group count handed to logrank, so the file can hold one case for
        // a given number of groups; rows of a second would be merged into the first.
        const LogrankResult result = logrank(data.time, data.event, data.group, groups);
        const auto& rows = reference[groups];
        ASSERT_EQ(rows.size(), static_cast<size_t>(groups));
        for (size_t g = 0; g < rows.size(); ++g) {
            // Observed counts are sums of whole numbers and must match exactly. Expected counts
            // are sums of fractions and get a relative tolerance, which needs a reference value
            // above 0.
            EXPECT_EQ(result.observed[g], std::stod(rows[g][2])) << groups << " " << g;
            EXPECT_NEAR(result.expected[g], std::stod(rows[g][3]), 1e-10 * std::stod(rows[g][3]));
        }
        // chi2 and df describe the whole test, so the first group's row supplies them.
        EXPECT_NEAR(result.chi2, std::stod(rows[0][4]), 1e-10 * std::stod(rows[0][4])) << groups;
        EXPECT_EQ(result.df, std::stoll(rows[0][5]));
    }
}

TEST(Logrank, DegenerateCases) {
    const char* const nothing =
        "sts test: the groups share no failure time at risk, so there is nothing to compare";
    struct Case {
        std::vector<double> time;
        std::vector<int64_t> event, group;
        size_t groups;
        const char* message;
    };
    // In the second case nobody fails. In the last, two groups are announced but only group 0 has
    // a subject: the number of groups comes from the argument, not from the labels present.
    const Case cases[] = {
        {{1, 2}, {1, 1}, {0, 0}, 1, "sts test needs at least two groups"},
        {{1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 1, 1}, 2, nothing},
        // Group 1 leaves before the only failure: expected 0, left out; one group remains.
        {{1, 2, 5, 6}, {0, 0, 1, 0}, {1, 1, 0, 0}, 2, nothing},
        // Every failure time has a single subject at risk: no variance.
        {{1}, {1}, {0}, 2, nothing},
    };
    for (const Case& c : cases) {
        try {
            logrank(c.time, c.event, c.group, c.groups);
            // Reached only when logrank returns normally; it records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "no refusal";
        } catch (const std::exception& failure) {
            EXPECT_EQ(std::string(failure.what()), c.message);
        }
    }
    // A third group never at risk at a failure time is left out of the statistic and of df.
    const LogrankResult three =
        logrank(std::vector<double>{1, 2, 3, 4, 0.5}, std::vector<int64_t>{1, 1, 1, 1, 0},
                std::vector<int64_t>{0, 0, 1, 1, 2}, 3);
    EXPECT_EQ(three.df, 1);
    EXPECT_EQ(three.expected[2], 0.0);
    // Group 0 has 2 of the 4 at risk at time 1 and 1 of 3 at time 2: expected 1/2 + 1/3 = 5/6,
    // variance 1/4 + 2/9 = 17/36. With 2 observed, (2 - 5/6)^2 / (17/36) = 49/17 = 2.88. Group 2's
    // subject was censored at 0.5, before any failure.
    EXPECT_NEAR(three.chi2, 2.882352941176471, 1e-12);
}

TEST(StsTest, LayoutStoredResultsAndRefusals) {
    Session session;
    session.df = Frame();
    session.df->set("t", doubles({1, 2, 3, 4, 5}));
    session.df->set("d", ints({1, 1, 1, 1, 1}));
    // The fifth subject has no group and drops out although its time and failure are usable, so
    // the table totals 4 events, not 5. The other four repeat the data of the previous test: 5/6
    // prints as 0.83 and chi2 is again 2.88.
    session.df->set("g", texts({"A", "A", "B", "B", std::nullopt}));
    session.df->set("fifteen_letters", ints({1, 1, 2, 2, 2}));
    session.df->set("single", ints({1, 1, 1, 1, 1}));
    ASSERT_EQ(run_line(session, "stset t, failure(d)").error, "");
    const Outcome outcome = run_line(session, "sts test g");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text,
              "Log-rank test for equality of survivor functions\n\n"
              "           g |   Events observed   Events expected\n"
              "-------------+------------------------------------\n"
              "           A |                 2              0.83\n"
              "           B |                 2              3.17\n"
              "-------------+------------------------------------\n"
              "       Total |                 4              4.00\n\n"
              "           chi2(1) = 2.88\n"
              "           Pr>chi2  = 0.0896");
    EXPECT_NEAR(session.evaluate_scalar("r(p)").number(), 0.0896, 5e-5);
    EXPECT_EQ(session.evaluate_scalar("r(df)").number(), 1.0);
    EXPECT_EQ(outcome.notes.back(),
              "# log-rank test: sum over failure times of (observed - expected) per group");

    struct Case {
        const char* line;
        const char* message;
    };
    // dept in the first two messages is fixed example text, not a variable of this frame. With
    // peto and wilcoxon both given, the refusal names wilcoxon although peto comes first.
    const Case cases[] = {
        {"sts test", "sts test takes one grouping variable: sts test dept"},
        {"sts test g single", "sts test takes one grouping variable: sts test dept"},
        {"sts test nosuch", "variable nosuch not found"},
        {"sts test g, peto wilcoxon",
         "sts test, wilcoxon is not supported: only the log-rank test"},
        {"sts test g, strata(g)", "sts test, strata is not supported: only the log-rank test"},
        {"sts test single", "sts test needs at least two groups"},
    };
    for (const Case& c : cases) {
        const Outcome refused = run_line(session, c.line);
        EXPECT_EQ(refused.error, c.message) << c.line;
        // The accepted test above stored r(p); a refused line must not overwrite it.
        EXPECT_NEAR(session.evaluate_scalar("r(p)").number(), 0.0896, 5e-5) << c.line;
    }
    // A 15-character name widens the stub to 17.
    const std::string wide = run_line(session, "sts test fifteen_letters").text;
    EXPECT_NE(wide.find("\n  fifteen_letters |"), std::string::npos) << wide;
}

}  // namespace
}  // namespace quobel::testing
