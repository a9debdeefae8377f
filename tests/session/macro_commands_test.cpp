// local, global, display and macro: what they store, print and refuse.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "session/macro_commands.h"
#include "session/registry.h"
#include "session/session.h"

namespace quobel {
namespace {

using Store = Macros::Store;

// Each test gets its own registry and session, and reply() hands lines straight to the handlers.
// Macro expansion and the removal of // comments therefore play no part here; the last test covers
// them through Session::run.
class MacroCommandsTest : public testing::Test {
  protected:
    MacroCommandsTest() : session(registry) {}

    // The reply of a line given to its handler, or "error: " and the message.
    std::string reply(const std::string& line) {
        // A line without a space makes find return npos, so substr takes the whole line and a bare
        // `local` still reaches its handler.
        const std::string head = line.substr(0, line.find(' '));
        try {
            if (head == "local") return do_local(session, line);
            if (head == "global") return do_global(session, line);
            if (head == "display" || head == "di") return do_display(session, line);
            // A line whose first word is none of the above lands here, so a mistyped command in a
            // table would be tested as a macro line.
            return do_macro(session, line);
        } catch (const Error& error) {
            // The prefix lets one string comparison tell a refusal from printed text. An exception
            // that is not an Error is not caught here and fails the test.
            return std::string("error: ") + error.what();
        }
    }

    // Members are built in declaration order and the session is constructed from the registry, so
    // the registry has to stay first.
    Registry registry;
    Session session;
};

// With `=` the rest is evaluated and its result stored as text: `2 + 3` gives 5, and 1/3 keeps ten
// digits. Without `=` the rest is stored as typed, less the outer blanks and one outer pair of
// quotes, so `"a" "b"` becomes `a" "b`.
TEST_F(MacroCommandsTest, LocalAndGlobalStoreTheTextTheyWorkOut) {
    struct Case {
        const char* line;
        const char* name;
        const char* stored;
    };
    const Case cases[] = {
        {"local x= 5", "x", "5"},
        {"local x = 5", "x", "5"},
        {"local n = 2 + 3", "n", "5"},
        {"local s = \"abc\"", "s", "abc"},
        {"local third = 1/3", "third", "0.3333333333"},
        {"local t \"a b\"", "t", "a b"},
        {"local t a b", "t", "a b"},
        {"local t   a   b  ", "t", "a   b"},
        {"local t", "t", ""},
        {"local t \"  a  \"", "t", "  a  "},
        {"local t \"a\" \"b\"", "t", "a\" \"b"},
        {"local n : a b", "n", ": a b"},
        {"local x 5 // five", "x", "5 // five"},
        {"local 1x 1", "1x", "1"},
        {"local größe 1", "größe", "1"},
        {"local Big_name 2", "Big_name", "2"},
        {"local b = 2 > 1", "b", "1"},
        {"local m = .", "m", "."},
    };
    for (const Case& c : cases) {
        // Several cases reuse a name, and the comparison below is with the whole store, so
        // leftovers of an earlier case would break it.
        session.macros.locals.clear();
        EXPECT_EQ(reply(c.line), "") << c.line;
        EXPECT_EQ(session.macros.locals, (Store{{c.name, c.stored}})) << c.line;
    }
    EXPECT_EQ(reply("global region north"), "");
    EXPECT_EQ(session.macros.globals, (Store{{"region", "north"}}));
}

// The name in `local x=5` runs up to the first blank, so x=5 as a whole is refused, while `local
// x= 5` is accepted above. An underscore alone is no name either.
TEST_F(MacroCommandsTest, LocalAndGlobalRefuseBeforeEvaluating) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"local", "error: local what? give a name"},
        {"local   ", "error: local what? give a name"},
        {"global", "error: global what? give a name"},
        {"local x=5", "error: x=5 is not a valid macro name"},
        {"local _ 1", "error: _ is not a valid macro name"},
        {"global a-b 1", "error: a-b is not a valid macro name"},
        // The name is checked before the expression would fail.
        {"local a.b = 1/", "error: a.b is not a valid macro name"},
    };
    for (const Case& c : cases) EXPECT_EQ(reply(c.line), c.message) << c.line;
    // No refused line may leave an entry behind, not even an empty one.
    EXPECT_TRUE(session.macros.locals.empty());
    EXPECT_TRUE(session.macros.globals.empty());
}

TEST_F(MacroCommandsTest, AFailedExpressionLeavesTheMacroAsItWas) {
    reply("local n 7");
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // evaluator's wording open.
    EXPECT_NE(reply("local n = nosuch + 1").rfind("error: ", 0), std::string::npos);
    // The expression has to be worked out before the store is written, or the old 7 would be lost.
    EXPECT_EQ(session.macros.locals, (Store{{"n", "7"}}));
}

// Pieces are printed with nothing between them. Blanks split expressions only where no operator
// joins them: `2   *   3` is one expression and prints 6, while `1 2` is two and prints 12. Style
// words such as `as text` print nothing, in capitals too, and 1/3 shows seven digits where a local
// stores ten.
TEST_F(MacroCommandsTest, DisplayRunsItsPiecesTogether) {
    struct Case {
        const char* line;
        const char* printed;
    };
    const Case cases[] = {
        {"display", ""},
        {"display    ", ""},
        {"display \"a\" \"b\"", "ab"},
        {"display \"x = \" 2+3", "x = 5"},
        {"display \"\"", ""},
        {"display 1/3", "0.3333333"},
        {"display 2   *   3", "6"},
        {"display .", "."},
        {"display 2 > 1", "1"},
        {"display 10^15", "1e+15"},
        {"display as text \"n = \" as result 42", "n = 42"},
        {"display AS TEXT \"n = \" _asis 42", "n = 42"},
        {"display result + 1", "1"},
        {"display \"open to the end", "open to the end"},
        {"display \"a\"  \"b\" 1 \"c\"", "ab1c"},
        {"di \"tab\"\t\"bed\"", "tabbed"},
        {"display \"no \\n escapes\"", "no \\n escapes"},
        {"display as text", ""},
        // Every expression generate takes, text ones and function calls included.
        {"display \"a\" + \"b\"", "ab"},
        {"display lower(\"AbC\")", "abc"},
        {"display strlen(\"abc\") \"!\"", "3!"},
        {"display \"n = \" 1 2", "n = 12"},
        {"display substr(\"quobel\", 1, 3) + \"!\" as result 2 * 3", "quo!6"},
        {"display text", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(reply(c.line), c.printed) << c.line;
}

TEST_F(MacroCommandsTest, DisplayPrintsNothingWhenAnExpressionFails) {
    // The handler returns its text only when it finishes, so a throw in a later piece also
    // discards the "before " already worked out.
    EXPECT_NE(reply("display \"before \" (1 +").rfind("error: ", 0), std::string::npos);
    EXPECT_NE(reply("display \"before \" nosuch").rfind("error: ", 0), std::string::npos);
}

TEST_F(MacroCommandsTest, MacroListsGlobalsThenLocals) {
    EXPECT_EQ(reply("macro list"), "(no macros defined)");
    reply("global region north");
    reply("local i 3");
    reply("local Z last");
    reply("local a_rather_long_name_here x y");
    // Names are right-aligned so that the colons line up: `_Z` is five characters shorter than
    // `$region` and gets five more spaces. A longer name is not cut and pushes its colon to the
    // right. Locals come in byte order, capitals first, not in the order they were defined.
    EXPECT_EQ(reply("macro list"),
              "           $region:  north\n"
              "                _Z:  last\n"
              "_a_rather_long_name_here:  x y\n"
              "                _i:  3");
    EXPECT_EQ(reply("macro li extra words"), reply("macro LIST"));
}

TEST_F(MacroCommandsTest, MacroDropRemovesLocalsAndGlobalsOfTheName) {
    // Every case changes the stores, so both are filled again before each one. The name x is in
    // both, and a local is really called _x.
    auto fill = [this] {
        session.macros.locals = {{"x", "1"}, {"y", "2"}, {"_x", "3"}};
        session.macros.globals = {{"x", "4"}, {"z", "5"}};
    };
    struct Case {
        const char* line;
        Store locals;
        Store globals;
    };
    // `_x` removes only the local of that very name, although the list prints a local x as _x. An
    // unknown name is passed over silently, and `_all` empties both stores whatever follows it.
    const Case cases[] = {
        {"macro drop x", {{"y", "2"}, {"_x", "3"}}, {{"z", "5"}}},
        {"macro drop _x", {{"x", "1"}, {"y", "2"}}, {{"x", "4"}, {"z", "5"}}},
        {"macro drop nosuch", {{"x", "1"}, {"y", "2"}, {"_x", "3"}}, {{"x", "4"}, {"z", "5"}}},
        {"macro dr y z", {{"x", "1"}, {"_x", "3"}}, {{"x", "4"}}},
        {"macro drop _all other", {}, {}},
    };
    for (const Case& c : cases) {
        fill();
        EXPECT_EQ(reply(c.line), "") << c.line;
        EXPECT_EQ(session.macros.locals, c.locals) << c.line;
        EXPECT_EQ(session.macros.globals, c.globals) << c.line;
    }
}

TEST_F(MacroCommandsTest, MacroRefusesOtherActions) {
    struct Case {
        const char* line;
        const char* message;
    };
    // `li` and `dr` are accepted elsewhere in these tests, but a single `l` is too short.
    const Case cases[] = {
        {"macro", "error: macro list, or macro drop name"},
        {"macro drop", "error: macro drop which macro?"},
        {"macro dir", "error: only `macro list` and `macro drop` are supported"},
        {"macro l", "error: only `macro list` and `macro drop` are supported"},
    };
    for (const Case& c : cases) EXPECT_EQ(reply(c.line), c.message) << c.line;
}

TEST(MacroCommands, ThroughTheRunLoop) {
    Session session;
    session.run("local n = 2");
    // A local that refers to itself extends its earlier value.
    session.run("local n `n' 3");
    // The run loop puts in the old value first, so the handler receives `local n 2 3`.
    EXPECT_EQ(session.macros.locals, (Store{{"n", "2 3"}}));
    EXPECT_EQ(session.run("display \"n is `n'\""), "n is 2 3");
    // `di 2 3`: two expressions, one after the other.
    EXPECT_EQ(session.run("di `n'"), "23");
    // A // comment outside quotes ends a raw command typed at the prompt, as in a do-file.
    session.run("local m = 4 // a note");
    session.run("global g x y   // another");
    EXPECT_EQ(session.macros.locals.at("m"), "4");
    EXPECT_EQ(session.macros.globals.at("g"), "x y");
    EXPECT_EQ(session.run("display \"a//b\" // not shown"), "a//b");
    EXPECT_EQ(session.run("macro drop m // gone"), "");
    EXPECT_FALSE(session.macros.locals.count("m"));
    // With m and g both gone, only n is left for the list below.
    session.run("macro drop g");
    session.show["stata"] = true;  // raw commands never get blocks
    EXPECT_EQ(session.run("macro list"), "                _n:  2 3");
}

}  // namespace
}  // namespace quobel
