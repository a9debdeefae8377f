// R-mode lines run through the session: the whole text a line gives, the dataset and the
// names it leaves, and how a failed line is reported.
#include "rlang/r_mode.h"

#include <gtest/gtest.h>

#include "controller/studio.h"
#include "core/errors.h"
#include "session/session.h"

namespace quobel::rlang {
namespace {

// Runs R lines against a four-row dataset, whose third age is missing, and checks what they leave
// behind: text, rows, names, column kinds and failures. The first tests drive `RMode::run`
// directly, where a failed line comes back as text starting with "Error: ". The later ones go
// through `Session`, which raises that text as an exception, through the studio, which marks the
// result as failed, and through a script, which stops. A mode object keeps its names between
// lines, so tests either create a new one per case or reuse one on purpose to see what carries
// over.
Frame small_dataset() {
    ObjectData sectors;
    for (const char* s : {"Rural", "Urban", "Rural", "Urban"}) sectors.push_text(s);
    Frame df;
    df.set("sector", Column(std::move(sectors)));
    df.set("age", Column(std::vector<double>{70, 20, kNaN, 65}));
    return df;
}

// `rows` and `names` describe the state after the line, so a failing line is also checked for
// having changed nothing.
struct Case {
    std::string name;
    std::vector<std::string> show;  // the set show switches turned on
    std::string line;
    std::string text;                // the whole text the line gives
    size_t rows;                     // rows of the dataset after it
    std::vector<std::string> names;  // the names R mode holds after it
};

TEST(RModeRun, EachLineGivesItsTextDatasetAndNames) {
    // The ages are 70, 20, missing and 65. `age >= 65` therefore keeps 2 rows and `age > 66` keeps
    // 1, and the missing age passes neither. `df` appears among the names even after a line that
    // assigns nothing, because running a line binds it. Lines that fail or merely print leave all
    // 4 rows.
    const Case cases[] = {
        {"blank", {"r", "stata", "python"}, "   ", "", 4, {}},
        {"assignment", {}, "df <- df %>% filter(age >= 65)", "", 2, {"df"}},
        {"assignment_shown_in_r",
         {"r"},
         "  df <- df %>% filter(age >= 65)  ",
         "\n--- the same in R ---\n    df <- df %>% filter(age >= 65)",
         2,
         {"df"}},
        {"print", {}, "length(df$age)", "[1] 4", 4, {"df"}},
        {"print_with_stata",
         {"stata"},
         "length(df$age)",
         "[1] 4\n\n--- the same in Stata ---\n    # no Stata form here: the pipeline has to "
         "start from df",
         4,
         {"df"}},
        {"all_three",
         {"r", "stata", "python"},
         "df <- df %>% filter(age > 66)",
         "\n--- the same in R ---\n    df <- df %>% filter(age > 66)\n\n--- the same in Stata "
         "---\n    keep if (age > 66) & !missing(age)\n\n--- equivalent pandas ---\n    df = "
         "df[((df[\"age\"] > 66) & df[\"age\"].notna())].reset_index(drop=True)",
         1,
         {"df"}},
        {"empty_rendering_left_out",
         {"stata", "python"},
         "kept <- df %>% group_by(sector)",
         "\n--- the same in Stata ---\n    # no Stata form here: Stata holds one dataset at a "
         "time, so there is nowhere for `kept` to go\n\n--- equivalent pandas ---\n    kept = "
         "df.copy()",
         4,
         {"df", "kept"}},
        {"unknown_name",
         {"r"},
         "zz + 1",
         "Error: object 'zz' not found in the data or among the names you have made",
         4,
         {"df"}},
        {"data_layer_key",
         {},
         "df %>% left_join(df %>% select(age), by = \"sector\")",
         "Error: object 'sector' not found",
         4,
         {"df"}},
        {"parse_error", {"r"}, "df %>% ", "", 4, {"df"}},
        {"number_into_df", {}, "df <- 5", "Error: df can only hold a data frame here", 4, {"df"}},
        {"set_show_is_not_r", {}, "set show r on", "", 4, {"df"}},
    };
    for (const Case& c : cases) {
        // A new session and mode per case keep one line's filter or names out of the next case.
        Session session;
        session.df = small_dataset();
        for (const std::string& language : c.show) session.show[language] = true;
        RMode mode;
        std::string text = mode.run(session, c.line);
        // For these two cases the wording of the message is left open. What is fixed is that the
        // line fails and that no equivalent block is printed for it, even with a show switch on.
        if (c.name == "parse_error" || c.name == "set_show_is_not_r") {
            EXPECT_TRUE(text.starts_with("Error: ")) << c.name << ": " << text;
            EXPECT_EQ(text.find("---"), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(text, c.text) << c.name;
        }
        // The row count below dereferences the dataset, so it must exist first.
        ASSERT_TRUE(session.df) << c.name;
        EXPECT_EQ(session.df->nrows(), c.rows) << c.name;
        std::vector<std::string> names;
        for (const auto& entry : mode.environment()) names.push_back(entry.first);
        // A line of spaces runs nothing, so the names it leaves are not compared.
        if (c.line.find_first_not_of(' ') != std::string::npos) {
            EXPECT_EQ(names, c.names) << c.name;
        }
    }
}

TEST(RModeRun, NamesAndGroupingAcrossLines) {
    Session session;
    session.df = small_dataset();
    // One mode serves all the lines below, since the test is about what survives from one line to
    // the next.
    RMode mode;
    // A grouped frame kept under another name keeps its grouping, as in R.
    EXPECT_EQ(mode.run(session, "g <- df %>% group_by(sector)"), "");
    // The Rural mean is 70, as its other age is missing and `na.rm` drops it; the Urban mean is
    // (20 + 65) / 2 = 42.5. Two rows prove that `g` kept its grouping.
    EXPECT_EQ(mode.run(session, "g %>% summarise(m = mean(age, na.rm = TRUE))"),
              "# A tibble: 2 x 2\nsector    m\n Rural 70.0\n Urban 42.5");
    // Assigned to df, the grouping is dropped with a line saying so, and does not reach the
    // next line.
    EXPECT_EQ(mode.run(session, "df <- df %>% group_by(sector)"),
              "(note: the dataset holds no groups, so df keeps the rows but not the grouping by "
              "sector)");
    // The first 17 characters are exactly the size line. One row means the whole dataset was
    // summarised; a surviving grouping by sector would have given two.
    EXPECT_EQ(mode.run(session, "df %>% summarise(m = mean(age, na.rm = TRUE))").substr(0, 17),
              "# A tibble: 1 x 1");
    // A failed assignment stores nothing.
    EXPECT_TRUE(mode.run(session, "h <- zz").starts_with("Error: "));
    // The name must be absent altogether, not present with an empty value.
    EXPECT_EQ(mode.environment().count("h"), 0u);
}

// tostring writes numbers in the general format and R's as.character() with up to 15 digits:
// the Stata block of as.character() is tostring only where the two write every value alike, and
// the dataset's text and number columns decide whether ifelse() mixes kinds.
TEST(RModeRun, StataBlockOfTextsFollowsTheData) {
    // Each column is a different case for number-to-text conversion. `year` has short values that
    // both sides write alike, while 17.5833333333333 in `share` needs 15 digits. 100000 is there
    // twice because R writes the double as "1e+05" and the integer as "100000". `flag` holds
    // logicals, which R writes as TRUE and FALSE.
    Frame df;
    df.set("year", Column(std::vector<double>{2007, 2008.5, kNaN}));
    df.set("share", Column(std::vector<double>{0.25, 17.5833333333333, 2}));
    df.set("round", Column(std::vector<double>{100000, 3, 4}));
    df.set("count", Column(std::vector<int64_t>{100000, 3, 4}));
    df.set("flag", Column(Bools{{1, 0, 1}}));
    ObjectData names;
    for (const char* s : {"a", "b", "c"}) names.push_text(s);
    df.set("name", Column(std::move(names)));
    // The refusal names the column concerned, so each case appends its own column to this shared
    // beginning.
    const std::string no_form = "# no Stata form here: tostring writes the numbers of ";
    const std::pair<std::string, std::string> cases[] = {
        {"df %>% mutate(year = as.character(year))", "    tostring year, replace"},
        {"df %>% mutate(c = as.character(count))", "    tostring count, generate(c)"},
        {"df %>% mutate(share = as.character(share))", "    " + no_form + "share"},
        {"df %>% mutate(round = as.character(round))", "    " + no_form + "round"},
        {"df %>% mutate(flag = as.character(flag))", "    " + no_form + "flag"},
        // A column the line has changed is not the dataset's.
        {"df %>% mutate(year = year / 3) %>% mutate(year = as.character(year))",
         "    " + no_form + "year"},
        {"df %>% mutate(k = ifelse(year > 2007, name, year))",
         "    # no Stata form here: ifelse() of a text and a number gives R's text of the number; "
         "Stata's cond() takes choices of one kind, so it has no Stata form here"},
    };
    for (const auto& [line, stata] : cases) {
        Session session;
        session.df = df;
        session.show["stata"] = true;
        RMode mode;
        const std::string text = mode.run(session, line);
        const size_t block = text.find("--- the same in Stata ---\n");
        // The search result is used as an offset next, so a missing block has to stop the test
        // here.
        ASSERT_NE(block, std::string::npos) << line << "\n" << text;
        // 26 is the length of the block's heading including its line break, so the comparison
        // starts at the first rendered command. Text after the expected beginning is allowed.
        EXPECT_TRUE(text.substr(block + 26).starts_with(stata)) << line << "\n" << text;
    }
}

// A line that needs no data still works without a dataset, and afterwards the session holds a
// frame without columns instead of no frame.
TEST(RModeRun, NoDatasetEndsHoldingAnEmptyFrame) {
    Session session;
    RMode mode;
    EXPECT_EQ(mode.run(session, "1 + 1"), "[1] 2");
    ASSERT_TRUE(session.df);
    EXPECT_EQ(session.df->ncols(), 0u);
}

TEST(RModeRun, IntegersWithMissingBecomeFloatingInTheDataset) {
    Session session;
    session.df = small_dataset();
    RMode mode;
    // The ages 70, 20, missing and 65 give 1, NA, NA and 1. Row 1 is missing because NA was
    // chosen, row 2 because the condition itself is missing, and both must reach the dataset as
    // missing.
    ASSERT_EQ(mode.run(session, "df <- df %>% mutate(k = ifelse(age > 30, 1, NA))"), "");
    const Column& k = session.df->column("k");
    // The kind is asserted first because `float_value` is read from the cell next.
    ASSERT_EQ(k.kind(), Kind::Float64);
    EXPECT_EQ(k.cell(0).float_value, 1.0);
    EXPECT_TRUE(k.cell(1).is_missing());
    EXPECT_TRUE(k.cell(2).is_missing());
}

// Whole numbers mutate() assigns to an integer column keep the column's kind; a fraction or a
// missing value widens it to float64.
TEST(RModeRun, WholeNumbersKeepAnIntegerColumnsKind) {
    // Starting from 1 to 4 as int16, `n * 10` gives 10 to 40, all whole. `n + 0.5` starts at 1.5,
    // and the `ifelse` gives NA, NA, 3, 4, so neither of these can stay in an integer column.
    const struct {
        const char* line;
        Kind kind;
    } cases[] = {
        {"df <- df %>% mutate(n = n * 10)", Kind::Int16},
        {"df <- df %>% mutate(n = n + 0.5)", Kind::Float64},
        {"df <- df %>% mutate(n = ifelse(n > 2, n, NA))", Kind::Float64},
    };
    for (const auto& c : cases) {
        Session session;
        session.df = small_dataset();
        // Narrower than the usual int64, so that the first case shows the exact kind being kept
        // and not merely some integer kind.
        session.df->set("n", Column(std::vector<int16_t>{1, 2, 3, 4}));
        RMode mode;
        ASSERT_EQ(mode.run(session, c.line), "") << c.line;
        EXPECT_EQ(session.df->column("n").kind(), c.kind) << c.line;
    }
}

TEST(RModeSession, AFailedLineIsLoggedAndRaisedWithItsText) {
    Session session;
    session.df = small_dataset();
    session.run("set language r");
    try {
        session.run("zz");
        // Reached just when no exception was thrown, which would mean the failure went unreported.
        FAIL() << "no failure";
    } catch (const PythonError& error) {
        EXPECT_STREQ(error.what(),
                     "Error: object 'zz' not found in the data or among the names you have made");
    }
    // The failed R line leaves the return code at 0; the exception is what carries the failure.
    EXPECT_EQ(session.return_code, 0);
    // The session is still in R mode and still has its 4 rows, so a failure does not end the mode.
    EXPECT_EQ(session.run("length(df$age)"), "[1] 4");
}

TEST(RModeSession, TheStudioMarksAFailedLineFailed) {
    controller::Studio studio;
    ASSERT_TRUE(studio.run_command("set language r").ok);
    const controller::Result failed = studio.run_command("zz");
    // The studio returns the typed line after "> " and then the error as ordinary text, so `ok` is
    // what distinguishes this from a good line.
    EXPECT_EQ(failed.text,
              "> zz\nError: object 'zz' not found in the data or among the names you have made\n");
    EXPECT_FALSE(failed.ok);
    const controller::Result good = studio.run_command("1 + 1");
    EXPECT_EQ(good.text, "> 1 + 1\n[1] 2\n");
    EXPECT_TRUE(good.ok);
}

TEST(RModeSession, ADoFileStopsAtAFailedRLineAndDoesNotExpandIt) {
    Session session;
    session.df = small_dataset();
    std::string shown;
    // Joins each line and its output with a bar, so the checks below can tell what was echoed from
    // what was printed. The third argument is not needed here.
    const auto emit = [&](const std::string& line, const std::string& output, bool) {
        shown += line + "|" + output + "\n";
    };
    // `$age` in the third line has the form of a Stata global macro. In R mode it must stay as
    // written, or the line would no longer name a column. The first line runs before the switch to
    // R, and the fourth is the one that fails.
    const std::string closing =
        session.run_script("local x = 1\nset language r\nv <- df$age\nzz\nnrow(df)", emit);
    EXPECT_NE(closing.find("stopped at line 4"), std::string::npos) << closing;
    EXPECT_NE(shown.find("v <- df$age|"), std::string::npos) << shown;
    EXPECT_NE(shown.find("zz|Error: object 'zz' not found in"), std::string::npos) << shown;
    // The line after the failure must never be emitted, which shows that the script really stopped
    // and did not just report an error.
    EXPECT_EQ(shown.find("nrow(df)"), std::string::npos) << shown;
}

}  // namespace
}  // namespace quobel::rlang
