// Every refusal of the descriptive commands and ttest: one line, and nothing stored.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "session/session.h"
#include "session_lines.h"

namespace quobel::estimation {
namespace {

using testing::failure_of;
using testing::load;

TEST(Refusals, MessageTable) {
    Session session;
    EXPECT_EQ(failure_of(session, "summarize"), "no variables defined");
    load(session,
         "pd.DataFrame({'x': [1.0, 2.0, 3.0, 4.0], 'y': [2.0, 1.0, 4.0, 3.0], 'g': [1, 1, 2, 2], "
         "'k': [1, 2, 3, 3], 'w': [1.0, 2.0, 1.0, 1.0], 'one': [5.0, None, None, None]})");
    session.run("summarize x");
    const ResultMap before = session.results.r;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"summarize x [fw=w], detail", "summarize, detail does not take weights yet"},
        {"by g: summarize x [fw=w]", "by: summarize does not take weights yet"},
        {"by nosuch: summarize x", "variable nosuch not found"},
        {"summarize nosuch", "variable nosuch not found"},
        {"summarize x, means", "option means not allowed; summarize takes detail"},
        {"tabulate", "tabulate what?"},
        {"tabulate x y g", "tabulate takes one or two variables"},
        {"tabulate x, summarize(y)",
         "option summarize not allowed; tabulate takes chi2, col, column, nolabel, row"},
        {"correlate x y [aw=w]", "correlate does not take weights yet"},
        {"pwcorr x y [fw=w]", "pwcorr does not take weights yet"},
        {"pwcorr x y, star(abc)", "star() takes a number: abc is not one"},
        {"correlate x, sig", "option sig not allowed; correlate takes no options"},
        {"ttest x [fw=w]", "ttest does not take weights yet"},
        {"ttest x == abc", "ttest compares a variable with a number: abc is not one"},
        {"ttest x == abc, by(g)", "ttest compares a variable with a number: abc is not one"},
        {"ttest x y", "variable x y not found"},
        {"ttest x, by(nosuch)", "variable nosuch not found"},
        {"ttest x, by(k)", "ttest, by() needs exactly two groups"},
        {"ttest x, by", "by() needs a variable name"},
        {"ttest one == 2", "ttest needs at least two observations of one"},
        {"tabstat", "tabstat what?"},
        {"tabstat x, statistics(mean,sd)", "statistics(mean,sd) not supported"},
        {"tabstat x, statistics(Mean sd iqr)", "statistics(Mean iqr) not supported"},
        {"tabstat x, statistics(n count)", "statistics() asks for count twice"},
        {"tabstat x, statistics(median p50)", "statistics() asks for median twice"},
        {"tabstat x, statistics", "statistics() needs one or more statistics"},
        {"tabstat x, stats", "stats() needs one or more statistics"},
        {"tabstat x, by", "by() needs one or more variable names"},
        {"tabstat x, by(nosuch)", "variable nosuch not found"},
        {"tabstat x, over(g)", "option over not allowed; tabstat takes by, statistics, stats"},
        {"summarize x using other.dta", "summarize does not take using"},
        {"tabulate x using other.dta", "tabulate does not take using"},
        {"tabstat x using other.dta", "tabstat does not take using"},
        {"correlate x y using other.dta", "correlate does not take using"},
        {"pwcorr x y using other.dta", "pwcorr does not take using"},
        {"ttest x using other.dta", "ttest does not take using"},
    };
    for (const auto& [line, message] : cases) {
        EXPECT_EQ(failure_of(session, line), message) << line;
        EXPECT_EQ(session.results.r, before) << line << " changed r()";
    }
}

TEST(Refusals, NothingToCorrelate) {
    Session session;
    load(session, "pd.DataFrame({'s': ['a', 'b']})");
    session.run("count");
    const ResultMap before = session.results.r;
    EXPECT_EQ(failure_of(session, "correlate"), "correlate what?");
    EXPECT_EQ(failure_of(session, "pwcorr"), "pwcorr what?");
    EXPECT_EQ(session.results.r, before);
}

}  // namespace
}  // namespace quobel::estimation
