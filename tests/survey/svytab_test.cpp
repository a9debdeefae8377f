// The pieces of survey table output: the two number formats, the interval rules, the header
// and the one- and two-way layouts, on hand-made estimates.
#include <gtest/gtest.h>

#include <cmath>

#include "survey/svytab.h"

namespace quobel::survey {
namespace {

// The expected texts fix the rounding and the special cases of both number formats, which the
// layouts below rely on.
TEST(SurveyTableFormats, SharesAndCounts) {
    // Shares between 0 and 1 lose their leading zero, while negative ones keep it. A value within
    // rounding error of 1, such as 1 + 1e-13, prints as a bare "1", but 0.99999 only rounds to one
    // and prints "1.0000". NaN becomes a dot.
    const std::vector<std::pair<double, std::string>> shares = {
        {0.661, ".6610"},   {0.00001, ".0000"}, {0.99999, "1.0000"}, {1.5, "1.5000"},
        {-0.05, "-0.0500"}, {1 + 1e-13, "1"},   {1.0, "1"},          {NAN, "."}};
    for (const auto& [value, text] : shares) EXPECT_EQ(share_text(value), text) << value;
    // Halves go to the even neighbour: 2.5 gives "2" and 3.5 gives "4".
    const std::vector<std::pair<double, std::string>> counts = {
        {12345.6, "12,346"}, {-1500, "-1,500"},       {0.2, "0"}, {2.5, "2"}, {3.5, "4"},
        {NAN, "."},          {1234567.8, "1,234,568"}};
    for (const auto& [value, text] : counts) EXPECT_EQ(count_text(value), text) << value;
}

TEST(SurveyTableFormats, Intervals) {
    // The logit is infinite at 0 and 1, so a share there has no interval, and NaN stays NaN.
    for (double edge : {0.0, 1.0, double(NAN)}) {
        const auto [low, high] = logit_interval(edge, 0.1, 18);
        EXPECT_TRUE(std::isnan(low) && std::isnan(high)) << edge;
    }
    const auto [low, high] = logit_interval(0.5, 0.1, 18);
    // The logit scale is symmetric about one half, so the two bounds mirror each other around it.
    EXPECT_NEAR(low, 1 - high, 1e-15);
    // With no standard error the logit interval is missing, while the plain interval below shrinks
    // to the point (5, 5). With no degrees of freedom both kinds are missing.
    EXPECT_TRUE(std::isnan(logit_interval(0.5, 0.0, 18).first));
    EXPECT_TRUE(std::isnan(logit_interval(0.5, 0.1, 0).first));
    EXPECT_TRUE(std::isnan(plain_interval(5, 1, 0).second));
    EXPECT_EQ(plain_interval(5, 0, 3), std::make_pair(5.0, 5.0));
    // The one-way example's numbers: Rural .661 with se .0123 on 18 degrees of freedom.
    const auto [rural_low, rural_high] = logit_interval(0.661, 0.0123, 18);
    EXPECT_EQ(share_text(rural_low), ".6347");
    EXPECT_EQ(share_text(rural_high), ".6863");
}

// Holds just what the header and the totals of a one-way table need, with degrees in step with the
// design: 20 units less 2 strata is 18. Tests of two-way tables add the margins themselves.
Tabulation one_way_fit() {
    Tabulation fit;
    fit.strata = 2;
    fit.psus = 20;
    fit.observations = 1000;
    fit.population = 12345.6;
    fit.degrees = 18;
    return fit;
}

TEST(SurveyTableLayout, HeaderAndOneWayTable) {
    const Tabulation fit = one_way_fit();
    // The flag chooses between the one-way and two-way titles.
    const std::vector<std::string> header = survey_table_header(fit, true);
    const std::vector<std::string> expected = {
        "Survey: One-way tabulation", "",
        "Number of strata   =          2   Number of obs      =        1,000",
        "Number of PSUs     =         20   Population size    =       12,346",
        "                                  Design df          =           18"};
    EXPECT_EQ(header, expected);
    EXPECT_EQ(survey_table_header(fit, false)[0], "Survey: Two-way tabulation");

    Eigen::MatrixXd value(2, 1), error(2, 1);
    value << 0.661, 0.339;
    error << 0.0123, 0.0123;
    // The flags turn on the standard errors and the intervals, in that order; the third goes with
    // count tables. The number format is passed as a function, so one layout serves both shares
    // and counts.
    EXPECT_EQ(one_way_table("sector", {"Rural", "Urban"}, value, error, fit, share_text,
                            {true, true, false}),
              "      sector | proportions   Std. err.  [95% conf.   interval]\n"
              "-------------+------------------------------------------------\n"
              "       Rural |       .6610       .0123       .6347       .6863\n"
              "       Urban |       .3390       .0123       .3137       .3653\n"
              "-------------+------------------------------------------------\n"
              "       Total |           1                                    ");
    // Counts: the total is the population, errors in the count format, a long name widens
    // the stub.
    Eigen::MatrixXd counts(1, 1), count_error(1, 1);
    counts << 12345.6;
    count_error << 1.5;
    // The name has 14 characters and the stub becomes 16 wide, two more than the name, where a
    // short name gets 12. With the interval flag off, those columns vanish from the heading and
    // the rules as well.
    EXPECT_EQ(one_way_table("a_long_name_xy", {"1.0"}, counts, count_error, fit, count_text,
                            {true, false, true}),
              "  a_long_name_xy |       count   Std. err.\n"
              "-----------------+------------------------\n"
              "             1.0 |      12,346           2\n"
              "-----------------+------------------------\n"
              "           Total |      12,346            ");
}

TEST(SurveyTableLayout, TwoWayRowSharesWithBothTables) {
    Tabulation fit = one_way_fit();
    // The margins agree with the cells: 0.6 * 0.52 + 0.4 * 0.49 = 0.508 for the first column. Row
    // shares add to 1 across, so the Total column shows 1 while the Total row shows the column
    // margin.
    fit.row_margin = Eigen::Vector2d(0.6, 0.4);
    fit.column_margin = Eigen::Vector2d(0.508, 0.492);
    Eigen::MatrixXd value(2, 2), error(2, 2);
    value << 0.52, 0.48, 0.49, 0.51;
    error << 0.0123, 0.0123, 0.0101, 0.0101;
    const auto lines = two_way_table("sector", "sex", {"rural", "urban"}, {"female", "male"}, value,
                                     error, fit, "row", share_text, {true, true, false});
    // The expected interval texts come from interval_pairs itself, so this test covers where they
    // are placed and how they are printed, not their values. The false asks for the logit scale.
    const auto [low, high] = interval_pairs(value, error, fit, false);
    const auto pair = [&](int i, int j) {
        return "[" + share_text(low(i, j)) + "," + share_text(high(i, j)) + "]";
    };
    // The text must not be longer than the width, because the unsigned subtraction would wrap
    // round.
    const auto right = [](const std::string& text, size_t width) {
        return std::string(width - text.size(), ' ') + text;
    };
    // The error table leaves its Total cells blank, has no Total row and keeps the leading zero,
    // unlike the one-way table. The interval table has no Total column, and its columns are 18
    // wide, 8 more than the 10 used above.
    const std::vector<std::string> expected = {
        "              sex",
        "      sector |    female      male |     Total",
        "-------------+---------------------+----------",
        "       rural |     .5200     .4800 |         1",
        "       urban |     .4900     .5100 |         1",
        "-------------+---------------------+----------",
        "       Total |     .5080     .4920 |         1",
        "",
        "Linearized standard errors",
        "      sector |    female      male |     Total",
        "-------------+---------------------+----------",
        "       rural |    0.0123    0.0123 |          ",
        "       urban |    0.0101    0.0101 |          ",
        "-------------+---------------------+----------",
        "",
        "95% confidence intervals (logit scale)",
        "              sex",
        "      sector |            female              male",
        "-------------+------------------------------------",
        "       rural |" + right(pair(0, 0), 18) + right(pair(0, 1), 18),
        "       urban |" + right(pair(1, 0), 18) + right(pair(1, 1), 18)};
    EXPECT_EQ(lines, expected);
}

TEST(SurveyTableLayout, TwoWayTotalsByKindAndWidths) {
    Tabulation fit = one_way_fit();
    fit.population = 1234.0;
    fit.row_margin = Eigen::Vector2d(0.25, 0.75);
    fit.column_margin = Eigen::Vector2d(0.4, 0.6);
    Eigen::MatrixXd value(2, 2), error = Eigen::MatrixXd::Zero(2, 2);
    // The cells add to the population of 1234, but the margins set above deliberately do not match
    // them, which shows where each total comes from.
    value << 100, 200, 300, 634;
    const std::vector<std::string> rows = {"a", "b"}, columns = {"x", "eleven_char"};
    // Count totals are sums of cells: the first column gives 100 + 300 = 400, where its margin of
    // 0.4 would give 494.
    const auto counts = two_way_table("r", "c", rows, columns, value, error, fit, "count",
                                      count_text, {false, false, true});
    // Two heading lines, a rule, two rows, a rule and the totals. The lines are indexed below, so
    // a wrong count has to stop the test here.
    ASSERT_EQ(counts.size(), 7u);
    // The longest column name has 11 characters, so each column, the Total included, is 13 wide.
    EXPECT_EQ(counts[1], "           r |            x  eleven_char |        Total");
    EXPECT_EQ(counts[3], "           a |          100          200 |          300");
    EXPECT_EQ(counts[6], "       Total |          400          834 |        1,234");
    // Returns the row total of level a, which is the last word of its line, and all the text after
    // the bar in the Total row. Dividing by 1234 turns the counts into shares of the whole.
    const auto column_totals = [&](const std::string& kind) {
        const auto lines =
            two_way_table("r", "c", rows, columns, value / 1234, error, fit, kind, share_text, {});
        return std::make_pair(lines[3].substr(lines[3].rfind(' ') + 1),
                              lines[6].substr(lines[6].find('|') + 1));
    };
    // Column shares add to 1 downwards, so the Total row shows ones and the row totals come from
    // the row margin.
    EXPECT_EQ(column_totals("column"),
              std::make_pair(std::string(".2500"),
                             std::string("            1            1 |            1")));
    // Cell shares add to 1 only over the whole table, so both margins appear.
    EXPECT_EQ(column_totals("cell"),
              std::make_pair(std::string(".2500"),
                             std::string("        .4000        .6000 |            1")));
    EXPECT_EQ(column_totals("row").first, "1");
    // A long row variable name widens the stub; the interval columns are width + 8.
    const auto wide = two_way_table("a_fifteen_chars", "c", rows, columns, value, error, fit,
                                    "count", count_text, {false, true, true});
    // The 15-character name makes a stub of 17, then comes a space, so the bar has index 18.
    EXPECT_EQ(wide[1].find('|'), 18u);
    // Columns are 13 wide here, so an interval gets 21 characters, of which "[100,100]" takes 9.
    // The errors are zero, so each plain interval shrinks to its count. The last line but one is
    // level a.
    EXPECT_EQ(wide[wide.size() - 2], "                a |" + std::string(21 - 9, ' ') +
                                         "[100,100]" + std::string(21 - 9, ' ') + "[200,200]");
}

}  // namespace
}  // namespace quobel::survey
