// The manual command: the page a topic means, whether it is there, the command's answers and
// messages, and the file URL the desktop opener is handed.
#include "help/manual_pages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../data/data_session.h"
#include "graph/page_files.h"
#include "session/session.h"

namespace quobel::help {
namespace {

namespace fs = std::filesystem;

// The result is a name made from the topic's text, not a promise that the page is there:
// frobnicate still gives frobnicate.html. Case and extra blanks don't count, so "  Set   MinCell "
// becomes set-mincell.html. A short form such as su resolves to its command, and words after a
// command drop out, as in summarize detail.
TEST(ManualPages, PageForFollowsTopicsSurveyFormsChartsAndCommands) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "index.html"},
        {"   ", "index.html"},
        {"contents", "index.html"},
        {"index", "index.html"},
        {"Gallery", "charts.html"},
        {"missing", "expressions.html"},
        {"limits", "limitations.html"},
        {"svy: mean", "svy-mean.html"},
        {"svy:mean", "svy-mean.html"},
        {"SVY  Mean", "svy-mean.html"},
        {"svy: tabulate", "svy-tabulate.html"},
        {"graph bar", "graph-bar.html"},
        {"graph twoway scatter", "graph-scatter.html"},
        {"graph", "graph.html"},  // no blank after the word: the command's own page
        {"coefplot", "graph-coefplot.html"},
        {"su", "summarize.html"},
        {"summarize detail", "summarize.html"},
        {"TAB", "tabulate.html"},
        {"frobnicate", "frobnicate.html"},
        {"s", "s.html"},  // ambiguous: kept as typed
        {"display", "display.html"},
        {"svy_tabulate", "svy-tabulate.html"},
        {"set show", "set-show.html"},  // the topic wins over the command set
        {"set", "set.html"},
        {"r", "set-show.html"},
        {"python", "set-language.html"},
        {"  Set   MinCell ", "set-mincell.html"},
    };
    for (const auto& [topic, page] : cases) EXPECT_EQ(page_for(topic), page) << topic;
}

// A manual folder of its own, and the opener replaced by one that records the URLs.
class ManualCommand : public ::testing::Test {
  protected:
    // Its parent carries the process id, so test processes running side by side don't share a
    // folder. Set-up and clean-up remove that parent, not just this folder.
    fs::path folder;
    std::vector<std::string> opened;
    // Empty when the variable was not set at all, which differs from set to empty text; TearDown
    // needs the difference to restore either state.
    std::optional<std::string> browser_before;
    Session session;

    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("quobel manual " + std::to_string(getpid())) / "Apps #2?%";
        // A run that ended before TearDown may have left a folder under the same process id.
        fs::remove_all(folder.parent_path());
        // Makes the whole chain of folders, and a directory with a page's name, so that a check by
        // name alone would wrongly accept it.
        fs::create_directories(folder / "a-folder.html");
        for (const char* page : {"index.html", "summarize.html", "svy-mean.html"})
            std::ofstream(folder / page) << "<p>page</p>";
        set_manual_dir(folder.string());
        // The lambda holds this fixture's address, so TearDown must replace the opener before the
        // fixture is destroyed.
        graph::set_url_opener([this](const std::string& url) { opened.push_back(url); });
        // The value is copied into a string because getenv's pointer may not survive the unsetenv
        // that follows.
        if (const char* value = std::getenv("QUOBEL_NO_BROWSER")) browser_before = value;
        unsetenv("QUOBEL_NO_BROWSER");
    }
    void TearDown() override {
        graph::set_url_opener(nullptr);
        set_manual_dir("");
        if (browser_before)
            setenv("QUOBEL_NO_BROWSER", browser_before->c_str(), 1);
        else
            unsetenv("QUOBEL_NO_BROWSER");
        fs::remove_all(folder.parent_path());
    }
    testing::Outcome run(const std::string& line) { return testing::run_line(session, line); }
};

TEST_F(ManualCommand, ExistsOnlyForRegularFilesOfTheFolder) {
    EXPECT_FALSE(exists(std::nullopt));
    EXPECT_FALSE(exists(std::string()));
    EXPECT_FALSE(exists(std::string("a-folder.html")));
    EXPECT_FALSE(exists(std::string("nothing.html")));
    EXPECT_TRUE(exists(std::string("summarize.html")));
    // The same page name now fails, so the answer depends on the folder set at the time of the
    // call.
    set_manual_dir((folder / "gone").string());
    EXPECT_FALSE(exists(std::string("summarize.html")));
}

TEST_F(ManualCommand, WithoutTheBrowserItNamesThePage) {
    setenv("QUOBEL_NO_BROWSER", "1", 1);
    const std::string index = "(manual page: " + (folder / "index.html").string() + ")";
    for (const char* line : {"manual", "manual contents", "man index", "manua   "})
        EXPECT_EQ(run(line).text, index) << line;
    EXPECT_EQ(run("manual su").text, "(manual page: " + (folder / "summarize.html").string() + ")");
    for (const char* line : {"manual svy: mean", "manual svy:mean", "manual SVY MEAN"})
        EXPECT_EQ(run(line).text, "(manual page: " + (folder / "svy-mean.html").string() + ")")
            << line;
    EXPECT_TRUE(opened.empty());
}

TEST_F(ManualCommand, OtherwiseTheOpenerGetsAnEncodedFileUrl) {
    // None of these values turns the browser off: " 1" with its leading blank and the empty text
    // count as little as "0".
    for (const char* value : {"0", "true", " 1", ""}) {
        setenv("QUOBEL_NO_BROWSER", value, 1);
        // Emptied each round, so that a size of one means exactly one call for this value.
        opened.clear();
        EXPECT_EQ(run("manual summarize").text, "(opened summarize.html in your browser)") << value;
        // An assertion rather than an expectation, since opened[0] below must not be read from an
        // empty vector.
        ASSERT_EQ(opened.size(), 1u) << value;
        // Blanks, #, ? and % escaped, so the browser opens this file and not another.
        EXPECT_EQ(opened[0], "file://" + folder.parent_path().parent_path().string() +
                                 "/quobel%20manual%20" + std::to_string(getpid()) +
                                 "/Apps%20%232%3F%25/summarize.html");
    }
    unsetenv("QUOBEL_NO_BROWSER");
    opened.clear();
    EXPECT_EQ(run("manual").text, "(opened index.html in your browser)");
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ManualCommand, MessagesForAMissingPageOrManual) {
    setenv("QUOBEL_NO_BROWSER", "1", 1);
    // The message keeps the topic's case but closes up its blanks: "  graph   Bar  " is reported
    // as graph Bar. The directory a-folder.html counts as no page.
    const std::pair<const char*, const char*> missing[] = {
        {"manual Frobnicate", "Frobnicate"},
        {"manual   graph   Bar  ", "graph Bar"},
        {"manual a-folder", "a-folder"},
    };
    for (const auto& [line, topic] : missing)
        EXPECT_EQ(run(line).error, std::string("no manual page for ") + topic +
                                       "; type `manual` for the contents, or `help` for the list")
            << line;
    // Options and ranges are refused even though the page for summarize exists.
    EXPECT_EQ(run("manual summarize, detail").error,
              "option detail not allowed; manual takes no options");
    EXPECT_EQ(run("manual summarize in 1/2").error, "manual does not take if or in");

    // The folder and its other pages remain, so the complaint is about one page, not an unbuilt
    // manual.
    fs::remove(folder / "index.html");
    EXPECT_EQ(run("manual").error,
              "no manual page for the manual; type `manual` for the contents, or `help` for "
              "the list");

    // With the folder itself absent, the topic no longer matters: known, empty and unknown ones
    // all get the same message.
    set_manual_dir((folder / "gone").string());
    const std::string not_built =
        "the manual is not built here. From a source checkout, run:\n    make manual";
    for (const char* line : {"manual summarize", "manual", "manual frobnicate"})
        EXPECT_EQ(run(line).error, not_built) << line;
    EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace quobel::help
