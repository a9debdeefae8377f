#pragma once
// The manual builder: writes the HTML manual into a folder. Every page's examples run through
// a fresh session on the sample data, so the pages show their real output, and again with the
// pandas and R views switched on, so they show the same steps in pandas and in R. The chart
// pages draw their example with the one copy of D3 in the folder "charts".
//
// Hand-written prose and the examples of commands without a help entry come from a source
// folder (resources/manual-src). The output depends on nothing but the sources and the
// program: no dates, and no paths of the machine but one, the folder of the sample datasets
// that the pandas and R steps read (the folder `sysuse` reads); installing the manual in a
// package writes the package's own folder in its place (scripts/manual_paths.cmake).

#include <string>
#include <string_view>
#include <vector>

namespace quobel::help {

// One entry of the source folder's pages.txt, keyed by page stem.
struct ManualSource {
    std::string stem;
    std::string title;                  // the page's heading words, when not the stem's own
    std::vector<std::string> prose;     // paragraphs; `code` spans become code
    std::string dataset;                // the sample dataset the examples load, or ""
    std::vector<std::string> examples;  // command lines, in the order they run
    std::string document;               // a text (Markdown) the page is made from, by its path
                                        // from the source folder, or ""
};

// The entries of a pages.txt text: "== stem" opens one; "title:", "prose:", "dataset:" and
// "example:" and "document:" lines fill it; lines starting with "#" and blank lines are skipped. StataError
// for any other line, naming its number.
std::vector<ManualSource> parse_manual_sources(const std::string& text);

// The stem of every page the manual holds, in the contents page's order.
std::vector<std::string> manual_page_stems();

// One page's examples as the manual runs them, in a fresh session: the sysuse of its sample
// dataset, then its example lines.
struct PageExamples {
    std::string stem;
    std::vector<std::string> lines;
};

// The examples of every page that has some, in the contents page's order, from the source
// folder's pages.txt and the commands' help entries.
std::vector<PageExamples> manual_examples(const std::string& source_folder);

// The code one step adds to a page's "same steps" in pandas (language "python") or in R
// ("r"), given the prompt the line was typed at and what it printed: the line itself when it
// was typed in that language (with the imports or library a fresh start needs), otherwise
// the lines of the block the command printed in that language.
std::vector<std::string> step_code(std::string_view language, std::string_view prompt,
                                   const std::string& line, const std::string& output);

// Writes every page, the style sheet and charts/d3.v7.min.js into `folder` (made when
// missing); pages already there are replaced. Examples run in a scratch folder that is removed
// afterwards. StataError when a source is missing or malformed.
void build_manual(const std::string& folder, const std::string& source_folder);

}  // namespace quobel::help
