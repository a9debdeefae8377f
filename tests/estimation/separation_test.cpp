// Separated designs: what the data say, not the size of a fitted coefficient. A table of
// designs whose outcome groups do not overlap (a level, an interaction cell, a continuous
// regressor, a combination of two, quasi-complete and complete) refused by logit, probit,
// mlogit and stcox with the right term named, beside designs that overlap and are fitted; and
// the linear programme itself on small designs.
#include <gtest/gtest.h>

#include "estimation/likelihood/separation.h"
#include "session/session.h"
#include "session_lines.h"

namespace quobel::estimation {
namespace {

using testing::failure_of;

// 24 rows. a and b: a 2 x 2 design whose cell a=2, b=1 has no y = 1 (and no failure dc); g: a
// level variable with yl all 1 at g=3, yb all 0 at the base g=1, ym (0, 1, 2) never 2 at g=2
// and no failure d at g=3; x overlaps every outcome; x1 + x2 = s splits yq, with both
// outcomes where s = 0 (quasi-complete) and sep where it is not zero (complete).
const char* const kFrame =
    "pd.DataFrame({"
    "'a': [1]*12 + [2]*12,"
    "'b': ([1]*6 + [2]*6) * 2,"
    "'y': [0,1,0,1,0,1, 1,0,1,1,0,0, 0,0,0,0,0,0, 1,1,0,1,0,1],"
    "'x': [0.0,2.97,-0.77,-2.78,1.48,2.4,-2.1,-1.85,2.58,1.19,-2.88,-0.45,3.0,-0.33,-2.92,1.08,"
    "2.64,-1.76,-2.19,2.32,1.59,-2.73,-0.88,2.96],"
    "'g': [1,2,3] * 8,"
    "'yl': [0,0,1,1,1,1] * 4,"
    "'yb': [0,0,0,0,1,1] * 4,"
    "'ym': [0,0,0,1,1,1,2,0,2,0,1,0,1,0,1,2,1,2,0,0,0,1,1,1],"
    "'x1': [2,-1,0,2,-2,1,1,-2,2,-1,-1,2,-2,0,1,-2,1,0,-2,2,-1,-1,2,-2],"
    "'s': [-3,-2,-1,0,0,1,2,3] * 3,"
    "'yq': [0,0,0,1,0,1,1,1, 0,0,0,0,1,1,1,1, 0,0,0,1,0,1,1,1],"
    "'t': [(7 * i) % 24 + 1 for i in range(24)],"
    "'d': [1,1,0,0,0,0] * 4,"
    "'dc': [1,0]*6 + [0]*6 + [1,0]*3})";

class Separation : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::load(session, kFrame);
        session.run("generate x2 = 4 * (s - x1)");
        session.run("generate x2big = x2 * 1000000");
        session.run("generate sep = s > 0");
    }
    Session session;
};

TEST_F(Separation, SeparatedDesignsAreRefusedNamingTheTerm) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // A level whose outcomes are all 1, or (the base) all 0.
        {"logit yl i.g", "g=3 predicts yl perfectly; the coefficient is infinite"},
        {"probit yl x i.g", "g=3 predicts yl perfectly; the coefficient is infinite"},
        {"logit yb i.g x", "g=1 predicts yb perfectly; the coefficient is infinite"},
        {"mlogit ym i.g", "g=2 predicts ym perfectly; the coefficient is infinite"},
        // An interaction cell without an event, with and without main effects.
        {"logit y i.a##i.b", "a=2#b=1 predicts y perfectly; the coefficient is infinite"},
        {"probit y x i.a##i.b", "a=2#b=1 predicts y perfectly; the coefficient is infinite"},
        {"logit y i.a#i.b", "a=2#b=1 predicts y perfectly; the coefficient is infinite"},
        // Continuous regressors: a combination splitting the outcomes with both outcomes on
        // the boundary (quasi-complete: the regressor that moves most is named), and one
        // splitting every row (complete).
        {"logit yq x1 x2", "x2 predicts yq perfectly; the coefficient is infinite"},
        {"probit yq x1 x2", "x2 predicts yq perfectly; the coefficient is infinite"},
        {"logit sep x1 x2",
         "sep is predicted perfectly by the regressors; the estimates do not exist"},
        {"mlogit sep x1 x2",
         "sep is predicted perfectly by the regressors; the estimates do not exist"},
        // The units of a regressor do not decide which one is named.
        {"logit yq x1 x2big", "x2big predicts yq perfectly; the coefficient is infinite"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(failure_of(session, line), message);
    }
}

TEST_F(Separation, OverlappingDesignsAreFitted) {
    // Without the interaction the empty cell cannot be singled out; x1 alone and x overlap.
    for (const char* line : {"logit y i.a i.b", "probit y i.a i.b x", "logit yq x1", "logit y x",
                             "mlogit ym x", "logit yl x1"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(failure_of(session, line), "(ran)");
    }
}

TEST_F(Separation, CoxCellsWithoutAFailureAreNamed) {
    session.run("stset t, failure(d)");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"stcox i.g", "g=3 predicts failure perfectly; the coefficient is infinite"},
        {"stcox x i.g", "g=3 predicts failure perfectly; the coefficient is infinite"},
        {"stcox x", "(ran)"},
        {"stcox i.a i.b", "(ran)"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(failure_of(session, line), message);
    }
    session.run("stset t, failure(dc)");
    EXPECT_EQ(failure_of(session, "stcox i.a##i.b"),
              "a=2#b=1 predicts failure perfectly; the coefficient is infinite");
    EXPECT_EQ(failure_of(session, "stcox i.a i.b"), "(ran)");
}

TEST(SeparationProgramme, FindsTheKindAndADirectionOfRise) {
    // Columns: constant, x. Outcomes 0/1.
    const auto design = [](const std::vector<double>& x) {
        Eigen::MatrixXd out(static_cast<Eigen::Index>(x.size()), 2);
        for (size_t i = 0; i < x.size(); ++i) out.row(static_cast<Eigen::Index>(i)) << 1, x[i];
        return out;
    };
    const Eigen::MatrixXd x = design({1, 2, 3, 4, 5, 6});
    const auto kind = [&](const Eigen::MatrixXd& m, const std::vector<int>& y) {
        return outcome_separation(m, y, 2)->kind;
    };
    EXPECT_EQ(kind(x, {0, 0, 0, 1, 1, 1}), SeparationKind::Complete);
    EXPECT_EQ(kind(x, {0, 0, 1, 0, 1, 1}), SeparationKind::None);
    EXPECT_EQ(kind(design({1, 2, 3, 3, 4, 5}), {0, 0, 0, 1, 1, 1}), SeparationKind::Quasi);
    // A huge regressor value beside an overlap is no separation.
    EXPECT_EQ(kind(design({1, 2, 3, 4, 5, 6, 7, 3e7}), {0, 0, 0, 1, 0, 1, 1, 1}),
              SeparationKind::None);
    // The direction raises the score of y = 1 rows: b_x > 0.
    const auto found = outcome_separation(x, {0, 0, 0, 1, 1, 1}, 2);
    EXPECT_GT(found->direction[1], 0);
    EXPECT_EQ(leading_column(x, found->direction), 1);

    // Cox: failures always at the largest x among those at risk rise without bound.
    const std::vector<double> time = {1, 2, 3, 4, 5};
    EXPECT_EQ(monotone_likelihood(time, std::vector<int64_t>{1, 1, 1, 0, 0},
                                  design({9, 8, 7, 1, 2}).rightCols(1))
                  ->kind,
              SeparationKind::Quasi);
    EXPECT_EQ(monotone_likelihood(time, std::vector<int64_t>{1, 1, 1, 0, 0},
                                  design({9, 1, 7, 8, 2}).rightCols(1))
                  ->kind,
              SeparationKind::None);
}

}  // namespace
}  // namespace quobel::estimation
