// The pandas that the variable commands print (generate, replace, egen, rename, drop, keep,
// sort, gsort, order, destring, encode, decode, recode) gives their result.

#include "pandas_harness.h"

namespace quobel::testing::pandas {
namespace {

// Each row is filled by position: the case name, the data file, then the command lines. Fields
// after those keep their defaults. Line order matters, since later lines use what earlier ones
// made: decode reads the reg that encode generated, and "drop in 1" removes the first row left by
// "keep if age > 30". In generate_by_groups, c = age * 2 comes before age is zeroed on each
// group's first row, so c keeps twice the old age. In recode_rules the ranges meet without overlap
// for whole numbers: 40 gives 1, 41 gives 2 and 61 falls to else, 3.
const Case kCases[] = {
    {"generate_row_counter",
     "survey.csv",
     {"generate rev = _N - _n + 1", "generate k = _n if age > 50", "generate first = _n == 1"}},
    {"generate_arithmetic_if",
     "survey.csv",
     {"generate inc2 = income * 2 + age / 4 if sex == \"f\"", "generate neg = -age"}},
    {"generate_max_min_with_scalars",
     "survey.csv",
     {"generate a = max(age, 18)", "generate b = min(income, 1000, age)",
      "generate c = max(income, 1000)"}},
    {"generate_powers",
     "survey.csv",
     {"generate p = hh ^ -1", "generate q = age ^ 2", "generate r = 2 ^ score"}},
    {"generate_truth_values",
     "survey.csv",
     {"generate t = age > 40 & income", "generate u = !score", "generate v = score | 0",
      "generate m = income == .", "generate two = (age > 40) + (score > 3)",
      "generate minus = -(age > 40)"}},
    {"generate_text_functions_on_missing_text",
     "survey.csv",
     {"generate s = upper(sex) + \"-\" + region", "generate s2 = string(income)",
      "generate n = strlen(sex)", "generate l = lower(region)",
      "generate u = substr(region, 2, 3)"}},
    {"generate_conversions_and_maths",
     "survey.csv",
     {"generate t = string(age)", "generate r = round(income / 7, 0.01)",
      "generate g = log(income)", "generate c = cond(age > 40, 1, 2)",
      "generate a = abs(score - 3)", "generate f = floor(income / 100)"}},
    {"generate_subscripts",
     "survey.csv",
     {"generate up = income[_n-1]", "generate down = sex[_n+1]", "generate first = age[1]",
      "generate last = age[_N]", "generate none = age[0]", "generate at = age[score]",
      "by hh: generate prev = age[_n-1]"}},
    {"generate_more_functions",
     "survey.csv",
     {"generate a = inlist(hh, 1, 3)", "generate b = inrange(income, 800, 1500)",
      "generate c = missing(income) | missing(sex)", "generate d = cond(income, 1, 0)",
      "generate e = mod(age, 7) + int(-income / 100)", "generate f = real(string(age))",
      "generate g = sqrt(income) + exp(score / 10) - log10(age)", "generate h = round(income)"}},
    {"recode_missing_rules",
     "survey.csv",
     {"recode income (missing = 0) (nonmissing = 1), generate(has)",
      "recode score (1/3 = 0) if sex == \"f\""}},
    {"replace_numbers_and_text",
     "survey.csv",
     {"replace income = 0 if income == .", "replace sex = \"u\" if sex == \"\"",
      "replace score = score + 1 in 2/4"}},
    {"generate_by_groups",
     "survey.csv",
     {"bysort hh: generate n = _n", "by hh: generate N = _N", "by hh: generate c = age * 2",
      "by hh: replace age = 0 if _n == 1", "by hh: generate last = score[_N] if _n > 1"}},
    {"egen_statistics",
     "survey.csv",
     {"egen m = mean(age*2)", "egen s = sd(income), by(hh)", "egen t = total(income)",
      "egen c = count(income), by(region)", "egen x = max(age) if sex == \"f\"",
      "egen md = median(score), by(hh)", "egen m2 = mean(income) if sex == \"f\", by(hh)",
      "egen n2 = count(sex) in 2/6"}},
    {"egen_rows_and_groups",
     "survey.csv",
     {"egen r = rowtotal(age income score)", "egen rm = rowmean(income score)",
      "egen miss = rowmiss(income score sex)", "egen g = group(region)", "egen t = tag(hh)",
      "egen g2 = group(sex region) if age > 30", "egen t2 = tag(sex) if age > 30", "egen q = seq()",
      "bysort hh: egen q2 = seq()"}},
    {"rename_drop_keep",
     "survey.csv",
     {"rename income earnings", "drop w", "keep if age > 30", "drop in 1",
      "keep id hh age earnings"}},
    {"sort_gsort_order",
     "survey.csv",
     {"sort income", "gsort -score id", "order sex region", "order id, last"}},
    {"destring_options",
     "prices.csv",
     {"destring price, replace ignore(\",\")", "destring share, generate(sh) percent",
      "destring code, replace force"}},
    {"encode_decode", "survey.csv", {"encode region, generate(reg)", "decode reg, generate(back)"}},
    {"recode_rules",
     "survey.csv",
     {"recode score (5 = .)", "recode age (min/40 = 1) (41/60 = 2) (else = 3), generate(ac)",
      "recode hh (1 2 = 0), generate(h)"}},
};

// Holds no members or set-up of its own, so a case can't pass state to the next one through the
// fixture. The base class supplies GetParam, and the separate type gives these cases their own
// suite name in test filters.
class VariableCommandsInPandas : public ::testing::TestWithParam<Case> {};

// This only registers a test body; googletest runs it once per row, and only because the suite is
// instantiated below.
TEST_P(VariableCommandsInPandas, GiveQuobelsDataset) {
    // GetParam refers to the row of the running instance and is valid only inside a parameterized
    // test. Covering another command sequence takes a new row in the table, with no change here.
    check_case(GetParam());
}

// ValuesIn turns each row of the array into one test, and case_name supplies the suffix after the
// last slash in Cases/VariableCommandsInPandas.GiveQuobelsDataset/. googletest needs those
// suffixes to be unique, non-empty and made of letters, digits and underscores, and stops at
// registration otherwise.
INSTANTIATE_TEST_SUITE_P(Cases, VariableCommandsInPandas, ::testing::ValuesIn(kCases), case_name);

}  // namespace
}  // namespace quobel::testing::pandas
