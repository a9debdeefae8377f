// Running one line: comments, prefixes, capture and the return code, what reaches the log,
// raw commands, and the order in which dispatch refuses or changes things.
#include <gtest/gtest.h>

#include <new>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "core/errors.h"
#include "lang/command.h"
#include "session/registry.h"
#include "session/session.h"

namespace quobel {
namespace {

namespace fs = std::filesystem;

// A small command table whose handlers show what reached them.
Registry fake_registry() {
    // The number after a handler fits the shortest spelling used below: 2 lets `su x` reach
    // summarize and 1 lets `d x` reach describe.
    Registry registry;
    // Echoing c.body shows what parsing left of the line: `  su   x  ` comes back as "table of x",
    // with the prefix, the command word and the outer blanks gone.
    registry.register_command(
        "summarize", [](Session&, const Command& c) { return "table of " + c.body; }, 2);
    registry.register_command(
        "describe", [](Session&, const Command&) { return std::string("described"); }, 1);
    registry.register_command(
        "fail", [](Session&, const Command&) -> std::string { throw StataError("it failed"); });
    // The type name and the message are kept apart so the cases can tell them apart: `cap noi
    // crash` shows "unexpected error: TypeError: unsupported operand", while the log gets just
    // "unsupported operand".
    registry.register_command("crash", [](Session&, const Command&) -> std::string {
        throw UnexpectedError("TypeError", "unsupported operand");
    });
    // std::bad_alloc carries no wording of this program, so the text expected for `cap noi spend`
    // has to be supplied by run itself.
    registry.register_command(
        "spend", [](Session&, const Command&) -> std::string { throw std::bad_alloc(); });
    // Returns empty text and leaves one note, so a test can look at session.translation without
    // any output in the way.
    registry.register_command("noter", [](Session& s, const Command&) {
        s.note("df = df");
        return std::string();
    });
    registry.register_command(
        "list", [](Session&, const Command& c) { return "listed " + c.body; }, 1);
    // Shows when a `set` line was dispatched as an ordinary command: the switch answers "language
    // is now ...", this handler answers "set ...".
    registry.register_command(
        "set", [](Session&, const Command& c) { return "set " + c.body; }, 3);
    // A raw handler wraps the line it is given, so the word before "<" tells which command an
    // abbreviation resolved to and the brackets show case and spacing untouched. Each lambda
    // copies the pointer `name`, which points to a string literal and so stays valid after the
    // loop.
    for (const char* name : {"local", "global", "display", "macro"})
        registry.register_raw(name, [name](Session&, const std::string& line) {
            return std::string(name) + "<" + line + ">";
        });
    return registry;
}

// Opens the session's log on a scratch file and reads back the entries written since.
class LogProbe {
  public:
    // The process id keeps test processes running side by side apart, and the counter keeps apart
    // the probes of one process. Build the probe before the first line to be checked, because
    // whatever is in the file at this point is left out of entries().
    explicit LogProbe(Session& session)
        : session_(session),
          path_(fs::temp_directory_path() / ("quobel-run-test-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(counter_++) + ".log")) {
        session_.log.open(path_.string(), false);
        // Measuring what open() wrote keeps that opening text out of the expected entries,
        // whatever its length.
        header_size_ = read().size();
    }
    // The log is closed before its file is removed. The probe uses the session here, so it must be
    // declared after the session, which makes it the first of the two to be destroyed.
    ~LogProbe() {
        session_.log.close();
        fs::remove(path_);
    }
    // Reads the file while the log is still open, so a comparison holds only if an entry has
    // reached the file by the time run returns. substr throws if the file has become shorter than
    // the header.
    std::string entries() const { return read().substr(header_size_); }

  private:
    // Binary mode keeps line ends as written, so entries compare byte for byte. A file that can't
    // be opened gives an empty string.
    std::string read() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Shared by all probes of the process, so each one in a loop over cases gets a file name of
    // its own.
    static inline int counter_ = 0;
    Session& session_;
    fs::path path_;
    size_t header_size_ = 0;
};

// One line and the four things it may affect. `shown` and `raises` belong together, since the same
// text can be returned or thrown: `capture noisily fail` returns "it failed", `quietly fail`
// raises it.
struct LineCase {
    const char* line;
    const char* shown;  // the text returned, or the message of the error raised
    bool raises;
    int return_code;     // after the line, starting from 7
    const char* logged;  // the log entries the line leaves
};

// The code after a line falls in three classes: 7 means it was left alone (blank lines, star
// comments, a bare prefix, an error that escapes), 0 means the line ran, 198 means capture caught
// an error. Of quietly and noisily the one nearer the command wins, so `noi qui su x` shows
// nothing. Quietly also keeps output out of the log, but not the command line or an error: `capt
// quietly fail` returns "" and still logs ". fail", "it failed" and "r(198);".
TEST(Run, PrefixesCaptureReturnCodeAndLog) {
    // Prefixes are cut from the logged line, and just certain spellings count as prefixes: `qui`
    // and `capt` do, while `quie` and `noisi` are taken for commands and refused. A star comment
    // is recognised at the start of the line but not behind a prefix, so `quietly * note` is
    // logged and sets the code to 0, unlike `* a note`.
    const LineCase cases[] = {
        {"   ", "", false, 7, ""},
        {"* a note", "", false, 7, ""},
        {"  *note", "", false, 7, ""},
        {"qui", "", false, 7, ""},
        {"quietly capture", "", false, 7, ""},
        {"summarize x", "table of x", false, 0, ". summarize x\ntable of x\n"},
        {"  su   x  ", "table of x", false, 0, ". su   x\ntable of x\n"},
        {"quietly summarize x", "", false, 0, ". summarize x\n"},
        {"QUIETLY: summarize x", "", false, 0, ". summarize x\n"},
        {"quietly noisily summarize x", "table of x", false, 0, ". summarize x\ntable of x\n"},
        {"noi qui su x", "", false, 0, ". su x\n"},
        {"cap noi su x", "table of x", false, 0, ". su x\ntable of x\n"},
        {"capture: quietly su x", "", false, 0, ". su x\n"},
        {"capture foo", "", false, 198, ". foo\nunrecognised command: foo\nr(198);\n"},
        {"foo", "unrecognised command: foo", true, 7,
         ". foo\nunrecognised command: foo\nr(198);\n"},
        {"quie summarize x", "unrecognised command: quie", true, 7,
         ". quie summarize x\nunrecognised command: quie\nr(198);\n"},
        {"noisi su x", "unrecognised command: noisi", true, 7,
         ". noisi su x\nunrecognised command: noisi\nr(198);\n"},
        {"quietly fail", "it failed", true, 7, ". fail\nit failed\nr(198);\n"},
        {"capt quietly fail", "", false, 198, ". fail\nit failed\nr(198);\n"},
        {"capture crash", "", false, 198, ". crash\nunsupported operand\nr(198);\n"},
        // capture noisily shows the error it catches, without its return-code line.
        {"capture noisily fail", "it failed", false, 198, ". fail\nit failed\nr(198);\n"},
        {"noi cap foo", "unrecognised command: foo", false, 198,
         ". foo\nunrecognised command: foo\nr(198);\n"},
        {"cap noi crash", "unexpected error: TypeError: unsupported operand", false, 198,
         ". crash\nunsupported operand\nr(198);\n"},
        {"cap noi quietly fail", "", false, 198, ". fail\nit failed\nr(198);\n"},
        // Running out of memory is put in words, on screen and in the log.
        {"cap noi spend",
         "unexpected error: MemoryError: out of memory: the command needed more memory than "
         "this machine could give it",
         false, 198,
         ". spend\nout of memory: the command needed more memory than this machine could give "
         "it\nr(198);\n"},
        {"quietly * note", "", false, 0, ". * note\n"},
        {"// only a comment", "", false, 0, ". // only a comment\n"},
        {"su x, detial", "option detial not allowed; summarize takes detail", true, 7,
         ". su x, detial\noption detial not allowed; summarize takes detail\nr(198);\n"},
        {"cap su x, detial", "", false, 198,
         ". su x, detial\noption detial not allowed; summarize takes detail\nr(198);\n"},
        {"list x if", "'if' with nothing after it", true, 7,
         ". list x if\n'if' with nothing after it\nr(198);\n"},
    };
    const Registry registry = fake_registry();
    // A new session for each case keeps the return code, the log and any notes of one line from
    // reaching the next.
    for (const LineCase& c : cases) {
        Session session(registry);
        // 7 is a code that no line here sets, so finding it afterwards proves the line did not
        // touch return_code; starting from 0 would hide that.
        session.return_code = 7;
        LogProbe log(session);
        std::string got;
        bool raised = false;
        // Returned text and error message go into the same variable, and `raised` records which of
        // the two it was.
        try {
            got = session.run(c.line);
        } catch (const std::exception& error) {
            got = error.what();
            raised = true;
        }
        EXPECT_EQ(got, c.shown) << c.line;
        EXPECT_EQ(raised, c.raises) << c.line;
        EXPECT_EQ(session.return_code, c.return_code) << c.line;
        EXPECT_EQ(log.entries(), c.logged) << c.line;
    }
}

// Checks the types that leave run, where the table above checks just the messages. `su x, nope`
// fails on its option, since the fake summarize handler itself throws nothing. All three lines use
// one session, so a line that throws must leave it able to run the next.
TEST(Run, AnErrorOutsideCaptureIsRaisedUnchanged) {
    const Registry registry = fake_registry();
    Session session(registry);
    EXPECT_THROW(session.run("crash"), UnexpectedError);
    EXPECT_THROW(session.run("fail"), StataError);
    EXPECT_THROW(session.run("su x, nope"), CommandError);
}

// The name in front of "<" is the full command, the text inside is the line with its abbreviation,
// case, quotes and comma part kept: `DISPLAY   x, detail` is not split into body and option.
// Capture and noisily are still taken off first, so `cap noi di 1` arrives as "di 1".
TEST(Run, RawCommandsTakeTheWholeLineAndNothingElse) {
    struct RawCase {
        const char* line;
        const char* shown;
    };
    // The limits of abbreviation are part of the table: `glo` and `loc` are accepted, `gl` and
    // `lo` are not, and `d` means describe, not display. A by prefix sends the line through the
    // parsed commands, where display is unknown.
    const RawCase cases[] = {
        {"di 2+2", "display<di 2+2>"},
        {"displ \"a\"", "display<displ \"a\">"},
        {"DISPLAY   x, detail", "display<DISPLAY   x, detail>"},
        {"loc x 5", "local<loc x 5>"},
        {"gl y", "unrecognised command: gl"},
        {"glo y", "global<glo y>"},
        {"mac list", "macro<mac list>"},
        {"d x", "described\n\n--- the same in Stata ---\n    describe x"},
        {"displayx 1", "unrecognised command: displayx"},
        {"lo x", "unrecognised command: lo"},
        {"by g: display 1", "unrecognised command: display"},
        {"cap noi di 1", "display<di 1>"},
    };
    const Registry registry = fake_registry();
    for (const RawCase& c : cases) {
        Session session(registry);
        // With the Stata block switched on, `d x` gains its "the same in Stata" part, which proves
        // the setting works and that its absence from the raw lines means something.
        session.show["stata"] = true;  // raw commands never get blocks
        std::string got;
        try {
            got = session.run(c.line);
        } catch (const std::exception& error) {
            got = error.what();
        }
        EXPECT_EQ(got, c.shown) << c.line;
    }
}

// Notes are dropped when the next line starts, whether or not that line adds any of its own.
TEST(Run, TranslationHoldsTheNotesOfTheLastCommandOnly) {
    const Registry registry = fake_registry();
    Session session(registry);
    session.run("noter");
    EXPECT_EQ(session.translation, std::vector<std::string>{"df = df"});
    session.run("summarize x");
    EXPECT_TRUE(session.translation.empty());
    session.run("noter");
    // A comment reaches no handler, yet it still has to clear the notes; otherwise the note of
    // `noter` would appear to belong to it.
    session.run("* a comment");
    EXPECT_TRUE(session.translation.empty());
}

// Because expansion comes first, a macro can supply a star, a prefix or nothing at all. "`q'
// summarize `v'" turns into `quietly summarize mpce`, loses its prefix, returns "" and is logged
// as ". summarize mpce".
TEST(Run, MacrosAreExpandedBeforeCommentsAndPrefixes) {
    const Registry registry = fake_registry();
    Session session(registry);
    session.return_code = 7;
    LogProbe log(session);
    session.macros.set_local("v", "mpce");
    session.macros.set_local("q", "quietly");
    session.macros.set_local("star", "*");
    session.macros.set_global("g", "age");
    EXPECT_EQ(session.run("summarize `v' $g"), "table of mpce age");
    EXPECT_EQ(session.run("`star' a note"), "");
    EXPECT_EQ(session.run("`nosuch'"), "");  // expands to nothing: an empty line
    // The 0 comes from the first summarize; the comment and the empty line after it leave the code
    // as it was.
    EXPECT_EQ(session.return_code, 0);
    EXPECT_EQ(session.run("`q' summarize `v'"), "");
    // An inline expression is worked out during expansion, so the command sees the 5 and not the
    // sum.
    EXPECT_EQ(session.run("summarize `=2+3'"), "table of 5");
    // The log holds the expanded lines. The comment and the line that expanded to nothing leave no
    // entry.
    EXPECT_EQ(log.entries(),
              ". summarize mpce age\ntable of mpce age\n. summarize mpce\n"
              ". summarize 5\ntable of 5\n");
}

// `v` has a value, so a stray expansion would show as "mpce"; `$g` has none and would vanish. Both
// references must come through to the handler as typed.
TEST(Run, ExpandFalseLeavesMacroReferencesInTheLine) {
    const Registry registry = fake_registry();
    Session session(registry);
    session.macros.locals["v"] = "mpce";
    EXPECT_EQ(session.run("summarize `v' $g", false), "table of `v' $g");
}

// A Python or R runner that shows what it was handed, and fails on "boom".
class EchoMode : public LanguageMode {
  public:
    // The kind decides what "boom" throws: PythonError for "python", StataError for anything else.
    explicit EchoMode(std::string error_kind) : error_kind_(std::move(error_kind)) {}
    // The brackets make outer blanks and unexpanded macros visible in the result.
    std::string run(Session&, const std::string& source) override {
        if (source.find("boom") != std::string::npos) {
            if (error_kind_ == "python") throw PythonError("NameError: name 'boom' is not defined");
            throw StataError("R failed");
        }
        return "ran<" + source + ">";
    }

  private:
    std::string error_kind_;
};

// Walks one session from Stata to Python to R and back, so the order of the lines matters: each
// switch sets the language in which the next line is read. Outside Stata mode a line is checked
// for being a switch and otherwise handed to the runner without expansion, comment handling or
// prefixes.
TEST(Run, OtherLanguagesGetTheLineAsTypedAndTheSwitchWorksInEveryMode) {
    const Registry registry = fake_registry();
    Session session(registry);
    session.python = std::make_unique<EchoMode>("python");
    session.r = std::make_unique<EchoMode>("r");
    session.return_code = 7;
    // Set to a real language name so that expanding `l' in Python mode would show up: "set
    // language `l'" must go to the runner as text instead of acting as a switch.
    session.macros.set_local("l", "python");
    LogProbe log(session);

    // The short word `lang` and a trailing comma are both accepted on a switch line.
    EXPECT_EQ(session.run("set lang python,"), "language is now python");
    // The runner gets the outer blanks, which can matter in Python, while the log entry further
    // down shows the line without them.
    EXPECT_EQ(session.run("  quietly print(`l') "), "ran<  quietly print(`l') >");
    EXPECT_EQ(session.run("* not a comment here"), "ran<* not a comment here>");
    // Neither this failing line nor the refused `set language sas` appears in the log expected at
    // the end, in contrast to a failing command of the command language.
    EXPECT_THROW(session.run("boom()"), PythonError);
    EXPECT_EQ(session.run("set language `l'"), "ran<set language `l'>");
    EXPECT_THROW(session.run("set language sas"), StataError);
    // A refused language must leave the current one in force, or the lines after it would go to
    // the wrong runner.
    EXPECT_EQ(session.language, "python");
    EXPECT_EQ(session.run("set language r"), "language is now r");
    EXPECT_EQ(session.run("x <- $g"), "ran<x <- $g>");
    EXPECT_EQ(session.run("SET language stata"), "ran<SET language stata>");  // case-sensitive
    EXPECT_EQ(session.run("set language stata"), "language is now stata");
    EXPECT_EQ(session.return_code, 7);  // none of these is a command of the command language

    // In Stata mode a switch written with a macro is no switch line: it reaches `set`.
    EXPECT_EQ(session.run("set language `l'"), "set language python");
    // The line was expanded to `set language python` but handled by the fake `set`, which just
    // echoes it, so the language does not change.
    EXPECT_EQ(session.language, "stata");

    // The prompt shows the language in force when the line was typed, not the one it switches to:
    // `set language r` is logged behind ">>>" and `set language stata` behind ">".
    EXPECT_EQ(log.entries(),
              ". set lang python,\nlanguage is now python\n"
              ">>> quietly print(`l')\nran<  quietly print(`l') >\n"
              ">>> * not a comment here\nran<* not a comment here>\n"
              ">>> set language `l'\nran<set language `l'>\n"
              ">>> set language r\nlanguage is now r\n"
              "> x <- $g\nran<x <- $g>\n"
              "> SET language stata\nran<SET language stata>\n"
              "> set language stata\nlanguage is now stata\n"
              ". set language python\nset language python\n");
}

// The real command table: placeholders name the handler a line reached.
std::string outcome(Session& session, const std::string& line) {
    // Folding result and error into one string lets a table hold a single expected column. The
    // session is taken by reference so that the caller can look at its data and notes afterwards.
    try {
        return session.run(line);
    } catch (const std::exception& error) {
        return error.what();
    }
}

// The sessions have no data, so "no variables defined" means a line got past name and option
// checks. An option error on a line that would also lack data shows that options are checked
// first.
TEST(Dispatch, SurveyFormsAndResolution) {
    struct DispatchCase {
        const char* line;
        const char* outcome;
    };
    // Names in the messages are the resolved ones: `svy: tab` answers as svy_tabulate, which
    // refuses `col` although plain tabulate allows it. Words are lower-cased (`FOO` is reported as
    // foo), and of several bad options the first in the alphabet is named, so `zeta alpha` reports
    // alpha.
    const DispatchCase cases[] = {
        {"svy: foo x", "svy: foo is not supported yet"},
        {"svy: ratio y x", "no variables defined"},
        {"svy: mean y, over(sex)", "no variables defined"},
        {"SVY: tab a b, row se", "no variables defined"},
        {"svy: regress y x, robust", "option robust not allowed; svy_regress takes no options"},
        {"svy: tab a b, col",
         "option col not allowed; svy_tabulate takes ci, column, count, row, se"},
        {"svy tab", "no variables defined"},
        {"su x, detail", "no variables defined"},  // summarize itself, with no data
        {"su mpce, detial", "option detial not allowed; summarize takes detail"},
        {"summarize mpce, DETIAL", "option detial not allowed; summarize takes detail"},
        {"describe, fullnames", "option fullnames not allowed; describe takes no options"},
        {"regress y x, vce(cluster psu)", "option vce not allowed; regress takes robust"},
        {"tabulate a b, zeta alpha",
         "option alpha not allowed; tabulate takes chi2, col, column, nolabel, row"},
        {"coefplot", "no estimates to plot; run regress, logit or a similar command first"},
        {"FOO", "unrecognised command: foo"},
        {"by g: display 1", "unrecognised command: display"},
        {"di 1", "1"},
    };
    for (const DispatchCase& c : cases) {
        // Built without a registry argument, unlike the sessions above, so the line meets the real
        // commands.
        Session session;
        EXPECT_EQ(outcome(session, c.line), c.outcome) << c.line;
    }
}

Frame sorting_fixture() {
    // id with ties and missing values, name with "", missing and ties, seq the row order.
    const double nan = std::nan("");
    Frame frame;
    frame.set("id", Column(std::vector<double>{2, nan, 1, 2, 1, nan, 3, 1, 2, 3, nan, 1}));
    // In the list below "?" stands for a missing value, since a plain text list has no way to hold
    // one. It must stay distinct from "", which is real text and sorts before "a".
    ObjectData names;
    for (const char* name : {"b", "?", "a", "", "b", "a", "?", "", "b", "a", "", "?"}) {
        // Goes through std::string because comparing two `const char*` with == would compare
        // addresses.
        if (std::string(name) == "?")
            names.push_missing();
        else
            names.push_text(name);
    }
    frame.set("name", Column(std::move(names)));
    // Twelve rows, as in id and name. After a sort seq tells where each row came from, so one
    // column is enough to check the whole order.
    std::vector<int64_t> seq(12);
    for (int64_t i = 0; i < 12; ++i) seq[static_cast<size_t>(i)] = i;
    frame.set("seq", Column(seq));
    return frame;
}

// Needs a session that holds data with a seq column; returns the original row numbers in their
// present order.
std::vector<int64_t> seq_of(const Session& session) {
    return session.df->column("seq").values<int64_t>();
}

// Working for id: the value 1 sits in rows 2, 4, 7 and 11, the value 2 in 0, 3 and 8, the value 3
// in 6 and 9, and missing in 1, 5 and 10. Joined in that order they give the expected list, with
// ties in their old order.
TEST(Dispatch, BysortSortsStablyWithMissingLast) {
    // Expected orders from pandas 1.5.3:
    //   df.sort_values(keys, kind="stable", na_position="last").seq.tolist()
    struct SortCase {
        const char* line;
        std::vector<int64_t> order;
        const char* noted;
    };
    const SortCase cases[] = {
        {"bysort id: list nosuch",
         {2, 4, 7, 11, 0, 3, 8, 6, 9, 1, 5, 10},
         "df = df.sort_values(['id'], kind=\"stable\").reset_index(drop=True)"},
        {"bys name: list nosuch",
         {3, 7, 10, 2, 5, 9, 0, 4, 8, 1, 6, 11},
         "df = df.sort_values(['name'], kind=\"stable\").reset_index(drop=True)"},
        {"bysort id name: list nosuch",
         {7, 2, 4, 11, 3, 0, 8, 9, 6, 10, 5, 1},
         "df = df.sort_values(['id', 'name'], kind=\"stable\").reset_index(drop=True)"},
    };
    for (const SortCase& c : cases) {
        Session session;
        session.df = sorting_fixture();
        // The list command is meant to fail: the sort comes before it, so both the new order and
        // its note must survive the error, and no other note is mixed in.
        EXPECT_EQ(outcome(session, c.line), "variable nosuch not found") << c.line;
        EXPECT_EQ(seq_of(session), c.order) << c.line;
        EXPECT_EQ(session.translation, std::vector<std::string>{c.noted}) << c.line;
    }
}

// Compares the row order after a refusal: by_id means the sort had already happened, unsorted
// means the line was refused earlier.
TEST(Dispatch, WhatIsRefusedBeforeWhat) {
    const std::vector<int64_t> unsorted = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::vector<int64_t> by_id = {2, 4, 7, 11, 0, 3, 8, 6, 9, 1, 5, 10};
    struct OrderCase {
        const char* line;
        const char* outcome;
        std::vector<int64_t> order_after;
    };
    // Groups of a plain by come in order of first appearance. In `by id: count` the first rows
    // hold 2, missing and 1, and 3 first appears in row 6, hence the order 2.0, nan, 1.0, 3.0 with
    // 3, 3, 4 and 2 rows.
    const OrderCase cases[] = {
        // The bysort sort comes before the option check and stays.
        {"bysort id: summarize seq, nosuchoption",
         "option nosuchoption not allowed; summarize takes detail", by_id},
        // An unknown word or svy form is refused before any sorting.
        {"bysort id: nosuch", "unrecognised command: nosuch", unsorted},
        {"bysort id: svy: nosuch y", "svy: nosuch is not supported yet", unsorted},
        {"bysort id: svy: mean y", "by: svy: mean is not supported; use if to fit one group",
         unsorted},
        {"bysort nosuch: summarize seq", "variable nosuch not found", unsorted},
        {"bysort id (seq): list", "variable (seq) not found", unsorted},
        // A plain by never sorts, and names a by-variable that is no column as bysort does,
        // whether or not the command itself reads its by-variables.
        {"by id: count",
         "-> id = 2.0\n  3\n\n-> id = nan\n  3\n\n-> id = 1.0\n  4\n\n-> id = 3.0\n  2", unsorted},
        {"by nosuch: list", "variable nosuch not found", unsorted},
        {"by nosuch: summarize seq", "variable nosuch not found", unsorted},
    };
    for (const OrderCase& c : cases) {
        Session session;
        session.df = sorting_fixture();
        EXPECT_EQ(outcome(session, c.line), c.outcome) << c.line;
        EXPECT_EQ(seq_of(session), c.order_after) << c.line;
    }
    // Without data the by-variable is not even looked up: the message is about the data, not about
    // `id`.
    Session empty;
    EXPECT_EQ(outcome(empty, "bysort id: list"), "no variables defined");
    EXPECT_EQ(outcome(empty, "by id: list"), "no variables defined");
}

TEST(Dispatch, ByPrefixIsRefusedWhereTheOutputIsNotSplitByGroups) {
    // One result over all selected rows would silently pool the groups: refused by the full
    // name, abbreviations and bysort alike, before bysort sorts anything.
    const std::vector<int64_t> unsorted = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Tables, correlations and tests say how to select one group.
    const char* selected[][2] = {
        {"by id: tab name", "tabulate"},     {"by id: tabstat seq", "tabstat"},
        {"bys id: cor seq id", "correlate"}, {"by id: pwcorr seq id", "pwcorr"},
        {"bysort id: ttest seq", "ttest"},   {"by id: tsline seq", "tsline"},
        {"by id: stset seq", "stset"},       {"by id: coefplot", "coefplot"},
        {"by id: graph bar seq", "graph"},   {"by id: describe", "describe"},
    };
    // The message must carry the full command name even when the line has an abbreviation, such as
    // `cor` for correlate.
    for (const auto& [line, name] : selected) {
        Session session;
        session.df = sorting_fixture();
        EXPECT_EQ(outcome(session, line),
                  "by: " + std::string(name) + " is not supported; use if to select one group")
            << line;
        EXPECT_EQ(seq_of(session), unsorted) << line;
    }
    // collapse points to its own by() option with the variables typed.
    {
        Session session;
        session.df = sorting_fixture();
        // The suggested by() lists the variables as typed, separated by blanks. The row count is
        // checked too, since a collapse that ran would have replaced the frame with one row per
        // group.
        EXPECT_EQ(outcome(session, "bysort id name: collapse (mean) seq"),
                  "by: collapse is not supported; use collapse ..., by(id name)");
        EXPECT_EQ(seq_of(session), unsorted);
        EXPECT_EQ(session.df->nrows(), 12u);
    }
    // Estimation commands get a different ending, "to fit one group". `by nosuch: regress` shows
    // that this refusal comes before the by-variable is looked up, and names such as svy_mean are
    // reported in their typed form, `svy: mean`.
    const char* refused[][2] = {
        {"by id: regress seq id", "regress"},
        {"bysort id: reg seq id", "regress"},
        {"by id: mean seq", "mean"},
        {"by id: total seq", "total"},
        {"by id: prop name", "proportion"},
        {"by id: logit seq id", "logit"},
        {"by id: probit seq id", "probit"},
        {"by id: poisson seq id", "poisson"},
        {"by id: nbreg seq id", "nbreg"},
        {"by id: ologit seq id", "ologit"},
        {"by id: oprobit seq id", "oprobit"},
        {"by id: mlogit seq id", "mlogit"},
        {"by id: stcox id", "stcox"},
        {"bysort name: sts list", "sts"},
        {"by nosuch: regress seq id", "regress"},
        {"by id: svy_mean seq", "svy: mean"},
        {"by id: svy_regress seq id", "svy: regress"},
        {"by id: svy_tabulate name", "svy: tabulate"},
        // The survey prefix written after the by prefix.
        {"by id: svy: mean seq", "svy: mean"},
        {"bysort id: SVY: reg seq id", "svy: regress"},
        {"by id: svy linearized: tab name", "svy: tabulate"},
        {"by id: svy : prop name", "svy: proportion"},
        {"by id: svy name", "svy: tabulate"},
    };
    for (const auto& [line, name] : refused) {
        Session session;
        session.df = sorting_fixture();
        EXPECT_EQ(outcome(session, line),
                  "by: " + std::string(name) + " is not supported; use if to fit one group")
            << line;
        EXPECT_EQ(seq_of(session), unsorted) << line;
        // An empty translation proves that bysort did not note a sort for a command that was then
        // refused.
        EXPECT_TRUE(session.translation.empty()) << line;
    }
    // summarize and count keep their by-groups and the data commands their by behaviour.
    Session session;
    // The lines below share this session on purpose: the bysort leaves the frame sorted by id, and
    // the later results depend on it.
    session.df = sorting_fixture();
    EXPECT_NE(outcome(session, "bysort id: summarize seq").find("-> id = 3.0"), std::string::npos);
    // Groups now come as 1, 2, 3, missing because the frame is sorted. Of the rows with seq above
    // 5, id 1 has 7 and 11, id 2 has 8, id 3 has 6 and 9, and missing has 10: counts 2, 1, 2 and
    // 1.
    EXPECT_EQ(outcome(session, "by id: count if seq > 5"),
              "-> id = 1.0\n  2\n\n-> id = 2.0\n  1\n\n-> id = 3.0\n  2\n\n-> id = nan\n  1");
    outcome(session, "by id: generate k = _n");
    // Row 0 opens the group id = 1, so its _n is 1.
    EXPECT_EQ(session.df->column("k").number(0), 1.0);
}

// The setting lives in the session, the attribute on the frame, so a new frame starts without it
// and has to be given it again before a command reads it.
TEST(Dispatch, TimeSeriesSettingsAreAttachedBeforeEveryParsedCommand) {
    Session session;
    session.df = sorting_fixture();
    session.ts = "time=seq";
    // Even a command that is then refused gets this far, so the attribute is attached before the
    // name is looked up.
    EXPECT_EQ(outcome(session, "nosuch"), "unrecognised command: nosuch");
    EXPECT_EQ(session.df->attrs.at("tsset"), "time=seq");

    session.df = sorting_fixture();  // a command replaced the data frame
    EXPECT_EQ(session.df->attrs.count("tsset"), 0u);
    outcome(session, "list");
    EXPECT_EQ(session.df->attrs.at("tsset"), "time=seq");

    session.df = sorting_fixture();
    outcome(session, "di 1");  // raw commands are not parsed, so nothing is attached
    EXPECT_EQ(session.df->attrs.count("tsset"), 0u);
}

}  // namespace
}  // namespace quobel
