// The refusals of logit, probit, poisson, nbreg, ologit, oprobit and mlogit, and what a failed
// fit leaves: the stored results and the coefficient table of the last model that succeeded.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "session/session.h"

namespace quobel::estimation {
namespace {

// The message of the error a line raises, or "" when it runs.
std::string failure_of(Session& session, const std::string& line) {
    // Catches the program's own Error type alone; another exception escapes and fails the test
    // instead of being taken for a refusal.
    try {
        session.run(line);
    } catch (const Error& error) {
        return error.what();
    }
    return "";
}

class LikelihoodMessages : public ::testing::Test {
  protected:
    // The data are built as a pandas frame in Python mode, and the session must then be switched
    // back, because the tested lines are Stata commands.
    void SetUp() override {
        session.run("set language python");
        // The columns are shaped for particular refusals. sep is 0 up to x = 5 and 1 from 6 on, a
        // perfect split. tied has the value 5 on both sides of the step in quasi, so just that tie
        // overlaps. lvl is 3 in the second and fourth rows, where y is 1 both times. coded holds 1
        // and 2 but no 0, and n has one negative count.
        session.run(
            "df = pd.DataFrame({\"y\": [0, 1, 0, 1, 1, 0, 1, 1, 0, 1], "
            "\"x\": [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0], "
            "\"z\": [2.0, 1.0, 4.0, 3.0, 6.0, 5.0, 8.0, 7.0, 10.0, 9.0], "
            "\"sep\": [0, 0, 0, 0, 0, 1, 1, 1, 1, 1], "
            "\"quasi\": [0, 0, 0, 0, 0, 1, 1, 1, 1, 1], "
            "\"tied\": [1.0, 2.0, 3.0, 4.0, 5.0, 5.0, 6.0, 7.0, 8.0, 9.0], "
            "\"one\": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1], "
            "\"t\": [\"a\", \"b\", \"a\", \"b\", \"a\", \"b\", \"a\", \"b\", \"a\", \"b\"], "
            "\"n\": [0, 1, 2, -1, 3, 0, 1, 2, 1, 4], "
            "\"w\": [1.0, 2.0, 1.0, 2.0, 1.0, 2.0, 1.0, 2.0, 1.0, 2.0], "
            "\"coded\": [1, 2, 1, 2, 2, 1, 2, 2, 1, 2], "
            "\"lvl\": [1, 3, 2, 3, 1, 1, 1, 2, 2, 2]})");
        session.run("set language stata");
    }
    // Each test gets a new fixture object, so results stored by one test do not reach the next.
    Session session;
};

TEST_F(LikelihoodMessages, RefusalsNameTheFault) {
    // Where a line has two faults, the expected message shows which check comes first: a missing
    // variable is reported before unsupported weights. The pattern x* is refused as a name, not
    // expanded, and the condition x == 2 | x == 4 picks two rows where y is 1, so the outcome is
    // constant.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"logit y", "logit needs a dependent variable and at least one regressor"},
        {"logit", "logit needs a dependent variable and at least one regressor"},
        {"nbreg y", "nbreg needs a dependent variable and at least one regressor"},
        {"oprobit y", "oprobit needs a dependent variable and at least one regressor"},
        {"mlogit y", "mlogit needs a dependent variable and at least one regressor"},
        {"logit nosuch x", "variable nosuch not found"},
        {"logit y x*", "variable x* not found"},
        {"logit y nosuch [pw=w]", "variable nosuch not found"},
        {"logit y x [pw=w]",
         "weights are not supported in logit yet -- only regress takes them. See "
         "`manual semantics`"},
        {"oprobit y x [aw=w]",
         "weights are not supported in oprobit yet -- only regress takes them. See "
         "`manual semantics`"},
        {"logit y x if x > 100", "no observations"},
        {"logit t x", "t is not numeric"},
        {"probit t x", "t is not numeric"},
        {"poisson t x", "t is not numeric"},
        {"ologit t x", "t is not numeric"},
        {"logit one x", "outcome does not vary"},
        {"probit y x if x == 2 | x == 4", "outcome does not vary"},
        {"ologit one x", "outcome does not vary"},
        {"oprobit one x", "outcome does not vary"},
        {"mlogit one x", "outcome does not vary"},
        {"logit sep x", "sep is predicted perfectly by the regressors; the estimates do not exist"},
        {"probit sep x",
         "sep is predicted perfectly by the regressors; the estimates do not exist"},
        {"logit coded x",
         "outcome does not vary; 0 = negative outcome, all other nonmissing values = positive "
         "outcome"},
        {"mlogit sep x",
         "sep is predicted perfectly by the regressors; the estimates do not exist"},
        // Quasi-separation: a term whose coefficient runs off to infinity is named.
        {"logit quasi tied", "tied predicts quasi perfectly; the coefficient is infinite"},
        {"probit quasi tied", "tied predicts quasi perfectly; the coefficient is infinite"},
        {"mlogit quasi tied", "tied predicts quasi perfectly; the coefficient is infinite"},
        {"logit y i.lvl", "lvl=3 predicts y perfectly; the coefficient is infinite"},
        {"probit y x i.lvl", "lvl=3 predicts y perfectly; the coefficient is infinite"},
        {"mlogit y i.lvl", "lvl=3 predicts y perfectly; the coefficient is infinite"},
        {"poisson n x", "n has negative values"},
        {"nbreg n x", "n has negative values"},
        {"mlogit y x, baseoutcome(9)", "baseoutcome(9) is not a value of y"},
        {"mlogit y x if x < 3, baseoutcome(1.5)", "baseoutcome(1.5) is not a value of y"},
        {"mlogit y x, baseoutcome(a)", "baseoutcome(a) is not a value of y"},
        {"logit y x, robust", "option robust not allowed; logit takes no options"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        // The whole text is compared, and a line that runs gives an empty string, so a refusal
        // that disappears fails as well.
        EXPECT_EQ(failure_of(session, line), message);
    }
}

TEST(LikelihoodLimits, OutcomeLevelsAreCountedBeforeTheFit) {
    Session session;
    session.run("set language python");
    // y takes 1,001 distinct values, c 51 and f 50, which puts y and c one above a limit and f
    // exactly on one.
    session.run(
        "df = pd.DataFrame({'y': np.arange(1001) % 1001, 'x': np.sin(np.arange(1001)), "
        "'c': np.arange(1001) % 51, 'f': np.arange(1001) % 50})");
    session.run("set language stata");
    // An empty message means that the fit must run. Restricting y to the first 1000 rows leaves
    // 1,000 levels, the most ologit accepts, and f does the same for mlogit with 50.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ologit y x", "y has 1,001 levels; ologit takes at most 1,000 outcomes"},
        {"oprobit y x", "y has 1,001 levels; oprobit takes at most 1,000 outcomes"},
        {"ologit y x in 1/1000", ""},
        {"mlogit y x", "y has 1,001 levels; mlogit takes at most 50 outcomes"},
        {"mlogit c x", "c has 51 levels; mlogit takes at most 50 outcomes"},
        {"mlogit f x", ""},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(failure_of(session, line), message);
    }
}

TEST_F(LikelihoodMessages, AFailedFitKeepsTheEarlierResults) {
    session.run("logit y z");
    // auto makes a copy here, so later commands cannot change what the stored results are compared
    // with.
    const auto e = session.results.e;
    const auto table = session.coef_table;
    // Without a table from the first fit, the comparisons below could pass by finding nothing both
    // times.
    ASSERT_TRUE(table);
    for (const char* line : {"logit sep x", "logit quasi tied", "poisson n x", "nbreg y",
                             "mlogit y x, baseoutcome(9)", "ologit one x"}) {
        SCOPED_TRACE(line);
        // The line has to fail, or the two checks after it would say nothing about failed fits.
        EXPECT_NE(failure_of(session, line), "");
        EXPECT_EQ(session.results.e, e);
        EXPECT_EQ(session.coef_table, table);
    }
    // The ordered and multinomial models replace e() but not the coefficient table.
    session.run("ologit y x");
    EXPECT_EQ(session.coef_table, table);
    // The exact count also shows that e() is replaced and not added to, since further entries left
    // from the logit fit would raise it.
    EXPECT_EQ(session.results.e.size(), 2u);
    session.run("mlogit y x");
    EXPECT_EQ(session.coef_table, table);
    EXPECT_EQ(session.results.e.size(), 5u);  // N, r2_p, ll, chi2 and the base outcome
}

}  // namespace
}  // namespace quobel::estimation
