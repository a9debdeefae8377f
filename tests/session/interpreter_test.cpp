#include <gtest/gtest.h>

#include <new>

#include "core/break_check.h"
#include "lang/command.h"
#include "session/interpreter.h"
#include "session/modes.h"
#include "session/registry.h"
#include "session/session.h"

namespace quobel {
namespace {

// A small command table: `say` prints its body, `fail` refuses, `setx` stores a global, `ask`
// asks for a stop while it runs (as the user's Escape found by a poll) and ends normally,
// `halt` is stopped inside, `spend` runs out of memory.
Registry loop_registry() {
    Registry registry;
    // The handler still returns after raising the request, so its output is reported first and the
    // stop is met before the statement that follows.
    registry.register_command("ask", [](Session&, const Command&) {
        request_break();
        return std::string("asked");
    });
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void, which cannot serve as a handler's text.
    registry.register_command("halt",
                              [](Session&, const Command&) -> std::string { throw Break{}; });
    // The body comes back as written, quotes included, so a transcript shows what macro expansion
    // made of the line.
    registry.register_command("say", [](Session&, const Command& c) { return c.body; });
    registry.register_command(
        "spend", [](Session&, const Command&) -> std::string { throw std::bad_alloc(); });
    registry.register_command(
        "fail", [](Session&, const Command&) -> std::string { throw StataError("it failed"); });
    // Empty output adds no line to a gathered transcript, so `setx p q` leaves just `. setx p q`
    // there. A receiver is still called for it, which the while test counts on.
    registry.register_command("setx", [](Session& s, const Command& c) {
        s.macros.set_global("x", c.body);
        return std::string();
    });
    return registry;
}

// One script and the whole text it must give back: ". " and the expanded command, then its output,
// with no newline at the end.
struct ScriptCase {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits and underscores.
    const char* name;
    const char* script;
    const char* expected;
};

class RunScript : public testing::TestWithParam<ScriptCase> {};

TEST_P(RunScript, GathersTheReports) {
    const Registry registry = loop_registry();
    Session session(registry);
    // A request left by an earlier test in the same process would stop this script before its
    // first statement.
    clear_break();
    EXPECT_EQ(session.run_script(GetParam().script), GetParam().expected);
    clear_break();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, RunScript,
    testing::Values(
        ScriptCase{"empty", "", ""},
        ScriptCase{"foreach_expands_each_pass", "foreach w in Bihar Kerala {\n say \"`w'\"\n}",
                   ". say \"Bihar\"\n\"Bihar\"\n. say \"Kerala\"\n\"Kerala\""},
        ScriptCase{"quotes_do_not_group", "foreach w in \"a b\" c {\nsay `w'\n}",
                   ". say \"a\n\"a\n. say b\"\nb\"\n. say c\nc"},
        ScriptCase{"forvalues_whole_numbers", "forvalues i = 1/3 {\nsay `i'\n}\nsay last `i'",
                   ". say 1\n1\n. say 2\n2\n. say 3\n3\n. say last 3\nlast 3"},
        ScriptCase{"numlist_texts", "foreach n of numlist 0(0.5)1 {\nsay `n'\n}",
                   ". say 0\n0\n. say 0.5\n0.5\n. say 1\n1"},
        ScriptCase{"empty_local_list", "foreach v of local nosuch {\nsay `v'\n}\nsay done",
                   ". say done\ndone"},
        ScriptCase{"global_list", "setx p q\nforeach v of global x {\nsay `v'\n}",
                   ". setx p q\n. say p\np\n. say q\nq"},
        ScriptCase{"failure_stops_with_its_line",
                   "say 1\nforeach v in a b c {\n say `v'\n fail\n}\nsay never",
                   ". say 1\n1\n. say a\na\n. fail\nit failed\nr(198);\n(stopped at line 4)"},
        // Running out of memory says so in words, never in the library's exception name.
        ScriptCase{"out_of_memory_in_words", "say 1\nspend\nsay never",
                   ". say 1\n1\n. spend\nout of memory: the command needed more memory than this "
                   "machine could give it\nr(198);\n(stopped at line 2)"},
        ScriptCase{"capture_goes_on", "capture fail\nsay after",
                   ". capture fail\n. say after\nafter"},
        ScriptCase{"if_else_chain", "if 0 {\nsay a\n}\nelse if 2 > 1 {\nsay b\n}\nelse {\nsay c\n}",
                   ". say b\nb"},
        ScriptCase{"missing_is_true", "if . {\nsay yes\n}", ". say yes\nyes"},
        ScriptCase{"empty_text_is_false", "if \"\" {\nsay no\n}\nelse say yes", ". say yes\nyes"},
        ScriptCase{"varlist_without_data", "say 1\nforeach v of varlist * {\nsay `v'\n}",
                   ". say 1\n1\nno variables defined\nr(198);"},
        ScriptCase{"parse_error_runs_nothing", "say 1\n}", "a } with no matching {\nr(198);"},
        ScriptCase{"zero_step", "forvalues i = 1(0)3 {\nsay `i'\n}",
                   "a numlist step of zero never ends\nr(198);"},
        // A stop asked for while a command runs ends the program before the next statement,
        // which does not run; one met inside a command is that command's outcome.
        ScriptCase{"break_between_commands", "say 1\nask\nsay 2",
                   ". say 1\n1\n. ask\nasked\n--Break--\nr(1);\n(stopped at line 3)"},
        ScriptCase{"break_between_loop_passes",
                   "forvalues i = 1/5 {\nsay `i'\nif `i' == 2 {\nask\n}\n}\nsay never",
                   ". say 1\n1\n. say 2\n2\n. ask\nasked\n--Break--\nr(1);\n(stopped at line 2)"},
        ScriptCase{"break_inside_a_command", "say 1\nhalt\nsay never",
                   ". say 1\n1\n. halt\n--Break--\nr(1);\n(stopped at line 2)"},
        ScriptCase{"capture_does_not_hold_a_break", "capture halt\nsay never",
                   ". capture halt\n--Break--\nr(1);\n(stopped at line 1)"},
        ScriptCase{"quietly_does_not_hide_a_break", "quietly halt",
                   ". quietly halt\n--Break--\nr(1);\n(stopped at line 1)"}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// A window that shows each command while it runs hears of it before it runs, as it will run.
TEST(Interpreter, AnnouncesEachCommandBeforeItRuns) {
    const Registry registry = loop_registry();
    Session session(registry);
    std::vector<std::string> heard;
    const Emit emit = [&](const std::string& c, const std::string& o, bool) {
        heard.push_back("ran " + c + "|" + o);
    };
    const Announce announce = [&](const std::string& c) { heard.push_back("runs " + c); };
    Interpreter interpreter(session, emit, announce);
    try {
        interpreter.run(program::parse("forvalues i = 1/2 {\nsay `i'\n}\nhalt"));
        FAIL() << "not stopped";
    } catch (const Break& stop) {
        EXPECT_TRUE(stop.reported);
        EXPECT_EQ(stop.line_number, 4);
    }
    EXPECT_EQ(heard,
              (std::vector<std::string>{"runs say 1", "ran say 1|1", "runs say 2", "ran say 2|2",
                                        "runs halt", "ran halt|--Break--\nr(1);"}));
}

TEST(Interpreter, EmitReportsAsItRunsAndKeepsOnlyTheClosingText) {
    const Registry registry = loop_registry();
    Session session(registry);
    std::vector<std::string> seen;
    const std::string closing =
        session.run_script("say 1\nfail", [&](const std::string& c, const std::string& o, bool ok) {
            seen.push_back(c + "|" + o + "|" + (ok ? "ok" : "failed"));
        });
    EXPECT_EQ(seen, (std::vector<std::string>{"say 1|1|ok", "fail|it failed\nr(198);|failed"}));
    EXPECT_EQ(closing, "(stopped at line 2)");
}

// A Python runner that echoes its source, or fails on one that mentions boom.
class EchoPython : public LanguageMode {
  public:
    std::string run(Session&, const std::string& source) override {
        if (source.find("boom") != std::string::npos) throw PythonError("NameError: boom");
        // The empty message makes the report fall back on the type name.
        if (source.find("halt") != std::string::npos)
            throw UnexpectedError("KeyboardInterrupt", "");
        // The brackets show the exact block handed over: `ran<x = 1>` means that neither the
        // language lines nor a trailing newline went with it.
        return "ran<" + source + ">";
    }
};

TEST(Interpreter, PythonBlocksAreReportedInPythonModeAndPutTheLanguageBack) {
    const Registry registry = loop_registry();
    Session session(registry);
    session.python = std::make_unique<EchoPython>();
    std::vector<std::string> seen;
    const Emit emit = [&](const std::string& c, const std::string& o, bool ok) {
        // The language is read at the moment of the report, so an entry shows the mode in force
        // then.
        seen.push_back(session.language + "|" + c + "|" + o + "|" + (ok ? "ok" : "failed"));
    };
    EXPECT_EQ(session.run_script("set language python\nx = 1\nset language stata\nsay 2", emit),
              "");
    EXPECT_EQ(session.run_script("set language python\nboom()", emit), "(stopped at line 1)");
    // An interrupt, whose message is empty, is named.
    EXPECT_EQ(session.run_script("set language python\nhalt()", emit), "(stopped at line 1)");
    EXPECT_EQ(seen,
              (std::vector<std::string>{"python|x = 1|ran<x = 1>|ok",
                                        "stata|set language stata|language is now stata|ok",
                                        "stata|say 2|2|ok", "python|boom()|NameError: boom|failed",
                                        "python|halt()|KeyboardInterrupt|failed"}));
    // The last two scripts fail inside a Python block without switching back, so the language has
    // to be restored on the way out of the failure.
    EXPECT_EQ(session.language, "stata");
}

TEST(Interpreter, AFailingReceiverIsNotTakenForAFailingCommand) {
    const Registry registry = loop_registry();
    Session session(registry);
    int calls = 0;
    const std::string closing =
        session.run_script("say 1\nsay 2", [&](const std::string&, const std::string&, bool) {
            ++calls;
            throw StataError("console closed");
        });
    // A second call would mean that the receiver's error was reported to it as a failure of `say
    // 1`, or that `say 2` had run.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(closing, "console closed\nr(198);");
}

TEST(Interpreter, WhileStopsAfterTheLimit) {
    const Registry registry = loop_registry();
    Session session(registry);
    long rounds = 0;
    const std::string closing = session.run_script(
        "while 1 {\nsetx 1\n}", [&](const std::string&, const std::string&, bool) { ++rounds; });
    // A pass gives one report, for `setx 1`, so the count of reports is the count of passes.
    EXPECT_EQ(rounds, program::MAX_ITERATIONS);
    EXPECT_EQ(closing,
              "while loop ran 1,000,000 times and was stopped; does the condition ever become "
              "false?\nr(198);");
}

TEST(Interpreter, ConditionSeesMacrosChangedInTheBody) {
    const Registry registry = loop_registry();
    Session session(registry);
    session.macros.set_global("x", "3");
    // The condition is expanded anew before each pass: 3 > 0 lets the body run, setx makes x 0,
    // and 0 > 0 then ends the loop.
    session.run_script("while $x > 0 {\nsetx 0\n}");
    EXPECT_EQ(session.macros.globals.at("x"), "0");
}

}  // namespace
}  // namespace quobel
