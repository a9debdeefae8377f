// docs/r-equivalents.md, which the "no R form" line points to, lists every command with an R
// builder and says whether its R is compared with a real R, in step with the registry.
#include <gtest/gtest.h>

#include <fstream>

#include "equivalents/r_block.h"

namespace quobel::equivalents {
namespace {

TEST(REquivalentsDocument, HasOneLinePerCoveredCommandWithItsComparison) {
    std::ifstream document(std::string(QUOBEL_TEST_DATA) + "/../docs/r-equivalents.md");
    ASSERT_TRUE(document) << "docs/r-equivalents.md is missing";
    std::vector<std::string> listed;
    for (std::string line; std::getline(document, line);)
        if (line.starts_with("- `")) listed.push_back(line);
    std::vector<std::string> expected;
    for (const std::string& name : covered()) {
        std::string shown = name;
        if (shown.starts_with("svy_")) shown = "svy: " + shown.substr(4);
        const auto checked = checked_against_r().find(name);
        expected.push_back("- `" + shown + "`: " +
                           (checked == checked_against_r().end()
                                ? std::string("not compared with R")
                                : "compared with R " + checked->second));
    }
    EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace quobel::equivalents
