// The classical decomposition against statsmodels' seasonal_decompose (two-sided), additive and
// multiplicative, even and odd periods, down to exactly two cycles.
#include "timeseries/decomposition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace quobel::timeseries {
namespace {

// The vectors run in parallel: index i in all four is the same row of the reference file, in file
// order.
struct Series {
    int64_t period = 0;
    std::vector<double> value, trend, seasonal, resid;
};

// A NaN has to be matched by a NaN, since a comparison with one fails even when both sides are
// missing. Otherwise the tolerance is 1e-12 absolute up to a size of 1 and relative above it: an
// expected 200 allows 2e-10.
void expect_close(double expected, double actual, const std::string& what) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
        return;
    }
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

// Reference: statsmodels 0.13.5 (Debian), fixtures/make_decompose_reference.py.
TEST(SeasonalDecompose, AgreesWithStatsmodels) {
    std::ifstream in(std::string(QUOBEL_TEST_DATA) +
                     "/timeseries/fixtures/decompose_reference.csv");
    std::map<std::string, Series> cases;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string name, model, period, value, trend, seasonal, resid;
        std::getline(fields, name, ',');
        std::getline(fields, model, ',');
        std::getline(fields, period, ',');
        std::getline(fields, value, ',');
        std::getline(fields, trend, ',');
        std::getline(fields, seasonal, ',');
        std::getline(fields, resid, ',');
        // The first row of a name and model creates the entry and later rows add to it, so the
        // rows of one case must stand in time order. The model ends the key, which is how the loop
        // below chooses it.
        Series& series = cases[name + " " + model];
        series.period = std::stoll(period);
        series.value.push_back(std::stod(value));
        series.trend.push_back(std::stod(trend));
        series.seasonal.push_back(std::stod(seasonal));
        series.resid.push_back(std::stod(resid));
    }
    // A file that cannot be opened yields no cases and fails here instead of passing with nothing
    // compared.
    ASSERT_EQ(cases.size(), 10u);
    for (const auto& [name, series] : cases) {
        const auto model = name.ends_with("multiplicative") ? DecompositionModel::Multiplicative
                                                            : DecompositionModel::Additive;
        const Decomposition parts = seasonal_decompose(series.value, series.period, model);
        // Checked before the loop because the loop indexes the results by the input's length.
        ASSERT_EQ(parts.trend.size(), series.value.size()) << name;
        for (size_t i = 0; i < series.value.size(); ++i) {
            const std::string at = name + " row " + std::to_string(i);
            expect_close(series.trend[i], parts.trend[i], at + " trend");
            expect_close(series.seasonal[i], parts.seasonal[i], at + " seasonal");
            expect_close(series.resid[i], parts.resid[i], at + " resid");
        }
    }
}

// A centred average over an even period of 12 reaches 6 rows each way, so rows 0 to 5 and 18 to 23
// have no trend; a period of 5 reaches 2 rows and loses 0, 1, 22 and 23. The residual needs the
// trend and is missing on the same rows, while the seasonal part is present on all 24.
TEST(SeasonalDecompose, TrendMissingOnHalfAPeriodAtEachEnd) {
    std::vector<double> values(24);
    for (size_t i = 0; i < values.size(); ++i) values[i] = 1.0 + static_cast<double>(i % 5);
    for (const auto& [period, half] : std::vector<std::pair<int64_t, size_t>>{{12, 6}, {5, 2}}) {
        const Decomposition parts =
            seasonal_decompose(values, period, DecompositionModel::Additive);
        for (size_t i = 0; i < values.size(); ++i) {
            const bool edge = i < half || i >= values.size() - half;
            EXPECT_EQ(std::isnan(parts.trend[i]), edge) << period << " " << i;
            EXPECT_EQ(std::isnan(parts.resid[i]), edge) << period << " " << i;
            EXPECT_FALSE(std::isnan(parts.seasonal[i]));
        }
    }
}

}  // namespace
}  // namespace quobel::timeseries
