// mean, total, proportion, their svy: forms and svy: ratio through the session: refusals,
// the rows that form the design and the estimate, labels and stored results.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "session/session.h"
#include "session_lines.h"

namespace quobel::estimation {
namespace {

using testing::failure_of;
using testing::load;

const char* kSample =
    "pd.DataFrame({'x': [1.0, 2.0, 4.0, None, 8.0, 3.0], 'y': [2.0, 1.0, 4.0, 3.0, 5.0, 1.0], "
    "'g': [1, 1, 2, 2, None, 1], 'f': [1.5, 1.5, 2.0, 2.0, 2.0, 1.5], "
    "'s': [1, 1, 1, 2, 2, 2], 'u': [1, 2, 3, 1, 2, 3], 'w': [1.0, 2.0, 1.0, 0.0, 1.0, 2.0], "
    "'t': ['a', 'b', 'a', 'b', 'a', 'b'], 'z': [0.0, 0.0, 0.0, 0.0, 0.0, 0.0], "
    "'m': [1, 'a', 2, 'b', 1, 1], 'i': [1.0, 2.0, float('inf'), 1.0, 2.0, 3.0]})";

TEST(MeanCommands, MessageTable) {
    Session session;
    EXPECT_EQ(failure_of(session, "mean x"), "no variables defined");
    load(session, kSample);
    EXPECT_EQ(failure_of(session, "svy: mean x"),
              "data not set up for survey estimation; use svyset");
    EXPECT_EQ(failure_of(session, "svy: ratio y/x"),
              "data not set up for survey estimation; use svyset");
    session.run("mean x");
    const ResultMap before = session.results.e;
    const size_t columns = session.df->ncols();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"mean", "mean what?"},
        {"total if g == 1", "total what?"},
        {"mean x [pw=2*w]", "the weight must be a variable name"},
        {"mean x [fw=w]", "fweight is not supported in mean yet"},
        {"total x [iw=w]", "iweight is not supported in total yet"},
        {"proportion t [fw=w]", "fweight is not supported in proportion yet"},
        {"mean nosuch", "variable nosuch not found"},
        {"mean x, over(nosuch)", "variable nosuch not found"},
        {"mean x, over", "over() needs a list of variables in parentheses"},
        {"proportion t, over(g)", "over() is not supported in proportion yet"},
        {"proportion m", "m mixes numbers and text, so its levels have no order"},
        // Nothing left to estimate from: an if that selects nothing, a variable with no
        // present value among the selected rows, weights that are all zero or missing.
        {"mean x if g == 3", "no observations"},
        {"total x if g == 3", "no observations"},
        {"proportion x if g == 3", "no observations"},
        {"mean t", "no observations"},
        {"total x [pw=z]", "no observations"},
        {"proportion g [pw=z]", "no observations"},
        // One row is no sample to measure a standard error from; without a declared design
        // that is what the message says.
        {"mean x in 1", "mean needs at least two observations"},
        {"total y in 1/2 if g == 1 & x > 1", "total needs at least two observations"},
        {"proportion t in 4/5 if x < .", "proportion needs at least two observations"},
        {"mean x y in 4/5", "mean needs at least two observations"},
        // No estimate rests on an infinite value or weight; rows left out by if do not count.
        {"mean y i", "i holds infinite values"},
        {"total x [pw=i]", "i holds infinite values"},
        {"mean x [aw=i] if i < 3", "(ran)"},
    };
    for (const auto& [line, message] : cases) {
        if (message == "(ran)") {
            EXPECT_EQ(failure_of(session, line), message) << line;
            session.run("mean x");
            continue;
        }
        EXPECT_EQ(failure_of(session, line), message) << line;
        EXPECT_EQ(session.results.e, before) << line << " changed e()";
        EXPECT_EQ(session.df->ncols(), columns) << line;
    }
    session.run("svyset u [pw=w], strata(s)");
    const std::vector<std::pair<std::string, std::string>> survey_cases = {
        {"svy: mean", "mean what?"},
        {"svy: proportion", "proportion what?"},
        {"svy: mean x [pw=w]",
         "under svy: the weights come from svyset, so leave [pw=...] off the command"},
        {"svy: ratio y/x [pw=w]",
         "under svy: the weights come from svyset, so leave [pw=...] off the command"},
        {"svy: ratio y x", "svy: ratio takes numerator/denominator"},
        {"svy: ratio y/", "svy: ratio takes numerator/denominator"},
        {"svy: ratio y/nosuch", "variable nosuch not found"},
        {"svy: ratio y/z", "the denominator of the ratio is zero"},
        {"svy: proportion t, over(g)", "over() is not supported in proportion yet"},
        {"svy: ratio i/x", "i holds infinite values"},
    };
    for (const auto& [line, message] : survey_cases) {
        EXPECT_EQ(failure_of(session, line), message) << line;
        EXPECT_EQ(session.results.e, before) << line << " changed e()";
    }
    session.run("svyset u [pw=i], strata(s)");
    EXPECT_EQ(failure_of(session, "svy: mean x"), "i holds infinite values");
    session.run("svyset u [pw=w], strata(s)");
    session.run("drop s");
    EXPECT_EQ(failure_of(session, "svy: mean x"),
              "variable s named by svyset not found; run svyset again");
    EXPECT_EQ(session.results.e, before);
}

TEST(MeanCommands, ThePlainFormsEstimateOnTheSelectedRows) {
    Session session;
    load(session, kSample);
    // Rows 1, 2 and 6 (g == 1): the design is those three rows, so df = 2.
    const std::string text = session.run("mean x if g == 1");
    EXPECT_NE(text.find("Number of obs   = 3\nDesign df       = 2\n"), std::string::npos) << text;
    // A zero weight leaves the design (with the row's missing x): five usable rows.
    const std::string weighted = session.run("mean x [aw=w]");
    EXPECT_NE(weighted.find("Number of obs   = 5\nDesign df       = 4\n"), std::string::npos)
        << weighted;
    EXPECT_EQ(weighted, session.run("mean x [pw=w]"));
    EXPECT_EQ(std::get<double>(session.results.e.at("N")), 5.0);
    EXPECT_EQ(std::get<double>(session.results.e.at("df_r")), 4.0);
    // Several variables share one sample: the rows where each of them is present.
    EXPECT_NE(session.run("mean x y").find("Number of obs   = 5\nDesign df       = 4\n"),
              std::string::npos);
}

TEST(MeanCommands, GroupsAndLevelsAreLabelledByTheirValues) {
    Session session;
    load(session, kSample);
    // The row with a missing g forms no group; g is floating point, so its values keep a point.
    const std::string over = session.run("mean y, over(g)");
    EXPECT_NE(over.find("\n             1.0 |"), std::string::npos) << over;
    EXPECT_NE(over.find("\n             2.0 |"), std::string::npos) << over;
    EXPECT_EQ(over.find("nan"), std::string::npos) << over;
    const std::string mixed = session.run("mean y, over(f u)");
    EXPECT_NE(mixed.find("\n         1.5_1.0 |"), std::string::npos) << mixed;
    const std::string shares = session.run("proportion f");
    EXPECT_NE(shares.find("\n           f=1.5 |"), std::string::npos) << shares;
    EXPECT_NE(shares.find("\n           f=2.0 |"), std::string::npos) << shares;
    // proportion leaves missing values out: the shares of g sum to 1 over its five rows.
    const std::string g = session.run("proportion g");
    EXPECT_NE(g.find("Number of obs   = 5\n"), std::string::npos) << g;
    EXPECT_NE(g.find("\n           g=1.0 |            .6"), std::string::npos) << g;
    EXPECT_NE(g.find("\n           g=2.0 |            .4"), std::string::npos) << g;
    const std::string text = session.run("proportion t");
    EXPECT_LT(text.find("t=a"), text.find("t=b"));
}

TEST(MeanCommands, SurveyFormsKeepUnselectedRowsInTheDesign) {
    Session session;
    load(session, kSample);
    session.run("svyset u [pw=w], strata(s)");
    // Strata 1 (units 1-3) and 2 (units 1-3); the zero-weight row leaves unit 1 of stratum 2.
    const std::string text = session.run("svy: mean y if g == 1");
    EXPECT_NE(text.find("Survey: Mean estimation\n\nNumber of strata = 2   Number of PSUs   = 5\n"
                        "Number of obs   = 3\nDesign df       = 3\n"),
              std::string::npos)
        << text;
    ASSERT_TRUE(session.translation.size() >= 1);
    EXPECT_EQ(session.translation.back(), "# mean of ['y'] with linearised standard errors");
    // svy: ratio stores nothing.
    const ResultMap before = session.results.e;
    const std::string ratio = session.run("svy: ratio y / x");
    EXPECT_NE(ratio.find("Design df       = 3\n\n"), std::string::npos) << ratio;
    EXPECT_NE(ratio.find("\n             y/x |"), std::string::npos) << ratio;
    EXPECT_EQ(session.results.e, before);
}

}  // namespace
}  // namespace quobel::estimation
