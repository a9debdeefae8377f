// Each R line's Stata rendering, run through Quobel's own commands, and its pandas rendering,
// run by Debian's pandas, leave the frame R mode leaves (true and false as 1 and 0).
#include <gtest/gtest.h>

#include "../equivalents/python/pandas_harness.h"
#include "rlang/parser.h"
#include "rlang/rtranslate.h"

namespace quobel::testing::pandas {
namespace {

const char* const kData = "survey.csv";  // missing numbers, texts and group values

const char* const kLines[] = {
    "df <- df %>% filter(income > 500)",
    "df <- df %>% filter(income > 1000 | score > 4)",
    "df <- df %>% filter(!(income > 1000 & score > 4))",
    "df <- df %>% filter(is.na(income))",
    "df <- df %>% filter(!is.na(sex), age > 30)",
    "df <- df %>% mutate(rich = income > 800)",
    "df <- df %>% mutate(half = income / 2, score = score + 1)",
    "df <- df %>% mutate(band = ifelse(age > 40, \"old\", \"young\"))",
    "df <- df %>% mutate(level = ifelse(income > 1000, 2, 1))",
    "df <- df %>% group_by(region) %>% summarise(m = mean(income, na.rm = TRUE), n = n())",
    "df <- df %>% group_by(sex) %>% summarise(lo = min(age, na.rm = TRUE), hi = max(age, "
    "na.rm = TRUE))",
    "df <- df %>% group_by(sex) %>% mutate(ms = mean(score, na.rm = TRUE))",
    "df <- df %>% arrange(desc(income), id)",
    "df <- df %>% arrange(sex, age)",
    "df <- df %>% select(-w, -hh)",
    "df <- df %>% select(region, id)",
    "df <- df %>% rename(pay = income)",
    "df <- df %>% count(sex)",
    "df <- df %>% distinct(hh)",
    "df <- df %>% mutate(lg = log(income, 2), r = 3 / log(age, base = 2))",
    "df <- df %>% mutate(income = income / 1000, income = floor(income))",
    "df <- df %>% mutate(w = NULL)",
    "df <- df %>% mutate(n = 1) %>% count(sex, n)",
    "df <- df %>% group_by(region) %>% count(sex)",
    "df <- df %>% group_by(sex) %>% count()",
    "df <- df %>% group_by(region) %>% count(sex) %>% summarise(t = sum(n, na.rm = TRUE))",
    "df <- df %>% count()",
    // Renderings that keep R mode's kinds: a column made text, a count of characters.
    "df <- df %>% mutate(age = as.character(age))",
    "df <- df %>% mutate(a = as.character(hh), n = nchar(sex))",
    "df <- df %>% mutate(income = income * 2, hh = id)",
    // Grouping as dplyr keeps it.
    "df <- df %>% group_by(region, sex) %>% summarise(m = mean(income, na.rm = TRUE)) %>% "
    "summarise(k = max(m, na.rm = TRUE))",
    "df <- df %>% group_by(region, sex) %>% summarise(n = n()) %>% "
    "mutate(m = mean(n, na.rm = TRUE))",
    "df <- df %>% group_by(region) %>% select(sex, income) %>% "
    "summarise(m = mean(income, na.rm = TRUE))",
    "df <- df %>% group_by(region) %>% select(-region, -w)",
    "df <- df %>% group_by(region) %>% rename(area = region) %>% summarise(n = n())",
    "df <- df %>% group_by(region) %>% distinct(sex)",
    "df <- df %>% distinct(sex, region)",
    "df <- df %>% filter(income > 500) %>% arrange(desc(age)) %>% distinct(hh)",
};

// The line ran: an assignment prints nothing but its notes and dplyr's messages.
void expect_ran(const std::string& text) {
    EXPECT_FALSE(text.starts_with("Error: ") || text.find("\nError: ") != std::string::npos)
        << text;
}

std::optional<double> cell_number(const Cell& cell) {
    return number_of(cell);
}

// Every difference between two Quobel frames, cell by cell (a logical and its 1 or 0 agree).
std::vector<std::string> frame_differences(const Frame& r, const Frame& stata) {
    std::vector<std::string> found;
    if (r.names() != stata.names()) {
        std::string a, b;
        for (const std::string& name : r.names()) a += " " + name;
        for (const std::string& name : stata.names()) b += " " + name;
        return {"columns: R mode has" + a + "; the rendering has" + b};
    }
    if (r.nrows() != stata.nrows())
        return {"rows: R mode has " + std::to_string(r.nrows()) + ", the rendering has " +
                std::to_string(stata.nrows())};
    for (size_t c = 0; c < r.ncols(); ++c) {
        for (size_t row = 0; row < r.nrows(); ++row) {
            const Cell a = r.column(c).cell(row), b = stata.column(c).cell(row);
            bool same = false;
            if (a.is_missing() || b.is_missing()) {
                // Stata writes a missing text as "".
                same = (a.is_missing() || (a.tag == CellTag::Text && a.text.empty())) &&
                       (b.is_missing() || (b.tag == CellTag::Text && b.text.empty()));
            } else if (a.tag == CellTag::Text || b.tag == CellTag::Text) {
                same = a.tag == b.tag && a.text == b.text;
            } else {
                const auto x = cell_number(a), y = cell_number(b);
                same = x && y && std::fabs(*x - *y) <= 1e-12 * std::max(1.0, std::fabs(*x));
            }
            if (!same)
                found.push_back(r.name(c) + "[" + std::to_string(row) + "]: R mode " +
                                cell_text(a) + ", Stata " + cell_text(b));
        }
    }
    return found;
}

class RLineRenderings : public ::testing::TestWithParam<const char*> {};

TEST_P(RLineRenderings, StataGivesRModesFrame) {
    ScratchFolder folder("stata-" + std::to_string(std::hash<std::string>{}(GetParam())));
    Session r_session;
    r_session.run(std::string("use \"") + kData + "\"");
    r_session.run("set language r");
    expect_ran(r_session.run(GetParam()));

    Session stata_session;
    stata_session.run(std::string("use \"") + kData + "\"");
    std::vector<std::string> lines;
    const rlang::LineStart start{stata_session.df->names()};
    try {
        lines = rlang::stata_lines(*rlang::parse(GetParam()), &start);
    } catch (const rlang::NoStataForm& refusal) {
        GTEST_SKIP() << "no Stata form: " << refusal.what();
    }
    std::string commands;
    for (const std::string& line : lines) {
        commands += line + "\n";
        try {
            stata_session.run(line);
        } catch (const std::exception& failure) {
            FAIL() << "`" << line << "` failed: " << failure.what();
        }
    }
    const std::vector<std::string> found = frame_differences(*r_session.df, *stata_session.df);
    EXPECT_TRUE(found.empty()) << joined(found) << "the commands:\n" << commands;
}

TEST_P(RLineRenderings, PandasGivesRModesFrame) {
    if (const std::optional<std::string> reason = python_unavailable()) FAIL() << *reason;
    ScratchFolder folder("pandas-" + std::to_string(std::hash<std::string>{}(GetParam())));
    Session session;
    session.run(std::string("use \"") + kData + "\"");
    session.run("set language r");
    expect_ran(session.run(GetParam()));

    std::string blocks =
        std::string("#### block: ") + GetParam() + "\nimport numpy as np\nimport pandas as pd\n";
    std::vector<std::string> lines;
    try {
        lines = rlang::pandas_lines(*rlang::parse(GetParam()));
    } catch (const rlang::NoPandasForm& refusal) {
        GTEST_SKIP() << "no pandas form: " << refusal.what();
    }
    for (const std::string& line : lines) blocks += line + "\n";
    {
        std::ofstream out(folder.path() / "blocks.py");
        out << blocks;
    }
    const Ran ran = run_shell("cd " + quoted(folder.path().string()) + " && " + kPython + " " +
                              quoted((harness_folder() / "run_blocks.py").string()) + " " +
                              quoted(kData) + " blocks.py result.json");
    ASSERT_EQ(ran.status, 0) << ran.output << "\nthe blocks:\n" << blocks;
    std::ifstream in(folder.path() / "result.json");
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::string> found = differences(io::json::parse(json), *session.df, {});
    EXPECT_TRUE(found.empty()) << joined(found) << "the blocks:\n" << blocks;
}

// The printed pandas, typed line by line in Quobel's own Python mode, leaves R mode's frame:
// no gapped row numbers come back as an index column.
TEST_P(RLineRenderings, PandasInPythonModeGivesRModesFrame) {
    if (const std::optional<std::string> reason = python_unavailable()) FAIL() << *reason;
    ScratchFolder folder("python-mode-" + std::to_string(std::hash<std::string>{}(GetParam())));
    Session r_session;
    r_session.run(std::string("use \"") + kData + "\"");
    r_session.run("set language r");
    expect_ran(r_session.run(GetParam()));

    std::vector<std::string> lines;
    try {
        lines = rlang::pandas_lines(*rlang::parse(GetParam()));
    } catch (const rlang::NoPandasForm& refusal) {
        GTEST_SKIP() << "no pandas form: " << refusal.what();
    }
    Session python_session;
    python_session.run(std::string("use \"") + kData + "\"");
    python_session.run("set language python");
    std::string typed;
    for (const std::string& line : lines) {
        typed += line + "\n";
        const std::string said = python_session.run(line);
        ASSERT_EQ(said.find("Error"), std::string::npos) << line << "\n" << said;
    }
    const std::vector<std::string> found = frame_differences(*r_session.df, *python_session.df);
    EXPECT_TRUE(found.empty()) << joined(found) << "the lines:\n" << typed;
}

INSTANTIATE_TEST_SUITE_P(Lines, RLineRenderings, ::testing::ValuesIn(kLines));

}  // namespace
}  // namespace quobel::testing::pandas
