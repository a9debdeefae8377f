// The pandas that the session itself prints (the bysort pre-sort, if and in masks, the svyset
// design) runs and gives the command's result.

#include "pandas_harness.h"

namespace quobel::testing::pandas {
namespace {

const Case kCases[] = {
    {"bysort_presort", "survey.csv", {"bysort sex region: generate n = _n"}},
    {"mask_from_if_and_in", "survey.csv", {"generate big = 1 if income > 1000 in 2/7"}},
    {"time_series_operators_find_the_period_by_its_time",
     "long.csv",
     {"generate lag = L.inc", "generate change = D.inc"},
     {},
     {},
     {"set language python", "df.attrs[\"tsset\"] = \"time=year panel=id\"", "set language stata"}},
    {"svyset_design", "survey.csv", {"svyset hh [pweight=w], strata(region)"}},
};

class SessionStepsInPandas : public ::testing::TestWithParam<Case> {};

TEST_P(SessionStepsInPandas, GiveQuobelsDataset) {
    check_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionStepsInPandas, ::testing::ValuesIn(kCases), case_name);

}  // namespace
}  // namespace quobel::testing::pandas
