// The pandas that the file and inspection commands print (use, save, import, describe, count,
// list, duplicates) gives their result, and the harness itself finds its Python.

#include "pandas_harness.h"

namespace quobel::testing::pandas {
namespace {

// Reports a missing Python or a wrong pandas as one plain failure. The message is built only when
// the check fails, and then reason holds a value.
TEST(PandasHarness, FindsDebiansPythonWithPandas) {
    const std::optional<std::string> reason = python_unavailable();
    EXPECT_FALSE(reason.has_value()) << *reason;
}

// Each case works in its own copy of the fixtures, so a file saved by one line can be read by a
// later one. In use_json_table the star means that no columns are compared; the blocks only have
// to run. The path in paths_that_need_escaping is it's a\b.csv: its apostrophe would end a
// single-quoted Python string, and its \b would be read as a backspace if the backslash were not
// escaped.
const Case kCases[] = {
    {"use_csv_and_dta", "survey.csv", {"use households.dta, clear", "use survey.csv, clear"}},
    {"save_and_use_again",
     "survey.csv",
     {"drop if age < 30", "save kept.dta", "use kept.dta, clear", "save kept.csv",
      "import delimited kept.csv, clear"}},
    {"use_json_table",
     "survey.csv",
     {"use households.json, clear"},
     {"df = pd.json_normalize("},
     {"*"}},
    {"import_excel_sheet", "survey.csv", {"import excel using book.xlsx, clear firstrow"}},
    {"inspection_leaves_the_data",
     "survey.csv",
     {"describe", "count if income > 1000", "count", "list id age in 1/3", "list"}},
    {"duplicates_drop", "survey.csv", {"duplicates drop hh, force", "duplicates drop"}},
    {"import_delimiters",
     "survey.csv",
     {"import delimited using semi.csv, delimiters(\";\") clear",
      "import delimited tabbed.txt, delimiters(tab) clear",
      "import delimited using semi.csv, delimiters(\"i;\") clear"}},
    {"paths_that_need_escaping",
     "survey.csv",
     {"export delimited using \"it's a\\b.csv\", replace",
      "import delimited using \"it's a\\b.csv\", clear", "save \"it's a\\b.dta\"",
      "use \"it's a\\b.dta\", clear"}},
    {"value_labels_stay_codes",
     "staff.dta",
     {"keep if level == 2 | dept == 1", "generate twice = level * 2", "count if dept == 1",
      "recode left (1 = 9), generate(gone)", "replace level = 0 if left == 1"}},
    {"sample_data_and_snapshots",
     "survey.csv",
     {"sysuse quob.sample03, clear", "keep in 1/60", "preserve", "keep if salary > 50000",
      "restore", "preserve", "drop age", "restore, preserve", "drop level", "restore", "preserve",
      "restore, not"}},
    {"tostring_forms",
     "staff.dta",
     {"tostring age level, generate(age_t level_t)", "tostring salary tenure, replace",
      "tostring w, generate(w_t) format(.1f)", "generate big = age * 1000000000000 + 0.5",
      "tostring big, replace"}},
    {"selection_if_and_in",
     "survey.csv",
     {"drop if sex == \"m\" & age > 60", "keep in 2/5", "drop if income == . | score == ."}},
};

class FileCommandsInPandas : public ::testing::TestWithParam<Case> {};

// Commands that change no data, such as describe and count, must print a block too, and the frame
// is compared after they have run.
TEST_P(FileCommandsInPandas, GiveQuobelsDataset) {
    check_case(GetParam());
}

// The cases are registered under this suite's own name, so they can be picked out with a test
// filter such as *FileCommandsInPandas*.
INSTANTIATE_TEST_SUITE_P(Cases, FileCommandsInPandas, ::testing::ValuesIn(kCases), case_name);

}  // namespace
}  // namespace quobel::testing::pandas
