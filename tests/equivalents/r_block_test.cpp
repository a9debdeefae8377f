// The R block: the registry, the assembly of a command's R from its builder's statements, the
// comment lines that stand in for it, and the comparison note.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "core/errors.h"
#include "equivalents/r_block.h"
#include "lang/command.h"
#include "session/registry.h"
#include "session/session.h"

namespace quobel::equivalents {
namespace {

using Lines = std::vector<std::string>;

// Long enough to be wrapped for display, which lets the wrapping test tell the shown lines from
// the statement handed over whole.
const std::string LONG_STATEMENT =
    "df %>% group_by(sector) %>% summarise(n = sum(!is.na(mpce)), mean = mean(mpce, na.rm = "
    "TRUE), sd = sd(mpce, na.rm = TRUE))";

// Makes a builder that ignores its command and session. The statements are captured by value,
// since the builder is stored and called long after this argument has gone.
Builder returning(Lines statements) {
    return [statements](const Command&, const Session&) { return statements; };
}

// Sets up a private set of builders in which each name stands for one outcome: statements with or
// without libraries, an empty answer, a refusal, or one of several failures. The tests reach them
// without touching the real registry.
class RBlockTest : public testing::Test {
  protected:
    // The session is built from the registry, so registry must stay declared before session below:
    // members are constructed in the order of declaration.
    RBlockTest() : session(registry) {
        fakes.add({"plain"}, returning({"nrow(df)"}), {"dplyr", "haven"});
        fakes.add({"bare"}, returning({"df <- NULL"}));
        // Two statements use stata_missing, so the tests can see that its definition is put in
        // once and not once per use.
        fakes.add({"missing"},
                  returning({"df %>% filter(stata_missing(x) > 1)",
                             "df %>% filter(stata_missing(y) > 2)"}),
                  {"dplyr"});
        fakes.add({"long"}, returning({LONG_STATEMENT, "nrow(df)"}), {"dplyr"});
        fakes.add({"empty"}, returning({}), {"dplyr"});
        fakes.add(
            {"refuses"},
            [](const Command&, const Session&) -> Lines { throw NoRForm("no faithful form"); },
            {"dplyr"});
        fakes.add(
            {"breaks"},
            [](const Command&, const Session&) -> Lines { throw std::out_of_range("bad index"); },
            {"dplyr"});
        fakes.add({"spends"},
                  [](const Command&, const Session&) -> Lines { throw std::bad_alloc(); },
                  {"dplyr"});
        // An int is not a std::exception, so this one reaches only a handler that catches
        // everything.
        fakes.add({"throws_oddly"}, [](const Command&, const Session&) -> Lines { throw 7; }, {});
    }

    // The fakes ignore the command, so the default line can be any that parses; a caller passes
    // its own only to test the prefix. This gives preamble and body apart, while lines() below
    // gives the finished block.
    RParts parts(const std::string& name, const std::string& line = "count") {
        return r_parts(fakes, name, *parse_command(line), session);
    }
    Lines lines(const std::string& name, const std::string& line = "count") {
        return r_for(fakes, name, *parse_command(line), session);
    }

    Registry registry;
    Session session;
    Builders fakes;
};

// The order is fixed: library lines, then the helper, then the statements that call it. A builder
// with no libraries and no use of the helper adds nothing in front.
TEST_F(RBlockTest, FramesTheStatementsWithLibrariesAndTheHelperOnce) {
    EXPECT_EQ(lines("plain"), (Lines{"library(dplyr)", "library(haven)", "nrow(df)"}));
    EXPECT_EQ(lines("bare"), Lines{"df <- NULL"});
    EXPECT_EQ(lines("missing"), (Lines{"library(dplyr)", MISSING_HELPER[0], MISSING_HELPER[1],
                                       "df %>% filter(stata_missing(x) > 1)",
                                       "df %>% filter(stata_missing(y) > 2)"}));
    const RParts got = parts("missing");
    ASSERT_TRUE(got.preamble);
    EXPECT_EQ(*got.preamble, (Lines{"library(dplyr)", MISSING_HELPER[0], MISSING_HELPER[1]}));
}

// The body keeps the statement in one piece, to be run or compared, and only the displayed lines
// are broken, after a comma and with the rest indented by four spaces.
TEST_F(RBlockTest, WrapsForReadingButHandsTheStatementsOverWhole) {
    const RParts got = parts("long");
    EXPECT_EQ(got.body, (Lines{LONG_STATEMENT, "nrow(df)"}));
    EXPECT_EQ(
        lines("long"),
        (Lines{"library(dplyr)", "df %>% group_by(sector) %>% summarise(n = sum(!is.na(mpce)),",
               "    mean = mean(mpce, na.rm = TRUE), sd = sd(mpce, na.rm = TRUE))", "nrow(df)"}));
}

// NoRForm gives the "no R form for this one" wording, and other exceptions give "could not be
// worked out". An empty answer counts as having no builder. In the svy_mean line the registry name
// is turned back into the command as typed.
TEST_F(RBlockTest, ReplacesTheWholeBlockByOneCommentLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"destring", "# no R form for `destring` yet -- see `manual r-equivalents`"},
        {"svy_mean", "# no R form for `svy: mean` yet -- see `manual r-equivalents`"},
        {"empty", "# no R form for `empty` yet -- see `manual r-equivalents`"},
        {"refuses", "# no R form for this one: no faithful form"},
        {"breaks", "# the R for this could not be worked out: bad index"},
        {"spends",
         "# the R for this could not be worked out: out of memory: the command needed "
         "more memory than this machine could give it"},
        {"throws_oddly", "# the R for this could not be worked out: an unknown failure"},
    };
    for (const auto& [name, line] : cases) {
        const RParts got = parts(name);
        // No preamble may be left over: library lines above a lone comment would suggest that
        // there is R to run.
        EXPECT_FALSE(got.preamble) << name;
        EXPECT_EQ(got.body, Lines{line}) << name;
        EXPECT_EQ(lines(name), Lines{line}) << name;
        EXPECT_TRUE(is_refusal_line(line)) << name;
    }
    // The wording decides, not the leading #, so a comment that belongs to real R is not taken for
    // a refusal.
    EXPECT_FALSE(is_refusal_line("library(dplyr)"));
    EXPECT_FALSE(is_refusal_line("# a comment the R itself holds"));
}

// The "plain" builder would succeed on its own, so the refusal can only come from the prefix. The
// last check fixes the order of the tests: a name without a builder is reported before the prefix
// is looked at.
TEST_F(RBlockTest, RefusesABuilderUnderAByPrefix) {
    for (const std::string line : {"by state: count", "bysort state (age): count"})
        EXPECT_EQ(lines("plain", line),
                  Lines{"# no R form for this one: the by prefix has no R form here"})
            << line;
    // A name without a builder still says so.
    EXPECT_EQ(lines("destring", "by state: destring x, replace"),
              Lines{"# no R form for `destring` yet -- see `manual r-equivalents`"});
}

TEST(Builders, ReplacesANameRegisteredAgainAndKeepsTheFirstOrder) {
    const Registry registry;
    const Session session(registry);
    Builders made;
    made.add({"a", "b"}, returning({"first"}));
    made.add({"c"}, returning({"c"}));
    // Registering "a" again swaps its statements and libraries but leaves it in first place, and
    // "b", added in the same call as the old "a", keeps the old statements.
    made.add({"a"}, returning({"second"}), {"tidyr"});
    EXPECT_EQ(made.names(), (Lines{"a", "b", "c"}));
    EXPECT_EQ(r_for(made, "a", *parse_command("x"), session), (Lines{"library(tidyr)", "second"}));
    EXPECT_EQ(r_for(made, "b", *parse_command("x"), session), Lines{"first"});
}

TEST(Registry, CoversTheFortySixCommandsWithTheirLibraries) {
    const Lines names = covered();
    // The forty-six of the first registry, the eleven whose steps the manual's pages take:
    // encode, decode, destring, tostring, recode, order, preserve, restore, cross, joinby and
    // tssmooth, and tsset, whose sort the later steps read.
    ASSERT_EQ(names.size(), 58u);
    EXPECT_EQ(names.front(), "append");
    EXPECT_EQ(names.back(), "use");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Gives a name's position in the sorted list. The underscore has a lower character code than
    // the letter s, so svy_mean comes before svyset.
    const auto at = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    EXPECT_LT(at("svy_mean"), at("svyset"));
    // Registration keeps the order of the command families.
    const Lines order = builders().names();
    EXPECT_EQ(Lines(order.begin(), order.begin() + 4), (Lines{"use", "save", "sysuse", "clear"}));
    EXPECT_EQ(order.back(), "svy_ratio");

    const std::pair<std::string, Lines> libraries[] = {
        {"clear", {}},
        {"regress", {}},
        {"merge", {"dplyr", "haven"}},
        {"append", {"dplyr", "haven"}},
        {"reshape", {"tidyr"}},
        {"use", {"haven"}},
        // MASS is named in the calls, never attached: it would hide dplyr's select().
        {"ologit", {}},
        {"oprobit", {}},
        {"nbreg", {}},
        {"mlogit", {"nnet"}},
        {"svy_ratio", {"survey"}},
        {"stcox", {"survival"}},
        {"tsdecomp", {}},
    };
    for (const auto& [name, expected] : libraries) {
        const BuilderEntry* entry = builders().find(name);
        // Stops the whole test on a null entry, because the next line reads through the pointer.
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->libraries, expected) << name;
    }
    EXPECT_EQ(builders().find("label"), nullptr);
    EXPECT_EQ(builders().find("su"), nullptr);
}

// The names are compared as lists, so the examples must also come out in the sorted order of
// covered(), and a builder added without an example fails here.
TEST(Registry, HasOneExampleForEachRegisteredName) {
    Lines named;
    for (const auto& [name, line] : examples()) {
        named.push_back(name);
        EXPECT_TRUE(parse_command(line)) << name;
    }
    EXPECT_EQ(named, covered());
    EXPECT_EQ(examples().at("collapse"),
              "collapse (mean) mpce (sum) hhsize [pw=multiplier], by(state)");
    EXPECT_EQ(examples().at("tabulate"), "tabulate sector sex, chi2");
    EXPECT_EQ(examples().at("regress"), "regress mpce age i.sector [pw=multiplier]");
    EXPECT_EQ(examples().at("sysuse"), "sysuse quob.sample01, clear");
    EXPECT_EQ(examples().at("svy_mean"), "svy: mean mpce, over(sector)");
    EXPECT_EQ(examples().at("sts"), "sts test dept");
}

TEST(MissingHelper, DefinesStataMissingInTwoLines) {
    // A missing number becomes Inf, so that x > 1 holds for it as it does in Stata, where missing
    // is larger than any number; a plain NA would make filter() drop the row. Missing text becomes
    // the empty string.
    EXPECT_EQ(MISSING_HELPER,
              (Lines{"stata_missing <- function(x)",
                     "    if (is.numeric(x)) ifelse(is.na(x), Inf, x) else ifelse(is.na(x), \"\", "
                     "x)"}));
}

TEST(CheckedNote, NamesOnlyCommandsATestComparedWithR) {
    for (const auto& [name, version] : checked_against_r()) {
        EXPECT_EQ(checked_note(name),
                  "This R was run in a real R (" + version + ") and gave the same numbers.");
        // A command listed as compared must still have a builder, or the note would describe R
        // that is no longer written.
        EXPECT_NE(builders().find(name), nullptr) << name;
    }
    for (const std::string name : {"mean", "nbreg", "use", "save"})
        EXPECT_EQ(checked_note(name),
                  "This R has NOT been run against a real R yet: read it as documentation.");
}

}  // namespace
}  // namespace quobel::equivalents
