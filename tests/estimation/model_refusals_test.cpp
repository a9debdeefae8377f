// What every model command refuses before it fits: malformed factor-variable terms, c. on a
// text variable, terms or designs past their limits, and variables holding infinite values; a
// refused command keeps the earlier e() results and coefficient table.
#include <gtest/gtest.h>

#include "estimation/formula/factor_notation.h"
#include "session/session.h"
#include "session_lines.h"

namespace quobel::estimation {
namespace {

using testing::failure_of;
using testing::load;

// Each model command with its dependent variable, so one line can be built per command.
const std::vector<std::pair<std::string, std::string>> kModels = {
    {"regress", "y"}, {"svy: regress", "y"}, {"logit", "b"},   {"probit", "b"}, {"poisson", "n"},
    {"nbreg", "n"},   {"ologit", "n"},       {"oprobit", "n"}, {"mlogit", "n"}, {"stcox", ""},
};

class ModelRefusals : public ::testing::Test {
  protected:
    void SetUp() override {
        load(session,
             "pd.DataFrame({'y': [1.0, 3.0, 2.0, 5.0, 4.0, 6.0, 8.0, 7.0], "
             "'b': [0, 1, 0, 1, 1, 0, 1, 0], 'n': [0, 2, 1, 0, 2, 1, 2, 0], "
             "'x': [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0], "
             "'g': [1, 2, 1, 2, 1, 2, 1, 2], 's': ['a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'], "
             "'hx': [1.0, 2.0, float('inf'), 4.0, 5.0, 6.0, 7.0, 8.0], "
             "'t': [3.0, 5.0, 2.0, 8.0, 4.0, 9.0, 6.0, 7.0], 'd': [1, 0, 1, 1, 0, 1, 1, 0]})");
        session.run("svyset _n");
        session.run("stset t, failure(d)");
        session.run("replace hx = . in 2");
    }
    std::string line(const std::pair<std::string, std::string>& model,
                     const std::string& rest) const {
        return model.first + (model.second.empty() ? "" : " " + model.second) + " " + rest;
    }
    Session session;
};

TEST_F(ModelRefusals, EveryModelRefusesTheSameTerms) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x #", "invalid factor-variable term '#'"},
        {"x ##", "invalid factor-variable term '##'"},
        {"i.", "invalid factor-variable term 'i.'"},
        {"x c.", "invalid factor-variable term 'c.'"},
        {"i.g#c.x#", "invalid factor-variable term 'i.g#c.x#'"},
        {"x##", "invalid factor-variable term 'x##'"},
        {"i.g###x", "invalid factor-variable term 'i.g###x'"},
        // Malformed terms are refused before columns are looked up.
        {"nosuch #", "invalid factor-variable term '#'"},
        {"c.s", "c. needs a numeric variable: s is text"},
        {"i.g#c.s", "c. needs a numeric variable: s is text"},
        {"x hx", "hx holds infinite values"},
        {"c.x#c.hx", "hx holds infinite values"},
        {"i.hx", "hx holds infinite values"},
    };
    for (const auto& model : kModels) {
        for (const auto& [rest, message] : cases) {
            const std::string command = line(model, rest);
            SCOPED_TRACE(command);
            EXPECT_EQ(failure_of(session, command), message);
        }
    }
}

TEST_F(ModelRefusals, InfinityOutsideTheSampleIsNoFault) {
    // The infinite value sits in row 3: an `if` that leaves it out, and a row left out for a
    // missing value elsewhere, fit as usual.
    for (const auto& model : kModels) {
        SCOPED_TRACE(model.first);
        EXPECT_EQ(failure_of(session, line(model, "hx if x != 3")), "(ran)");
    }
    EXPECT_EQ(failure_of(session, "regress hx x"), "hx holds infinite values");
    EXPECT_EQ(failure_of(session, "regress y x [aw=hx]"), "hx holds infinite values");
    EXPECT_EQ(failure_of(session, "regress y x [pw=hx + 1]"), "hx + 1 holds infinite values");
    EXPECT_EQ(failure_of(session, "regress y x [aw=hx] if x != 3"), "(ran)");
}

TEST_F(ModelRefusals, SizesAreCountedBeforeAnythingIsBuilt) {
    std::string chain16 = "c.x";
    for (int i = 0; i < 15; ++i) chain16 += "##c.x";
    std::string joined = "i.g";
    for (int i = 0; i < 10; ++i) joined += "#i.g";
    std::string many;
    for (int i = 0; i < 1001; ++i) many += " x";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {chain16, chain16 + " expands to 65,535 terms; a model takes at most 1,000"},
        {joined, joined + " joins 11 variables; an interaction takes at most 10"},
        {many, "the model has 1,001 terms; a model takes at most 1,000"},
    };
    for (const auto& model : kModels) {
        for (const auto& [rest, message] : cases) {
            SCOPED_TRACE(model.first + " " + rest.substr(0, 20));
            EXPECT_EQ(failure_of(session, line(model, rest)), message);
        }
    }
    // The longest interaction allowed is a tenth power.
    std::string power = "c.x";
    for (int i = 1; i < 10; ++i) power += "#c.x";
    EXPECT_EQ(failure_of(session, "regress y " + power), "(ran)");
}

TEST(ModelDesign, TooLargeForMemoryNamesTheTerm) {
    // 20,000 levels over a million rows would need 160 GB: refused before any column exists.
    Session session;
    load(session,
         "pd.DataFrame({'id': np.arange(1000000) % 20000, 'y': np.arange(1000000) % 7 * 1.5, "
         "'x': np.arange(1000000) % 11 * 1.0})");
    EXPECT_EQ(failure_of(session, "regress y x i.id"),
              "i.id has 20,000 levels: the design would need 160 GB");
    EXPECT_EQ(failure_of(session, "logit x i.id"),
              "i.id has 20,000 levels: the design would need 160 GB");
    EXPECT_EQ(failure_of(session, "regress y i.id#c.x"),
              "i.id#c.x makes 20,000 columns: the design would need 160 GB");
}

TEST_F(ModelRefusals, ARefusalKeepsTheEarlierResults) {
    session.run("regress y x");
    const ResultMap before = session.results.e;
    const auto table = session.coef_table;
    for (const auto& model : kModels) {
        for (const std::string rest : {"x #", "hx", "c.s"}) {
            const std::string command = line(model, rest);
            SCOPED_TRACE(command);
            EXPECT_NE(failure_of(session, command), "(ran)");
            EXPECT_EQ(session.results.e, before);
            EXPECT_EQ(session.coef_table, table);
        }
    }
}

}  // namespace
}  // namespace quobel::estimation
