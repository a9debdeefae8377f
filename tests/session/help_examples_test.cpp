// The example sessions of the long help texts run as printed on the sample datasets: every
// line at a ". " or ">>> " prompt, in order, in a fresh session and a fresh folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "session/help_texts.h"
#include "session/session.h"

namespace quobel {
namespace {

namespace fs = std::filesystem;

// The lines typed in a help text's examples, without their indent and prompt.
std::vector<std::string> typed_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        for (const char* prompt : {"    . ", "    >>> "})
            if (line.starts_with(prompt)) lines.push_back(line.substr(std::string(prompt).size()));
    }
    return lines;
}

TEST(HelpExamples, EveryTypedLineRunsOnTheSampleData) {
    struct Case {
        const char* topic;
        const std::string& text;
        const char* dataset;  // loaded first when the example does not load one itself
    };
    const Case cases[] = {
        {"set language", LANGUAGE_HELP, ""},
        {"set show", SHOW_HELP, "quob.sample01"},
        {"set mincell", MINCELL_HELP, ""},
        {"merge", MERGE_HELP, ""},
        {"svy: regress", SVY_REGRESS_HELP, "quob.sample02"},
        {"svy: tabulate", SVY_TABULATE_HELP, "quob.sample02"},
        {"survival", SURVIVAL_HELP, ""},
        {"time series", TIMESERIES_HELP, ""},
    };
    setenv("QUOBEL_NO_BROWSER", "1", 1);
    for (const Case& c : cases) {
        std::string pattern = (fs::temp_directory_path() / "quobel-help-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const fs::path before = fs::current_path();
        fs::current_path(pattern);
        Session session;
        if (*c.dataset) session.run(std::string("sysuse ") + c.dataset + ", clear");
        const std::vector<std::string> lines = typed_lines(c.text);
        EXPECT_FALSE(lines.empty()) << c.topic;
        for (const std::string& line : lines) {
            const std::string output = session.run(line);
            EXPECT_EQ(session.return_code, 0) << c.topic << ": `" << line << "`\n" << output;
        }
        fs::current_path(before);
        fs::remove_all(pattern);
    }
}

}  // namespace
}  // namespace quobel
