/*
 * Checks how typed words find their commands, by two routes. The first resolves words directly in
 * the shared registry; the second runs whole svy: lines in an empty session, where the resulting
 * error shows how far the line got. A last test asks the registry for full names and pins the
 * statistics tabstat accepts.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/errors.h"
#include "estimation/register_commands.h"
#include "session/registry.h"
#include "session/session.h"
#include "session/startup.h"

namespace quobel::estimation {
namespace {

TEST(CommandTable, TypedWordsReachTheirCommands) {
    const Registry& registry = command_registry();
    // The second field is either the resolved name or the full failure message, so one table
    // covers both outcomes. Abbreviations have a shortest form: su resolves but s does not. Others
    // need the whole word, as mea and tabs show.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"su", "summarize"},
        {"sum", "summarize"},
        {"summarize", "summarize"},
        {"s", "unrecognised command: s"},
        {"tab", "tabulate"},
        {"tabs", "unrecognised command: tabs"},
        {"tabstat", "tabstat"},
        {"cor", "correlate"},
        {"prop", "proportion"},
        {"reg", "regress"},
        {"mea", "unrecognised command: mea"},
        {"tota", "unrecognised command: tota"},
        {"pwcor", "unrecognised command: pwcor"},
        {"ttes", "unrecognised command: ttes"},
        {"mlogi", "unrecognised command: mlogi"},
        {"ratio", "unrecognised command: ratio"},
        {"svy_mean", "svy_mean"},
        {"svy", "svy_tabulate"},
    };
    for (const auto& [typed, expected] : cases) {
        try {
            EXPECT_EQ(registry.resolve(typed), expected) << typed;
        } catch (const ResolveFailure& failure) {
            EXPECT_EQ(failure.what(), expected) << typed;
        }
    }
}

TEST(CommandTable, SvyFormsReachTheSurveyHandlers) {
    // ratio is refused as a bare word above but is accepted here after svy:, and the short forms
    // reg and prop work behind the prefix too.
    Session session;
    // The survey handlers answer the empty session themselves.
    for (const char* line : {"svy: reg y x", "svy: regress y x", "svy: ratio y x", "svy: mean y",
                             "svy: prop y", "svy: total y"}) {
        try {
            session.run(line);
            ADD_FAILURE() << line << " ran";
        } catch (const StataError& error) {
            EXPECT_STREQ(error.what(), "no variables defined") << line;
        }
    }
}

TEST(CommandTable, AllTwentyTwoNamesAreRegistered) {
    const std::vector<std::string> names = {
        "summarize", "tabstat",     "tabulate", "correlate", "pwcorr",         "mean",
        "total",     "proportion",  "svy_mean", "svy_total", "svy_proportion", "svy_ratio",
        "regress",   "svy_regress", "logit",    "probit",    "poisson",        "nbreg",
        "ologit",    "oprobit",     "mlogit",   "ttest"};
    for (const std::string& name : names) EXPECT_TRUE(command_registry().has(name)) << name;
    // This set is compared whole, so adding a statistic fails the test, whereas an extra
    // registered command would pass the loop above.
    EXPECT_EQ(TABSTAT_STATISTICS, (std::set<std::string>{"n", "count", "mean", "sd", "min", "max",
                                                         "sum", "median", "p50"}));
}

}  // namespace
}  // namespace quobel::estimation
