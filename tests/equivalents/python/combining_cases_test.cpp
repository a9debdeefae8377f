// The pandas that the combining commands print (collapse, merge, append, reshape, contract,
// joinby, cross) gives their result.

#include "pandas_harness.h"

namespace quobel::testing::pandas {
namespace {

// The fields are given by position: name, data file, lines, beginnings of the lines marked
// approximate, columns left uncompared, and settings made beforehand. In collapse_under_mincell
// the groupby line must be marked, age and n are not compared, and set mincell 3 runs before the
// checked line; the column names, the row count and sex must still agree. A case may also make its
// own input, as joinby_keeps_the_master_order does when it saves depts.dta and then joins to it.
const Case kCases[] = {
    {"collapse_by",
     "survey.csv",
     {"collapse (mean) age income (count) n=id (sd) s=income (max) top=score, by(hh)"}},
    {"collapse_without_by",
     "survey.csv",
     {"collapse (sum) income (median) age (min) lo=score (sd) is=age (max) age"}},
    {"collapse_weighted",
     "survey.csv",
     {"collapse (mean) income age (sum) score [aweight=w], by(sex)"}},
    {"collapse_selected_weighted",
     "survey.csv",
     {"collapse (mean) income (sum) total=income [pweight=w] if age > 20, by(hh)"}},
    {"collapse_under_mincell",
     "survey.csv",
     {"collapse (mean) age (count) n=age, by(sex)"},
     {"df = df.groupby("},
     {"age", "n"},
     {"set mincell 3"}},
    {"collapse_first_last_and_missing_groups",
     "survey.csv",
     {"collapse (first) f=income (last) l=income (count) n=sex (rawsum) r=w, by(region)"}},
    {"merge_many_to_one", "survey.csv", {"merge m:1 hh using households.dta"}},
    {"merge_keep_match_nogenerate",
     "survey.csv",
     {"merge m:1 hh using households.csv, keep(match) nogenerate"}},
    {"merge_keepusing_and_generate",
     "survey.csv",
     {"merge m:1 hh using households.dta, keepusing(village) generate(how) keep(master match)"}},
    {"merge_update_replace", "survey.csv", {"merge m:1 hh using households.dta, update replace"}},
    {"merge_update", "survey.csv", {"merge m:1 hh using households.dta, update"}},
    {"append_files",
     "survey.csv",
     {"append using \"households.dta\" \"households.csv\", generate(source)"}},
    {"append_keep", "survey.csv", {"append using households.csv, keep(hh income)"}},
    {"reshape_long", "wide.csv", {"reshape long inc score, i(id) j(year)"}},
    {"reshape_wide", "long.csv", {"reshape wide inc, i(id) j(year)"}},
    {"reshape_long_text_j", "wide.csv", {"reshape long inc, i(id) j(year) string"}},
    {"reshape_wide_two_stubs",
     "long.csv",
     {"generate k = inc * 2", "reshape wide inc k, i(id) j(year)"}},
    {"contract_keeps_missing_groups", "survey.csv", {"contract sex region"}},
    {"contract_options", "survey.csv", {"contract sex if age > 30, freq(n) percent(p)"}},
    {"joinby_pairs", "survey.csv", {"joinby hh using households.dta"}},
    {"joinby_keeps_the_master_order",
     "staff.dta",
     {"preserve", "collapse (mean) pay=salary (count) n=id, by(dept)", "save depts.dta",
      "restore", "joinby dept using depts.dta"}},
    {"joinby_unmatched", "survey.csv", {"joinby hh using households.csv, unmatched(both)"}},
    {"cross_pairs", "households.csv", {"keep hh village", "cross using wide.csv"}},
};

// Adds nothing to the base class; it gives these cases a suite name of their own.
class CombiningCommandsInPandas : public ::testing::TestWithParam<Case> {};

// Only the dataset left after the last line is compared, but each line on the way must print a
// pandas block.
TEST_P(CombiningCommandsInPandas, GiveQuobelsDataset) {
    check_case(GetParam());
}

// case_name turns each name into part of the test's name, so names must be unique and keep to
// letters, digits and underscores. The name also goes into the scratch folder's path.
INSTANTIATE_TEST_SUITE_P(Cases, CombiningCommandsInPandas, ::testing::ValuesIn(kCases), case_name);

}  // namespace
}  // namespace quobel::testing::pandas
