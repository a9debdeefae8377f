// The example sessions of the long help texts run as printed from a fresh start: every line at
// a ". ", ">>> " or "> " prompt, in order, in a fresh session and a fresh folder, with nothing
// loaded first. An excerpt of output printed under a line is what that line prints.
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

struct Typed {
    std::string line;
    std::vector<std::string> excerpt;  // the output lines shown under it, without the indent
};

std::string right_trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

// The lines typed in a help text's examples, without their indent and prompt, each with the
// output shown under it (the indented lines up to the next empty line). Lines holding "..."
// stand for output left out and are not excerpts.
std::vector<Typed> typed_lines(const std::string& text) {
    std::vector<Typed> typed;
    std::istringstream in(text);
    bool in_session = false;
    for (std::string line; std::getline(in, line);) {
        bool prompt_found = false;
        for (const char* prompt : {"    . ", "    >>> ", "    > "})
            if (line.starts_with(prompt)) {
                typed.push_back({line.substr(std::string(prompt).size()), {}});
                prompt_found = in_session = true;
                break;
            }
        if (prompt_found) continue;
        // An empty line ends the output shown under a line: what follows is the text's own.
        if (!line.starts_with("    ")) in_session = false;
        if (in_session && line.starts_with("    ") && line.find("...") == std::string::npos &&
            !right_trimmed(line).empty())
            typed.back().excerpt.push_back(right_trimmed(line.substr(4)));
    }
    return typed;
}

// The text with every run of white space made one blank: a help text may break a long printed
// line in two.
std::string single_spaced(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

TEST(HelpExamples, EveryTypedLineRunsFromAFreshStartAndPrintsItsExcerpt) {
    struct Case {
        const char* topic;
        const std::string& text;
    };
    const Case cases[] = {
        {"set language", LANGUAGE_HELP},    {"set show", SHOW_HELP},
        {"set mincell", MINCELL_HELP},      {"merge", MERGE_HELP},
        {"svy: regress", SVY_REGRESS_HELP}, {"svy: tabulate", SVY_TABULATE_HELP},
        {"survival", SURVIVAL_HELP},        {"time series", TIMESERIES_HELP},
    };
    setenv("QUOBEL_NO_BROWSER", "1", 1);
    for (const Case& c : cases) {
        std::string pattern = (fs::temp_directory_path() / "quobel-help-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const fs::path before = fs::current_path();
        fs::current_path(pattern);
        Session session;
        const std::vector<Typed> typed = typed_lines(c.text);
        EXPECT_FALSE(typed.empty()) << c.topic;
        for (const Typed& step : typed) {
            const std::string output = session.run(step.line);
            EXPECT_EQ(session.return_code, 0) << c.topic << ": `" << step.line << "`\n" << output;
            const std::string printed = single_spaced(output);
            for (const std::string& shown : step.excerpt)
                EXPECT_NE(printed.find(single_spaced(shown)), std::string::npos)
                    << c.topic << ": `" << step.line << "` does not print\n"
                    << shown << "\nit prints\n"
                    << output;
        }
        fs::current_path(before);
        fs::remove_all(pattern);
    }
}

}  // namespace
}  // namespace quobel
