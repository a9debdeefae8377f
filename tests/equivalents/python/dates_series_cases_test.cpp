// The pandas of expressions that read dates and date-times gives the command's numbers (days
// and milliseconds since 1960), a number stored into a date is a date again, and tsset's sort
// and the time-series operators find each period by its time, within panels and over gaps:
// on daily readings (a week-end left out) and on R's ChickWeight panel (chicks weighed every
// other day, some not to the end).

#include "pandas_harness.h"

namespace quobel::testing::pandas {
namespace {

const std::string kDaily = std::string(QUOBEL_TEST_DATA) + "/fixtures/daily.dta";
const std::string kChicks = std::string(QUOBEL_TEST_DATA) + "/fixtures/chickweight.dta";

const Case kCases[] = {
    {.name = "date_arithmetic_and_comparisons",
     .data = kDaily,
     .lines = {"generate d2 = date + 1", "generate hours = (read_at - date * 86400000) / 3600000",
               "drop if date < 20396", "count if read_at > 1762247700000"}},
    {.name = "numbers_stored_into_dates",
     .data = kDaily,
     .lines = {"replace date = date + 1 if ozone > 20", "replace read_at = read_at + 60000 in 2/3"}},
    {.name = "missing_dates",
     .data = kDaily,
     .lines = {"replace date = . in 2", "generate text = string(date)",
               "generate gone = missing(date)", "keep if date > 20395 | missing(date)"}},
    {.name = "date_statistics_and_rows",
     .data = kDaily,
     .lines = {"egen centre = mean(date)", "generate since = read_at - read_at[_n-1]"}},
    {.name = "tsset_sorts_and_operators_count_days",
     .data = kDaily,
     .lines = {"gsort -ozone", "tsset date", "generate change = L.ozone + D.temp - F2.ozone",
               "generate twice = D2.ozone", "generate before = S3.temp"}},
    {.name = "panel_with_gaps",
     .data = kChicks,
     .lines = {"gsort -weight", "tsset chick time", "generate previous = L2.weight",
               "generate growth = D2.weight", "generate ahead = F4.weight"}},
};

class DatesAndSeriesInPandas : public ::testing::TestWithParam<Case> {};

TEST_P(DatesAndSeriesInPandas, GiveQuobelsDataset) {
    check_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, DatesAndSeriesInPandas, ::testing::ValuesIn(kCases), case_name);

}  // namespace
}  // namespace quobel::testing::pandas
