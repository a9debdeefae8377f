#include <gtest/gtest.h>

#include "equivalents/stata_echo.h"

namespace quobel::equivalents {
namespace {

struct EchoCase {
    const char* name;
    const char* line;
    const char* expected;
};

TEST(StataFor, SpellsOutTheCommandWordAndKeepsTheRest) {
    const EchoCase cases[] = {
        {"summarize", "su mpce", "summarize mpce"},
        {"summarize", "su  mpce   if age >= 15", "summarize  mpce   if age >= 15"},
        {"describe", "d", "describe"},
        {"summarize", "summarize x, detail", "summarize x, detail"},
        // A comma straight after the word stays against it.
        {"summarize", "su,detail", "summarize,detail"},
        {"summarize", "su , detail", "summarize , detail"},
        // A colon after several words belongs to the command.
        {"merge", "merge 1:1 id using f", "merge 1:1 id using f"},
        {"merge", "mer m:1 state using f", "merge m:1 state using f"},
        // A one-word prefix is kept as typed and followed by one blank.
        {"svy_mean", "svy: mean x", "svy: mean x"},
        {"svy_regress", "svy:reg y x", "svy: regress y x"},
        {"svy_tabulate", "svy :  tab a b, row", "svy: tabulate a b, row"},
        {"svy_mean", "SVY: mean x", "SVY: mean x"},
        // A survey command reached by its bare abbreviation keeps its survey prefix.
        {"svy_tabulate", "svy x y", "svy: tabulate x y"},
        // A by prefix names variables; it is kept and the command after it spelled out.
        {"summarize", "by g: su x", "by g: summarize x"},
        {"generate", "bysort id year: gen n = _n", "bysort id year: generate n = _n"},
        // A short form of bysort is spelled out as well, as the command is.
        {"summarize", "bys g : su", "bysort g: summarize"},
        {"generate", "BYSO id (t): gen n = _n", "bysort id (t): generate n = _n"},
        {"list", "by  id: l", "by  id: list"},
    };
    for (const EchoCase& c : cases) EXPECT_EQ(stata_for(c.name, c.line), c.expected) << c.line;
}

}  // namespace
}  // namespace quobel::equivalents
