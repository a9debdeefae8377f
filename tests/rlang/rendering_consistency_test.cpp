// Each R line's Stata rendering, run through Quobel's own commands, and its pandas rendering,
// run by Debian's pandas, leave the frame R mode leaves (true and false as 1 and 0).
#include <gtest/gtest.h>

#include "../equivalents/python/pandas_harness.h"
#include "rlang/parser.h"
#include "rlang/r_mode.h"
#include "rlang/rtranslate.h"

namespace quobel::testing::pandas {
namespace {

// survey.csv: missing numbers, texts and group values; r_heart.dta (R's survival::jasa written
// by haven): dates, one with missing values.
struct RLine {
    // A file name without a folder. It is compared with `kHeart` to decide whether the file must
    // be copied, and is put as it stands into the `use` command and the Python command line.
    const char* data;
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup and prints the R line as the parameter.
// Without it a failure would show the raw bytes of two pointers.
void PrintTo(const RLine& line, std::ostream* out) {
    *out << line.line;
}

const char* const kSurvey = "survey.csv";
const char* const kHeart = "r_heart.dta";

// Every line assigns its result to `df`, because the tests compare the dataset a line leaves and
// not what it prints. An entry added here is picked up by all three parameterised tests below.
const RLine kLines[] = {
    {kSurvey, "df <- df %>% filter(income > 500)"},
    {kSurvey, "df <- df %>% filter(income > 1000 | score > 4)"},
    {kSurvey, "df <- df %>% filter(!(income > 1000 & score > 4))"},
    {kSurvey, "df <- df %>% filter(is.na(income))"},
    {kSurvey, "df <- df %>% filter(!is.na(sex), age > 30)"},
    {kSurvey, "df <- df %>% mutate(rich = income > 800)"},
    {kSurvey, "df <- df %>% mutate(half = income / 2, score = score + 1)"},
    {kSurvey, "df <- df %>% mutate(band = ifelse(age > 40, \"old\", \"young\"))"},
    {kSurvey, "df <- df %>% mutate(level = ifelse(income > 1000, 2, 1))"},
    {kSurvey,
     "df <- df %>% group_by(region) %>% summarise(m = mean(income, na.rm = TRUE), n = n())"},
    {kSurvey,
     "df <- df %>% group_by(sex) %>% summarise(lo = min(age, na.rm = TRUE), hi = max(age, "
     "na.rm = TRUE))"},
    {kSurvey, "df <- df %>% group_by(sex) %>% mutate(ms = mean(score, na.rm = TRUE))"},
    {kSurvey, "df <- df %>% arrange(desc(income), id)"},
    {kSurvey, "df <- df %>% arrange(sex, age)"},
    {kSurvey, "df <- df %>% select(-w, -hh)"},
    {kSurvey, "df <- df %>% select(region, id)"},
    {kSurvey, "df <- df %>% rename(pay = income)"},
    {kSurvey, "df <- df %>% count(sex)"},
    {kSurvey, "df <- df %>% distinct(hh)"},
    {kSurvey, "df <- df %>% mutate(lg = log(income, 2), r = 3 / log(age, base = 2))"},
    {kSurvey, "df <- df %>% mutate(income = income / 1000, income = floor(income))"},
    {kSurvey, "df <- df %>% mutate(w = NULL)"},
    {kSurvey, "df <- df %>% mutate(n = 1) %>% count(sex, n)"},
    {kSurvey, "df <- df %>% group_by(region) %>% count(sex)"},
    {kSurvey, "df <- df %>% group_by(sex) %>% count()"},
    {kSurvey,
     "df <- df %>% group_by(region) %>% count(sex) %>% summarise(t = sum(n, na.rm = TRUE))"},
    {kSurvey, "df <- df %>% count()"},
    // Renderings that keep R mode's kinds: a column made text, a count of characters.
    {kSurvey, "df <- df %>% mutate(age = as.character(age))"},
    {kSurvey, "df <- df %>% mutate(a = as.character(hh), n = nchar(sex))"},
    {kSurvey, "df <- df %>% mutate(income = income * 2, hh = id)"},
    // Grouping as dplyr keeps it.
    {kSurvey,
     "df <- df %>% group_by(region, sex) %>% summarise(m = mean(income, na.rm = TRUE)) %>% "
     "summarise(k = max(m, na.rm = TRUE))"},
    {kSurvey,
     "df <- df %>% group_by(region, sex) %>% summarise(n = n()) %>% "
     "mutate(m = mean(n, na.rm = TRUE))"},
    {kSurvey,
     "df <- df %>% group_by(region) %>% select(sex, income) %>% "
     "summarise(m = mean(income, na.rm = TRUE))"},
    {kSurvey, "df <- df %>% group_by(region) %>% select(-region, -w)"},
    {kSurvey, "df <- df %>% group_by(region) %>% rename(area = region) %>% summarise(n = n())"},
    {kSurvey, "df <- df %>% group_by(region) %>% distinct(sex)"},
    {kSurvey, "df <- df %>% distinct(sex, region)"},
    {kSurvey, "df <- df %>% filter(income > 500) %>% arrange(desc(age)) %>% distinct(hh)"},
    // Dates: R mode's dates against pandas' own.
    {kHeart, "df <- df %>% mutate(next_day = accept_dt + 1, week = fu_date - 7)"},
    {kHeart, "df <- df %>% mutate(waited = fu_date - accept_dt)"},
    {kHeart, "df <- df %>% filter(accept_dt >= \"1973-01-01\")"},
    {kHeart, "df <- df %>% filter(tx_date < accept_dt + 30)"},
    {kHeart, "df <- df %>% filter(accept_dt == max(accept_dt, na.rm = TRUE))"},
    {kHeart,
     "df <- df %>% group_by(surgery) %>% summarise(first = min(accept_dt, na.rm = TRUE), "
     "n = n())"},
    {kHeart, "df <- df %>% arrange(desc(fu_date)) %>% select(fu_date, age)"},
};

// The line ran: an assignment prints nothing but its notes and dplyr's messages.
void expect_ran(const std::string& text) {
    // Looks for "Error: " at the start of the text or of a later line, so notes and messages may
    // come before it and the same word within a sentence is no failure.
    EXPECT_FALSE(text.starts_with("Error: ") || text.find("\nError: ") != std::string::npos)
        << text;
}

std::optional<double> cell_number(const Cell& cell) {
    return number_of(cell);
}

// Every difference between two Quobel frames, cell by cell (a logical and its 1 or 0 agree).
std::vector<std::string> frame_differences(const Frame& r, const Frame& stata) {
    std::vector<std::string> found;
    // Columns are compared by position further down, so the names must agree in order first. A
    // mismatch is returned as the sole difference, since the cell comparisons would be
    // meaningless.
    if (r.names() != stata.names()) {
        std::string a, b;
        for (const std::string& name : r.names()) a += " " + name;
        for (const std::string& name : stata.names()) b += " " + name;
        return {"columns: R mode has" + a + "; the rendering has" + b};
    }
    // Returning here also keeps the loop from reading past the end of the shorter frame.
    if (r.nrows() != stata.nrows())
        return {"rows: R mode has " + std::to_string(r.nrows()) + ", the rendering has " +
                std::to_string(stata.nrows())};
    for (size_t c = 0; c < r.ncols(); ++c) {
        for (size_t row = 0; row < r.nrows(); ++row) {
            const Cell a = r.column(c).cell(row), b = stata.column(c).cell(row);
            // Three comparisons follow, by what the pair of cells holds: something missing, some
            // text, or two numbers. The missing case comes first because such a cell has no value
            // to compare.
            bool same = false;
            if (a.is_missing() || b.is_missing()) {
                // Stata writes a missing text as "".
                same = (a.is_missing() || (a.tag == CellTag::Text && a.text.empty())) &&
                       (b.is_missing() || (b.tag == CellTag::Text && b.text.empty()));
            } else if (a.tag == CellTag::Text || b.tag == CellTag::Text) {
                // Both cells must be text, so a text "1" does not agree with a number 1. That is
                // how a rendering that loses the column's kind is caught.
                same = a.tag == b.tag && a.text == b.text;
            } else {
                const auto x = cell_number(a), y = cell_number(b);
                // The tolerance is relative above 1 and absolute below it: 5000 may differ by
                // 5e-9, but 0.01 by 1e-12. A cell without a number on either side counts as
                // different.
                same = x && y && std::fabs(*x - *y) <= 1e-12 * std::max(1.0, std::fabs(*x));
            }
            // Differences are collected instead of stopping at the first, so a failure shows the
            // whole pattern. An empty list means the frames agree.
            if (!same)
                found.push_back(r.name(c) + "[" + std::to_string(row) + "]: R mode " +
                                cell_text(a) + ", Stata " + cell_text(b));
        }
    }
    return found;
}

class RLineRenderings : public ::testing::TestWithParam<RLine> {
  protected:
    // The data file in the scratch folder (the dates file comes from the shared fixtures).
    static void bring_data(const ScratchFolder& folder) {
        // Overwriting lets the copy succeed when the scratch folder already holds the file. Lines
        // on the survey data need no copy from here.
        if (std::string(GetParam().data) == kHeart)
            fs::copy_file(fs::path(QUOBEL_TEST_DATA) / "fixtures" / kHeart, folder.path() / kHeart,
                          fs::copy_options::overwrite_existing);
    }
    static std::string line() { return GetParam().line; }
    // Written as a command in the session's starting language, so the tests run it before they
    // switch to R or Python.
    static std::string use() { return std::string("use \"") + GetParam().data + "\""; }
};

// Loads the same file into two sessions, runs the R line in one and its rendered commands in the
// other, and compares the two datasets at the end.
TEST_P(RLineRenderings, StataGivesRModesFrame) {
    // Hashing the line gives a folder name without the quotes and symbols of R code, and the
    // prefix keeps the three tests' folders apart.
    ScratchFolder folder("stata-" + std::to_string(std::hash<std::string>{}(line())));
    bring_data(folder);
    Session r_session;
    r_session.run(use());
    r_session.run("set language r");
    expect_ran(r_session.run(line()));

    Session stata_session;
    stata_session.run(use());
    std::vector<std::string> lines;
    // Taken from the session that has only loaded the file, so the renderer sees the columns as
    // the line finds them, not as the line leaves them.
    const rlang::LineStart start = rlang::line_start(stata_session);
    try {
        lines = rlang::stata_lines(*rlang::parse(line()), &start);
    } catch (const rlang::NoStataForm& refusal) {
        // A line without a Stata form is skipped, not failed; by then the R line itself has
        // already been checked for errors.
        GTEST_SKIP() << "no Stata form: " << refusal.what();
    }
    std::string commands;
    for (const std::string& line : lines) {
        // The command is recorded before it runs, so that the final message can show the full
        // sequence that led to a wrong frame.
        commands += line + "\n";
        try {
            stata_session.run(line);
        } catch (const std::exception& failure) {
            // Later commands build on earlier ones, so the first failure ends the test and names
            // the command responsible.
            FAIL() << "`" << line << "` failed: " << failure.what();
        }
    }
    const std::vector<std::string> found = frame_differences(*r_session.df, *stata_session.df);
    EXPECT_TRUE(found.empty()) << joined(found) << "the commands:\n" << commands;
}

// Writes the rendered pandas to a script, runs it in a separate Python process and compares the
// JSON it leaves with R mode's dataset.
TEST_P(RLineRenderings, PandasGivesRModesFrame) {
    // Missing Python is a failure, not a skip, so the check cannot drop out unnoticed.
    if (const std::optional<std::string> reason = python_unavailable()) FAIL() << *reason;
    ScratchFolder folder("pandas-" + std::to_string(std::hash<std::string>{}(line())));
    bring_data(folder);
    Session session;
    session.run(use());
    // Must come before the R line runs, because this session's dataset is replaced by it and would
    // then describe the result instead of the starting data.
    const rlang::LineStart start = rlang::line_start(session);
    session.run("set language r");
    expect_ran(session.run(line()));

    // The heading carries the R line, and the imports come first because the rendered lines do not
    // bring their own.
    std::string blocks = "#### block: " + line() + "\nimport numpy as np\nimport pandas as pd\n";
    std::vector<std::string> lines;
    try {
        lines = rlang::pandas_lines(*rlang::parse(line()), &start);
    } catch (const rlang::NoPandasForm& refusal) {
        GTEST_SKIP() << "no pandas form: " << refusal.what();
    }
    for (const std::string& line : lines) blocks += line + "\n";
    {
        // The inner block closes the stream, which flushes the script to disk before the Python
        // process reads it.
        std::ofstream out(folder.path() / "blocks.py");
        out << blocks;
    }
    // Changing folder first lets `blocks.py`, `result.json` and the data file be given by bare
    // name. The `&&` keeps Python from starting in the wrong folder if that step fails.
    const Ran ran = run_shell("cd " + quoted(folder.path().string()) + " && " + kPython + " " +
                              quoted((harness_folder() / "run_blocks.py").string()) + " " +
                              quoted(GetParam().data) + " blocks.py result.json");
    // The exit status is checked before the result is opened, so a Python failure is reported with
    // its own output and not as a JSON parsing error.
    ASSERT_EQ(ran.status, 0) << ran.output << "\nthe blocks:\n" << blocks;
    std::ifstream in(folder.path() / "result.json");
    // The extra parentheses around the first iterator keep the compiler from reading this line as
    // a function declaration.
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::string> found = differences(io::json::parse(json), *session.df, {});
    EXPECT_TRUE(found.empty()) << joined(found) << "the blocks:\n" << blocks;
}

// The printed pandas, typed line by line in Quobel's own Python mode, leaves R mode's frame:
// no gapped row numbers come back as an index column.
TEST_P(RLineRenderings, PandasInPythonModeGivesRModesFrame) {
    if (const std::optional<std::string> reason = python_unavailable()) FAIL() << *reason;
    ScratchFolder folder("python-mode-" + std::to_string(std::hash<std::string>{}(line())));
    bring_data(folder);
    Session r_session;
    r_session.run(use());
    // As in the other pandas test, the starting columns have to be captured before the R line
    // changes them.
    const rlang::LineStart start = rlang::line_start(r_session);
    r_session.run("set language r");
    expect_ran(r_session.run(line()));

    std::vector<std::string> lines;
    try {
        lines = rlang::pandas_lines(*rlang::parse(line()), &start);
    } catch (const rlang::NoPandasForm& refusal) {
        GTEST_SKIP() << "no pandas form: " << refusal.what();
    }
    // The rendered lines get a session of their own with the file loaded afresh, so that nothing
    // from the R session can help them.
    Session python_session;
    python_session.run(use());
    python_session.run("set language python");
    std::string typed;
    for (const std::string& line : lines) {
        typed += line + "\n";
        const std::string said = python_session.run(line);
        // Stops at the first line whose output mentions an error anywhere, because the lines after
        // it would work on a frame that was never made.
        ASSERT_EQ(said.find("Error"), std::string::npos) << line << "\n" << said;
    }
    // Both frames are Quobel's own here, so the cell-by-cell comparison applies, and an extra
    // index column would show up as a difference in the names.
    const std::vector<std::string> found = frame_differences(*r_session.df, *python_session.df);
    EXPECT_TRUE(found.empty()) << joined(found) << "the lines:\n" << typed;
}

// Gives each line in the table to all three tests; without this the parameterised tests would have
// no instances to run.
INSTANTIATE_TEST_SUITE_P(Lines, RLineRenderings, ::testing::ValuesIn(kLines));

}  // namespace
}  // namespace quobel::testing::pandas
