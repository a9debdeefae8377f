// The recipes: which file a word means, the recipe command's subcommands and messages, and
// every shipped recipe running cleanly, twice in one session.
#include "help/recipes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../data/data_session.h"
#include "io/file_access.h"
#include "text/number_text.h"

namespace quobel::help {
namespace {

using testing::run_line;

const std::vector<std::string> kShipped = {
    "01_attrition.do",   "02_pay_gap.do",     "03_survey_share.do",   "04_publish_safely.do",
    "05_merge_check.do", "06_seasonality.do", "07_three_languages.do"};

// Runs the test from a scratch folder, so recipes and copies write nowhere else.
class ScratchFolder {
  public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("quobel-recipes-" + std::to_string(getpid()))),
          before_(std::filesystem::current_path()) {
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~ScratchFolder() {
        std::filesystem::current_path(before_);
        std::filesystem::remove_all(path_);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_, before_;
};

TEST(Recipes, TheShippedRecipesAndTheirHeaders) {
    const std::vector<RecipeEntry> entries = list_recipes();
    ASSERT_EQ(entries.size(), kShipped.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].file, kShipped[i]);
        EXPECT_NE(entries[i].title, entries[i].file) << "no title line in " << entries[i].file;
        EXPECT_FALSE(entries[i].question.empty()) << entries[i].file;
    }
    EXPECT_EQ(entries[0].title, "Who leaves, and how fast?");
}

TEST(Recipes, FindRecipe) {
    const std::pair<const char*, const char*> found[] = {
        {"1", "01_attrition.do"},
        {"01", "01_attrition.do"},
        {"attrition", "01_attrition.do"},
        {"01_attrition", "01_attrition.do"},
        {"01_attrition.do", "01_attrition.do"},
        {"ATTRITION", "01_attrition.do"},
        {"pay_gap", "02_pay_gap.do"},
        {"gap", "02_pay_gap.do"},
        {"7", "07_three_languages.do"},
        {"  survey_share  ", "03_survey_share.do"},
    };
    for (const auto& [word, file] : found) EXPECT_EQ(find_recipe(word), file) << word;
    const std::pair<const char*, std::string> refused[] = {
        {"pay gap", "no recipe called pay gap; type `recipe dir`"},
        {"survival", "no recipe called survival; type `recipe dir`"},
        {"0",
         "0 could be 01_attrition.do or 02_pay_gap.do or 03_survey_share.do or "
         "04_publish_safely.do or 05_merge_check.do or 06_seasonality.do or "
         "07_three_languages.do; be more specific"},
    };
    for (const auto& [word, message] : refused) {
        try {
            find_recipe(word);
            ADD_FAILURE() << word;
        } catch (const StataError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

TEST(Recipes, Subcommands) {
    ScratchFolder scratch;
    Session session;
    const std::pair<const char*, const char*> messages[] = {
        {"recipe", "recipe dir, show, run or copy"},
        {"recipe edit 01", "recipe edit? the choices are dir, show, run and copy"},
        {"recipe show", "recipe show which one? type `recipe dir`"},
        {"recipe show survival", "no recipe called survival; type `recipe dir`"},
    };
    for (const auto& [line, message] : messages) EXPECT_EQ(run_line(session, line).error, message);

    const std::string listing = run_line(session, "recipe dir").text;
    EXPECT_EQ(listing.substr(0, listing.find('\n')),
              "Worked examples -- `recipe run <n>` runs one, `recipe show <n>` prints it:");
    EXPECT_NE(listing.find("\n  01  Who leaves, and how fast?\n      "), std::string::npos);
    EXPECT_EQ(run_line(session, "recipe DIR").text, listing);
    EXPECT_EQ(run_line(session, "recipe list anything").text, listing);

    const std::string shown = run_line(session, "recipe show 1").text;
    EXPECT_EQ(shown, run_line(session, "recipe show 01_attrition.do").text);
    EXPECT_NE(shown.back(), '\n');
    EXPECT_TRUE(shown.starts_with("* RECIPE 1 -- Who leaves, and how fast?\n"));

    const std::string target = (scratch.path() / "01_attrition.do").string();
    EXPECT_EQ(run_line(session, "recipe copy 01").text, "(copied to " + target + ")");
    EXPECT_EQ(run_line(session, "recipe copy 01").error,
              "01_attrition.do already exists here; move it first");

    const testing::Outcome ran = run_line(session, "recipe run 03");
    EXPECT_EQ(ran.error, "");
    EXPECT_TRUE(ran.text.starts_with(
        "(running recipe 03_survey_share.do)\n. sysuse quob.sample02, clear\n"))
        << ran.text.substr(0, 200);

    // The recipe's data are now in memory: another recipe would replace them without a word.
    const size_t rows = session.df->nrows();
    EXPECT_EQ(run_line(session, "recipe run 01").error, "clear or save your data first");
    EXPECT_EQ(session.df->nrows(), rows);
}

// Every recipe runs without an error, twice in one session, and changes neither the folder nor
// anything but what it saves with replace.
TEST(Recipes, EveryRecipeRunsTwiceInOneSession) {
    ScratchFolder scratch;
    // The recipes' own scratch folders go to a temporary folder that must be empty after each.
    const std::filesystem::path temporary = scratch.path().string() + "-tmp";
    std::filesystem::create_directories(temporary);
    const char* const tmpdir_before = getenv("TMPDIR");
    const std::string kept = tmpdir_before ? tmpdir_before : "";
    setenv("TMPDIR", temporary.c_str(), 1);
    Session session;
    for (int round = 0; round < 2; ++round)
        for (const std::string& file : kShipped) {
            run_line(session, "clear");
            const testing::Outcome outcome = run_line(session, "recipe run " + file);
            EXPECT_EQ(outcome.error, "") << file;
            EXPECT_EQ(outcome.text.find("r(198)"), std::string::npos) << file << "\n"
                                                                      << outcome.text;
            EXPECT_EQ(outcome.text.find("r(999)"), std::string::npos) << file << "\n"
                                                                      << outcome.text;
            EXPECT_EQ(outcome.text.find("(stopped at line"), std::string::npos) << file;
            EXPECT_EQ(std::filesystem::current_path(), scratch.path()) << file;
            EXPECT_FALSE(session.snapshot) << file << " left a preserve";
            EXPECT_TRUE(std::filesystem::is_empty(temporary)) << file << " left files behind";
        }
    if (tmpdir_before)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
    std::filesystem::remove_all(temporary);
}

// What the recipes tell the reader to look at is there, and running one never writes among the
// user's files.
TEST(Recipes, ShowWhatTheyPointToAndLeaveTheUsersFolderAlone) {
    ScratchFolder scratch;
    // A file of the user's with the name recipe 5 saves under.
    std::ofstream(scratch.path() / "recipe05_dept_means.dta") << "mine";
    std::ofstream(scratch.path() / "dept_means.dta") << "mine too";
    Session session;

    // Recipe 4's rule hides cells, and the footnote it tells the reader to read is printed.
    const std::string published = run_line(session, "recipe run 04").text;
    EXPECT_NE(published.find("       <10 "), std::string::npos) << published;
    EXPECT_NE(published.find("(<10 = fewer than 10 observations; * = hidden"), std::string::npos)
        << published;

    // Recipe 2 says diff is the women's mean minus the men's: the t test's first group is the
    // women, as many as there are.
    EXPECT_NE(
        run_line(session, "recipe show 02").text.find("mean of the\n* first one (gender = Female)"),
        std::string::npos);
    run_line(session, "clear");
    const std::string gap = run_line(session, "recipe run 02").text;
    run_line(session, "count if gender == \"Female\"");
    const auto women = session.results.r.find("N");
    ASSERT_NE(women, session.results.r.end());
    EXPECT_NE(gap.find("gender = Female   Obs =      " +
                       text::thousands(static_cast<int64_t>(std::get<double>(women->second)))),
              std::string::npos)
        << gap;
    EXPECT_NE(gap.find("diff = mean(gender = Female) - mean(gender = Male)"), std::string::npos)
        << gap;

    // Recipe 5 merges on its lookup file without touching the user's files.
    run_line(session, "clear");
    const testing::Outcome merged = run_line(session, "recipe run 05");
    EXPECT_EQ(merged.error, "");
    EXPECT_EQ(merged.text.find("r(198)"), std::string::npos) << merged.text;
    EXPECT_EQ(io::read_whole_file((scratch.path() / "recipe05_dept_means.dta").string()), "mine");
    EXPECT_EQ(io::read_whole_file((scratch.path() / "dept_means.dta").string()), "mine too");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2u);  // the user's two files and nothing else

    // A copy run in the user's folder refuses rather than overwrite the file.
    run_line(session, "recipe copy 05");
    const std::string copied =
        session.run_script(io::read_whole_file((scratch.path() / "05_merge_check.do").string()));
    EXPECT_NE(copied.find("file recipe05_dept_means.dta already exists"), std::string::npos)
        << copied;
    EXPECT_EQ(io::read_whole_file((scratch.path() / "recipe05_dept_means.dta").string()), "mine");
}

}  // namespace
}  // namespace quobel::help
