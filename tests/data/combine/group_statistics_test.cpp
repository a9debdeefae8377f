// Statistics per group: missing values skipped, the empty-group results, the middle of even
// counts, and whole-number sums that leave int64.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../data_session.h"
#include "data/combine/group_statistics.h"

namespace quobel::testing {
namespace {

using data::Statistic;

std::string per_group(Statistic statistic, const std::vector<double>& values,
                      const std::vector<int64_t>& ids, size_t count) {
    return shown(Column(data::group_statistic(statistic, values, {ids, count})));
}

TEST(GroupStatistics, EachStatisticOverGroupsWithGapsAndMissingValues) {
    // Group 0: 1, 2, 4, 9 (and a missing value); group 1: 5 alone; group 2: missing only;
    // group 3 has no rows; the row with id -1 belongs to no group.
    const std::vector<double> values = {1, 5, 2, NA, 4, NA, 9, 100};
    const std::vector<int64_t> ids = {0, 1, 0, 0, 0, 2, 0, -1};
    EXPECT_EQ(per_group(Statistic::Mean, values, ids, 4), "float64 4.0 5.0 NA NA");
    EXPECT_EQ(per_group(Statistic::Sum, values, ids, 4), "float64 16.0 5.0 0.0 0.0");
    EXPECT_EQ(per_group(Statistic::Count, values, ids, 4), "float64 4.0 1.0 0.0 0.0");
    EXPECT_EQ(per_group(Statistic::Max, values, ids, 4), "float64 9.0 5.0 NA NA");
    EXPECT_EQ(per_group(Statistic::Min, values, ids, 4), "float64 1.0 5.0 NA NA");
    EXPECT_EQ(per_group(Statistic::Median, values, ids, 4), "float64 3.0 5.0 NA NA");
    // Sample standard deviation of 1, 2, 4, 9 (divisor 3), from Python's statistics.stdev.
    const std::vector<double> sd = data::group_statistic(Statistic::Std, values, {ids, 4});
    EXPECT_DOUBLE_EQ(sd[0], 3.5590260840104371);
    EXPECT_TRUE(std::isnan(sd[1]) && std::isnan(sd[2]) && std::isnan(sd[3]));
}

TEST(GroupStatistics, SumsOfDecimalsStayClose) {
    // Ten times 0.1 is 1.0 with compensated addition (a plain loop gives 0.9999999999999999).
    const std::vector<double> values(10, 0.1);
    const std::vector<int64_t> ids(10, 0);
    EXPECT_EQ(data::group_statistic(Statistic::Sum, values, {ids, 1})[0], 1.0);
}

TEST(GroupStatistics, WholeSumsAreExactOrNothing) {
    const int64_t big = std::numeric_limits<int64_t>::max() - 1;
    const std::vector<int64_t> ids = {0, 0, 1};
    EXPECT_EQ(data::group_whole_sums(std::vector<int64_t>{big, 1, 5}, {ids, 2}),
              (std::vector<int64_t>{big + 1, 5}));
    EXPECT_FALSE(data::group_whole_sums(std::vector<int64_t>{big, 2, 5}, {ids, 2}).has_value());
    EXPECT_EQ(data::group_whole_extremes(std::vector<int64_t>{-3, -7, 5}, {ids, 2}, false),
              (std::vector<int64_t>{-7, 5}));
}

TEST(GroupStatistics, EgenSumsThatLeaveInt64BecomeDoubles) {
    Session session;
    session.df = Frame();
    session.df->set("v", ints({std::numeric_limits<int64_t>::max(), 1}));
    ASSERT_EQ(run_line(session, "egen s = sum(v)").error, "");
    const Column& sums = session.df->column("s");
    ASSERT_EQ(sums.kind(), Kind::Float64);
    EXPECT_EQ(sums.values<double>(), (std::vector<double>(2, 9223372036854775808.0)));
}

}  // namespace
}  // namespace quobel::testing
