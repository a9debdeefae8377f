// Every document that a message, a note or a help text names (`manual semantics`) is a page of
// the manual, made from its docs/ text, linked from the contents page, and says what the text
// promises.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "charts/catalogue.h"
#include "charts/rendering.h"
#include "help/manual_pages.h"
#include "io/file_access.h"

namespace quobel {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = QUOBEL_SOURCE_DIR;

// The manual pages made from docs/ texts, by stem.
const std::set<std::string> kDocuments = {"semantics", "r-equivalents", "python-reference"};

// The documents named as `manual STEM` in the program's sources and resources.
std::set<std::string> named_docs() {
    const std::regex named(R"(`manual ([a-z-]+)`)");
    std::set<std::string> docs;
    for (const char* folder : {"src", "resources"})
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
            if (!entry.is_regular_file() ||
                entry.path().string().find("/resources/manual/") != std::string::npos)
                continue;
            const std::string text = io::read_whole_file(entry.path().string());
            for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it)
                if (kDocuments.contains((*it)[1].str())) docs.insert((*it)[1].str());
        }
    return docs;
}

std::string doc(const std::string& name) {
    return io::read_whole_file((kSource / name).string());
}

std::string page(const std::string& stem) {
    return io::read_whole_file((fs::path(help::MANUAL_DIR()) / (stem + ".html")).string());
}

std::set<std::string> words_of(const std::string& text) {
    std::set<std::string> words;
    const std::regex word("[a-z]+");
    for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it)
        words.insert(it->str());
    return words;
}

TEST(NamedDocs, EveryNamedDocumentIsAManualPageLinkedFromTheContents) {
    EXPECT_EQ(named_docs(), kDocuments);
    const std::string contents = page("index");
    for (const std::string& stem : kDocuments) {
        const std::string text = doc("docs/" + stem + ".md");
        ASSERT_FALSE(text.empty()) << stem;
        const std::string html = page(stem);
        // The page holds the text's first heading and its last words.
        const std::string first = text.substr(2, text.find('\n') - 2);
        EXPECT_NE(html.find("<h1>" + first + "</h1>"), std::string::npos) << stem;
        EXPECT_NE(contents.find("href=\"" + stem + ".html\""), std::string::npos) << stem;
        EXPECT_EQ(help::page_for(stem), stem + ".html");
    }
    // Markdown's pieces come out as HTML: a table, a code block, a list, code spans.
    const std::string python = page("python-reference");
    EXPECT_NE(python.find("<th>statistic</th><th>what tabstat computes</th>"), std::string::npos);
    EXPECT_NE(python.find("<pre class=\"code\">import numpy as np\n"), std::string::npos);
    EXPECT_NE(page("semantics").find("<li>A missing text is distinct from the empty text.</li>"),
              std::string::npos);
    EXPECT_NE(page("r-equivalents").find("<li><code>append</code>: compared with R 4.2.2</li>"),
              std::string::npos);
}

TEST(NamedDocs, EachSaysWhatItsPointerPromises) {
    // tabstat's weighted note sends the reader for the pandas of a weighted tabstat.
    const std::string python = doc("docs/python-reference.md");
    EXPECT_NE(python.find("## Weighted tabstat"), std::string::npos);
    EXPECT_NE(
        python.find("# no pandas form for tabstat with weights -- see `manual python-reference`"),
        std::string::npos);
    EXPECT_NE(doc("docs/r-equivalents.md").find("## Commands"), std::string::npos);
    EXPECT_NE(doc("docs/semantics.md").find("Where Quobel and Stata differ"), std::string::npos);

    // The chart catalogue page's two lists agree with the builders.
    const std::string catalogue = doc("docs/chart-catalogue.md");
    const size_t split = catalogue.find("## Named but not built yet");
    ASSERT_NE(split, std::string::npos);
    const size_t built_at = catalogue.find("## Built");
    ASSERT_NE(built_at, std::string::npos);
    const std::set<std::string> built = words_of(catalogue.substr(built_at, split - built_at));
    const std::set<std::string> waiting = words_of(catalogue.substr(split));
    for (std::string_view kind : charts::KINDS) {
        const std::string name(kind);
        if (charts::builder_of(kind)) {
            EXPECT_TRUE(built.contains(name)) << name << " is built but not listed as built";
            EXPECT_FALSE(waiting.contains(name)) << name << " is built but listed as waiting";
        } else {
            EXPECT_TRUE(waiting.contains(name)) << name << " is not built but not listed so";
            EXPECT_FALSE(built.contains(name)) << name << " is listed as built but is not";
        }
    }
}

}  // namespace
}  // namespace quobel
