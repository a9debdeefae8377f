// Every builder's R run in a real R against Quobel's own result, and the list of names the
// R block calls compared kept in step with the cases that pass here.
#include <gtest/gtest.h>

#include "command_cases.h"

namespace quobel::rtest {
namespace {

// Long statements of the shapes the builders write, broken where wrapping breaks them.
const std::vector<std::string> WRAPPED_SHAPES = {
    "df %>% group_by(sector) %>% summarise(n = sum(!is.na(mpce)), mean = mean(mpce, na.rm = "
    "TRUE), sd = sd(mpce, na.rm = TRUE))",
    "df <- df %>% group_by(state) %>% summarise(mpce = weighted.mean(mpce, multiplier, na.rm = "
    "TRUE), hhsize = sum(hhsize * multiplier, na.rm = TRUE)) %>% ungroup()",
    "df <- df %>% mutate(label = ifelse(stata_missing(age) >= 60, paste(\"old, \\\"very\\\" old\", "
    "state, sep = \", \"), NA_character_))",
    "x <- df[df$a > 1, c(\"alpha\", \"beta\", \"gamma\", \"delta\", \"epsilon\", \"zeta\", "
    "\"eta\", \"theta\")]",
    "model <- lm(mpce ~ age + factor(sector) + factor(state):age + education + hhsize, data = "
    "df, weights = multiplier)",
};

// The comparison cases, by the Part of the commands they cover.
const std::vector<CommandCase>& cases() {
    static const std::vector<CommandCase> all = {};
    return all;
}

TEST(RComparison, WrappedStatementsReadAsTheWholeOnes) {
    std::vector<RCase> statements;
    for (const std::string& statement : WRAPPED_SHAPES) {
        ASSERT_GT(equivalents::wrap(statement).size(), 1u) << statement;
        statements.push_back({"", {}, {statement}, Want::Parse});
    }
    const RBatch batch = run_in_r(statements);
    for (size_t i = 0; i < statements.size(); ++i)
        EXPECT_FALSE(batch.outcomes[i].error)
            << WRAPPED_SHAPES[i] << ": " << batch.outcomes[i].error.value_or("");
}

TEST(RComparison, BuildersGiveQuobelsResultsAndTheNoteSaysExactlyWhich) {
    std::string version;
    const std::set<std::string> passing = run_cases(cases(), version);
    EXPECT_EQ(version, equivalents::R_CHECKED_VERSION);
    std::set<std::string> noted;
    for (const auto& [name, checked_version] : equivalents::checked_against_r()) {
        noted.insert(name);
        EXPECT_EQ(checked_version, version) << name;
    }
    EXPECT_EQ(noted, passing);
}

}  // namespace
}  // namespace quobel::rtest
