// Every docs/ page that a message, a note or a help text names is in the source tree and says
// what the text promises.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "charts/catalogue.h"
#include "charts/rendering.h"
#include "io/file_access.h"

namespace quobel {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = QUOBEL_SOURCE_DIR;

std::set<std::string> named_docs() {
    const std::regex named(R"(docs/[A-Za-z0-9_.-]*[A-Za-z0-9_-]\.md)");
    std::set<std::string> docs;
    for (const char* folder : {"src", "resources"})
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
            if (!entry.is_regular_file() ||
                entry.path().string().find("/resources/manual") != std::string::npos)
                continue;
            const std::string text = io::read_whole_file(entry.path().string());
            for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it)
                docs.insert(it->str());
        }
    return docs;
}

std::string doc(const std::string& name) {
    return io::read_whole_file((kSource / name).string());
}

std::set<std::string> words_of(const std::string& text) {
    std::set<std::string> words;
    const std::regex word("[a-z]+");
    for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it)
        words.insert(it->str());
    return words;
}

TEST(NamedDocs, EveryNamedPageExists) {
    const std::set<std::string> docs = named_docs();
    for (const char* expected :
         {"docs/semantics.md", "docs/python-reference.md", "docs/r-equivalents.md"})
        EXPECT_TRUE(docs.contains(expected)) << expected;
    for (const std::string& name : docs) {
        ASSERT_TRUE(fs::is_regular_file(kSource / name)) << name;
        EXPECT_FALSE(doc(name).empty()) << name;
    }
}

TEST(NamedDocs, EachSaysWhatItsPointerPromises) {
    // tabstat's weighted note sends the reader for the pandas of a weighted tabstat.
    const std::string python = doc("docs/python-reference.md");
    EXPECT_NE(python.find("## Weighted tabstat"), std::string::npos);
    EXPECT_NE(python.find("# no pandas form for tabstat with weights -- see docs/python-reference.md"),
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
