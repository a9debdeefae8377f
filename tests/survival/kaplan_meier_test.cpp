// The product-limit estimator against R's survival package, the small worked cases, the
// at-times intervals and the fixed-width listing line.
#include "survival/kaplan_meier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "survival/sts.h"

namespace quobel::survival {
namespace {

const double NaN = std::nan("");

// A final comma adds no field here, unlike a blank between two commas, so a row must write out its
// last value.
std::vector<std::string> csv_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) {
        const size_t a = field.find_first_not_of(' ');
        fields.push_back(a == std::string::npos ? "" : field.substr(a));
    }
    return fields;
}

// std::stod reads "NaN" by itself but throws on "NA", R's text for a missing number.
double number(const std::string& text) {
    return text == "NA" || text == "NaN" ? NaN : std::stod(text);
}

// EXPECT_NEAR fails when either side is NaN, so an expected NaN is checked apart and ends the
// comparison.
void expect_close(double expected, double actual, const std::string& what) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
        return;
    }
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

// Reference: R 4.2.2, survival 3.5-3, survfit(Surv(time, event) ~ 1, conf.type = "log-log");
// fixtures/make_km_reference.R made both files.
TEST(KaplanMeier, AgreesWithRSurvfit) {
    const std::string folder = std::string(QUOBEL_TEST_DATA) + "/survival/fixtures/";
    std::map<int, std::pair<std::vector<double>, std::vector<int64_t>>> subjects;
    std::ifstream in(folder + "km_subjects.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const auto f = csv_fields(line);
        subjects[std::stoi(f[0])].first.push_back(std::stod(f[1]));
        subjects[std::stoi(f[0])].second.push_back(std::stoll(f[2]));
    }
    std::map<int, std::vector<std::vector<std::string>>> reference;
    std::ifstream ref(folder + "km_reference.csv");
    std::getline(ref, line);
    while (std::getline(ref, line)) {
        const auto f = csv_fields(line);
        reference[std::stoi(f[0])].push_back(f);
    }
    ASSERT_EQ(subjects.size(), 4u);
    for (const auto& [group, data] : subjects) {
        const SurvivorTable table = kaplan_meier(data.first, data.second);
        // On a group the reference lacks, [] adds an empty list, which the size check on the next
        // line then reports.
        const auto& rows = reference[group];
        ASSERT_EQ(table.size(), rows.size()) << "group " << group;
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::string at = "group " + std::to_string(group) + " row " + std::to_string(i);
            const auto& r = rows[i];
            expect_close(number(r[1]), table[i].time, at + " time");
            EXPECT_EQ(table[i].total, std::stoll(r[2])) << at;
            EXPECT_EQ(table[i].fail, std::stoll(r[3])) << at;
            EXPECT_EQ(table[i].lost, std::stoll(r[4])) << at;
            expect_close(number(r[5]), table[i].survivor, at + " survivor");
            expect_close(number(r[6]), table[i].se, at + " se");
            expect_close(number(r[7]), table[i].low, at + " low");
            expect_close(number(r[8]), table[i].high, at + " high");
        }
    }
}

TEST(KaplanMeier, TiedFailureAndCensoringAtOneTime) {
    const std::vector<double> t = {1, 2, 2, 3};
    const std::vector<int64_t> d = {1, 1, 0, 1};
    // At time 1 four are at risk and one fails: 3/4. The subject censored at 2 still counts as at
    // risk there, so three are, and 0.75 * 2/3 = 0.5. Greenwood's sum is 1/12, then 1/12 + 1/6 =
    // 1/4, giving errors 0.75 * sqrt(1/12) = 0.2165 and 0.5 * 0.5 = 0.25.
    const SurvivorTable table = kaplan_meier(t, d);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].total, 4);
    EXPECT_DOUBLE_EQ(table[0].survivor, 0.75);
    EXPECT_NEAR(table[0].se, 0.2165, 5e-5);
    EXPECT_EQ(table[1].total, 3);
    EXPECT_EQ(table[1].lost, 1);
    EXPECT_DOUBLE_EQ(table[1].survivor, 0.5);
    EXPECT_DOUBLE_EQ(table[1].se, 0.25);
    EXPECT_EQ(table[2].survivor, 0.0);
    // When everyone still at risk fails, Greenwood's term d / (n (n - d)) divides by zero and
    // log(-log 0) is undefined, so the error and both limits are NaN, not 0.
    EXPECT_TRUE(std::isnan(table[2].se) && std::isnan(table[2].low) && std::isnan(table[2].high));
}

TEST(KaplanMeier, SingleSubjectAndEmptyGroup) {
    const SurvivorTable one = kaplan_meier(std::vector<double>{4.0}, std::vector<int64_t>{1});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].total, 1);
    EXPECT_EQ(one[0].survivor, 0.0);
    EXPECT_TRUE(std::isnan(one[0].se));
    EXPECT_TRUE(kaplan_meier(std::vector<double>{}, std::vector<int64_t>{}).empty());
}

TEST(AtTimes, IntervalsSinceThePreviousChosenTime) {
    const SurvivorTable estimate =
        kaplan_meier(std::vector<double>{1, 2, 2, 3}, std::vector<int64_t>{1, 1, 0, 1});
    const SurvivorTable rows = at_times(estimate, {2, 0.5, 2.5, 9});
    ASSERT_EQ(rows.size(), 4u);
    // The times went in unsorted and come back ascending. The row for 2 covers (0.5, 2]: 4 at risk
    // at its start, 2 failures, 1 lost. (2, 2.5] holds no observed time, so its total is the 1
    // subject at risk at time 3 and the survivor stays 0.5.
    const double times[] = {0.5, 2, 2.5, 9};
    const int64_t totals[] = {4, 4, 1, 1}, fails[] = {0, 2, 0, 1}, lost[] = {0, 1, 0, 0};
    const double survivors[] = {1, 0.5, 0.5, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].time, times[i]);
        EXPECT_EQ(rows[i].total, totals[i]) << i;
        EXPECT_EQ(rows[i].fail, fails[i]) << i;
        EXPECT_EQ(rows[i].lost, lost[i]) << i;
        EXPECT_EQ(rows[i].survivor, survivors[i]) << i;
    }
    // Before the first failure the survivor is exactly 1: its error is 0, but log(-log 1) is
    // undefined, so the limit is NaN.
    EXPECT_EQ(rows[0].se, 0.0);
    EXPECT_TRUE(std::isnan(rows[0].low));
    EXPECT_TRUE(std::isnan(rows[3].se));

    // The same time twice: the second interval is empty; its total is the count at risk at
    // the first observed time after it (none here).
    const SurvivorTable twice = at_times(estimate, {2, 2});
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[1].fail, 0);
    EXPECT_EQ(twice[1].lost, 0);
    EXPECT_EQ(twice[1].total, 1);
    // After 2, time 3 still follows with one subject at risk; after 5 nothing follows, so the
    // total is 0.
    EXPECT_EQ(at_times(estimate, {5, 5})[1].total, 0);
}

TEST(FormatRow, FixedFieldsAndTheDotForUndefinedValues) {
    SurvivorRow row{2.5, 12345, 3, 0, 0.5, 0.25, NaN, NaN};
    EXPECT_EQ(format_row(row),
              "     2.5   12,345      3      0       0.5000    0.2500            .         .");
    EXPECT_EQ(format_row(row).size(), 77u);
    // Six significant digits of this time take 11 characters. That is wider than its 8 columns,
    // and the text is not cut: the rest of the line moves 3 to the right.
    row.time = 1234567;
    EXPECT_EQ(format_row(row).substr(0, 20), "1.23457e+06   12,345");
}

}  // namespace
}  // namespace quobel::survival
