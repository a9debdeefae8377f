// The mark of data changed since they were last read or saved: set by every command that
// changes the rows, columns, values or labels, in every language mode and whether the command
// worked or not; left alone by commands that only look; cleared by use, sysuse, save and clear.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/errors.h"
#include "session/data_changes.h"
#include "session/session.h"

namespace quobel {
namespace {

namespace fs = std::filesystem;

// A session with the labelled staff sample read (mark clear).
struct Loaded {
    Session session;
    Loaded() { session.run("sysuse quob.sample03, clear"); }
};

// The mark after one line (which may fail) run on freshly read data, in the language given.
bool marks(const std::string& line, const std::string& language = "stata") {
    Loaded loaded;
    Session& session = loaded.session;
    EXPECT_FALSE(session.data_changed);
    if (language != "stata") session.run("set language " + language);
    try {
        session.run(line);
    } catch (const std::exception&) {
        // A failure that changed nothing leaves the mark as it was.
    }
    return session.data_changed;
}

TEST(DataChanged, CommandsThatOnlyLookLeaveTheMark) {
    for (const char* line : {"describe",
                             "summarize salary",
                             "tabulate dept",
                             "list id in 1/3",
                             "count if age > 30",
                             "browse salary",
                             "codebook dept",
                             "regress salary age",
                             "display 1 + 1",
                             "local a = 3",
                             "preserve",
                             "misstable summarize",
                             "isid id",
                             "duplicates report id",
                             "tabstat salary, by(dept)",
                             "correlate salary age",
                             "set show python on",
                             "nosuchcommand",
                             "generate salary = 1",
                             "replace nosuch = 1",
                             "capture drop nosuch"})
        EXPECT_FALSE(marks(line)) << line;
    EXPECT_FALSE(marks("df.describe()", "python"));
    EXPECT_FALSE(marks("len(df)", "python"));
    EXPECT_FALSE(marks("df %>% count(dept)", "r"));
}

TEST(DataChanged, CommandsThatChangeTheDataSetTheMark) {
    for (const char* line :
         {"generate double pay = salary * 1.1", "replace age = age + 1 in 1", "drop tenure_months",
          "keep id salary", "rename age years", "sort salary", "label variable age \"Years\"",
          "label define yesno 0 \"No\" 1 \"Yes\"", "label values left", "recode level (5 = 4)",
          "order salary", "collapse (mean) salary, by(dept)", "drop if age > 40",
          "bysort dept: generate n = _n"})
        EXPECT_TRUE(marks(line)) << line;
    EXPECT_TRUE(marks("df['bonus'] = df['salary'] * 0.1", "python"));
    EXPECT_TRUE(marks("df <- df %>% filter(age > 40)", "r"));
}

TEST(DataChanged, ReadingSavingAndClearingClearTheMark) {
    const fs::path folder = fs::temp_directory_path() / "quobel-data-changed-test";
    fs::create_directories(folder);
    const std::string file = (folder / "staff.dta").string();
    Session session;
    session.run("sysuse quob.sample03, clear");
    int changes = 0;
    const auto change = [&session, &changes] {
        session.run("generate byte changed" + std::to_string(++changes) + " = 1");
        ASSERT_TRUE(session.data_changed);
    };
    change();
    session.run("save \"" + file + "\", replace");
    EXPECT_FALSE(session.data_changed);
    change();
    session.run("use \"" + file + "\", clear");
    EXPECT_FALSE(session.data_changed);
    change();
    session.run("sysuse quob.sample04, clear");
    EXPECT_FALSE(session.data_changed);
    change();
    session.run("clear");
    EXPECT_FALSE(session.data_changed);

    // A save or use that fails clears nothing; once set, the mark stays through any command.
    session.run("sysuse quob.sample03, clear");
    change();
    EXPECT_THROW(session.run("use \"" + (folder / "nosuch.dta").string() + "\", clear"),
                 std::exception);
    EXPECT_TRUE(session.data_changed);
    session.run("capture save \"" + (folder / "nosuch" / "x.dta").string() + "\"");
    EXPECT_TRUE(session.data_changed);
    session.run("summarize age");
    EXPECT_TRUE(session.data_changed);
    fs::remove_all(folder);
}

TEST(DataChanged, ReadsOrWritesTheData) {
    for (const char* name : {"use", "sysuse", "save", "clear"})
        EXPECT_TRUE(reads_or_writes_the_data(name)) << name;
    for (const char* name : {"import", "export", "generate", "preserve", "restore", "saveold"})
        EXPECT_FALSE(reads_or_writes_the_data(name)) << name;
}

}  // namespace
}  // namespace quobel
