// The studio controller: lines and do-files run against a real session, with the texts, flags
// and history the window relies on, in Stata, R and Python mode.
#include "controller/studio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "controller/stop_request.h"
#include "session/modes.h"
#include "session/registry.h"
#include "session/session.h"

namespace quobel::controller {
namespace {

// A studio holding month, year and visitors of the 96-row sample.
void load_sample(Studio& studio) {
    // A failing ASSERT returns from this helper only, not from the test that called it; the test
    // then goes on with whatever data is there.
    ASSERT_TRUE(studio.run_command("sysuse quob.sample04, clear").ok);
    ASSERT_TRUE(studio.run_command("keep month year visitors").ok);
}

// One row of the table below. Rows are filled by position, and five of the fields are adjacent
// bools, so a field added or moved here can shift values in every row without a compile error.
struct LineCase {
    const char* language;  // "stata", "r" or "python"
    bool with_data;
    const char* line;
    // Expected text, or, when `text_prefix` is set, only its start.
    const char* text;
    bool text_prefix;
    bool ok;
    bool browse;
    bool quit;
    bool editable;
    // The history entry the line adds, or none.
    bool recorded;
};

class LineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTable, TextFlagsAndHistory) {
    const LineCase& c = GetParam();
    Studio studio;
    if (c.with_data) load_sample(studio);
    // The switch comes after the loading because load_sample sends Stata lines, which would not
    // run as such in R or Python mode.
    if (std::string(c.language) != "stata") {
        ASSERT_TRUE(studio.run_command(std::string("set language ") + c.language).ok);
    }
    // Taken after the setup, so the entries for sysuse, keep and set language are not counted as
    // the line's own.
    const size_t before = studio.history().size();

    const Result result = studio.run_command(c.line);

    if (c.text_prefix) {
        EXPECT_EQ(result.text.substr(0, std::string(c.text).size()), c.text) << result.text;
    } else {
        EXPECT_EQ(result.text, c.text);
    }
    EXPECT_EQ(result.ok, c.ok);
    // The conversion of Result to bool has to agree with its ok flag, since callers may test
    // either.
    EXPECT_EQ(static_cast<bool>(result), c.ok);
    EXPECT_EQ(result.browse, c.browse);
    EXPECT_EQ(result.quit, c.quit);
    EXPECT_EQ(result.editable, c.editable);
    // A frame is present exactly when the viewer is asked for. A browse that fails for want of
    // variables sets neither.
    EXPECT_EQ(result.frame.has_value(), c.browse);
    // Fatal on a mismatch, so that back() below is not called on an empty history.
    ASSERT_EQ(studio.history().size(), before + (c.recorded ? 1 : 0));
    if (c.recorded) {
        EXPECT_EQ(studio.history().back().ok, c.ok);
    }
}

// Blank lines and accepted quit requests give no text and no history entry; letter case, outer
// blanks and trailing commas make no difference to them. Other lines are echoed with the prompt of
// their language and recorded, failures included. "quietly browse" succeeds without asking for the
// viewer, and browse opens it in R mode but is an ordinary, failing line in Python mode. Rows that
// set text_prefix leave the rest of the message open.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineTable,
    ::testing::Values(
        LineCase{"stata", false, "", "", false, true, false, false, false, false},
        LineCase{"stata", false, "   \t ", "", false, true, false, false, false, false},
        LineCase{"stata", false, "exit", "", false, true, false, true, false, false},
        LineCase{"stata", false, "EXIT", "", false, true, false, true, false, false},
        LineCase{"stata", false, "  Quit  ", "", false, true, false, true, false, false},
        LineCase{"stata", false, "exit,", "", false, true, false, true, false, false},
        LineCase{"stata", false, "quit ,,", "", false, true, false, true, false, false},
        LineCase{"r", false, "quit", "", false, true, false, true, false, false},
        LineCase{"python", false, "exit", "", false, true, false, true, false, false},
        // Leaving without saving the data: quit, whatever the data.
        LineCase{"stata", true, "exit, clear", "", false, true, false, true, false, false},
        LineCase{"stata", true, "Quit,clear,", "", false, true, false, true, false, false},
        LineCase{"python", true, "exit , clear", "", false, true, false, true, false, false},
        // Not a quit request: the session answers it.
        LineCase{"stata", true, "exit, now", ". exit, now\n", true, false, false, false, false,
                 true},
        LineCase{"stata", true, "br", ". br\n", false, true, true, false, false, true},
        LineCase{"stata", true, "browse,", ". browse,\n", false, true, true, false, false, true},
        LineCase{"stata", true, "ed", ". ed\n", false, true, true, false, true, true},
        LineCase{"stata", true, "edit,", ". edit,\n", false, true, true, false, true, true},
        LineCase{"stata", true, "quietly browse", ". quietly browse\n", false, true, false, false,
                 false, true},
        LineCase{"stata", false, "browse", ". browse\nno variables defined\nr(198);\n", false,
                 false, false, false, false, true},
        LineCase{"stata", true, "display 1/0",
                 ". display 1/0\nunexpected error: ZeroDivisionError: float division by "
                 "zero\nr(999);\n",
                 false, false, false, false, false, true},
        LineCase{"stata", false, "nosuchcommand", ". nosuchcommand\n", true, false, false, false,
                 false, true},
        LineCase{"r", true, "browse", "> browse\n", false, true, true, false, false, true},
        LineCase{"r", true, "nrow(df)", "> nrow(df)\n", true, false, false, false, false, true},
        LineCase{"python", true, "print(1 + 1)", ">>> print(1 + 1)\n2\n", false, true, false, false,
                 false, true},
        LineCase{"python", true, "browse", ">>> browse\n", true, false, false, false, false,
                 true}));

TEST(StudioRun, CommandErrorEndsInReturnCode) {
    Studio studio;
    const Result result = studio.run_command("nosuchcommand");
    EXPECT_FALSE(result.ok);
    // Nine characters: a line break, the seven of "r(198);" and a final line break. The leading
    // break shows that the code stands on a line of its own.
    EXPECT_EQ(result.text.substr(result.text.size() - 9), "\nr(198);\n");
}

TEST(StudioRun, OutputIsFollowedByOneLineBreak) {
    Studio studio;
    EXPECT_EQ(studio.run_command("display \"a\"").text, ". display \"a\"\na\n");
    // The second argument turns the echo line off; the output and its single line break stay the
    // same.
    EXPECT_EQ(studio.run_command("display \"a\"", false).text, "a\n");
    // A command that prints nothing adds nothing after the echo line.
    load_sample(studio);
    EXPECT_EQ(studio.run_command("sort month").text, ". sort month\n");
}

TEST(StudioRun, EchoOffLeavesTheErrorTextAlone) {
    Studio studio;
    const Result result = studio.run_command("browse", false);
    // The same text as the failing browse row of the table above, less its echo line: the message
    // and return code do not depend on the echo.
    EXPECT_EQ(result.text, "no variables defined\nr(198);\n");
    EXPECT_FALSE(result.ok);
}

// The browser gets the chosen columns themselves (no value copied) and, for an `if` or `in`,
// the positions of the chosen rows.
TEST(StudioRun, BrowseHandsOverColumnsAndRowPositions) {
    Studio studio;
    load_sample(studio);
    // A reference to the session's own frame. The address checks below hold only as long as browse
    // and edit leave that frame in place.
    const Frame& data = *studio.session().df;
    const Result result = studio.run_command("browse visitors in 2/4");
    ASSERT_TRUE(result.frame.has_value());
    EXPECT_EQ(result.frame->names(), std::vector<std::string>{"visitors"});
    // Addresses are compared because equal values would also pass for a copy.
    EXPECT_EQ(&result.frame->column(0), &data.column("visitors"));
    // The line counts rows from 1 and the result from 0, so 2/4 becomes positions 1, 2 and 3.
    EXPECT_EQ(result.rows, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(studio.history().back().command, "browse visitors in 2/4");

    const Result every = studio.run_command("edit");
    ASSERT_TRUE(every.frame.has_value());
    // Without an if or in there is no list of positions at all, rather than a list naming every
    // row.
    EXPECT_FALSE(every.rows.has_value());
    EXPECT_EQ(every.frame->names(), data.names());
    for (size_t index = 0; index < data.ncols(); ++index)
        EXPECT_EQ(&every.frame->column(index), &data.column(index));
}

TEST(StudioRun, ViewRowsAnswersABrowseLineQuietly) {
    Studio studio;
    load_sample(studio);
    const size_t before = studio.history().size();
    const auto view = studio.view_rows("edit visitors year if month == 3");
    ASSERT_TRUE(view.has_value());
    // Columns come in the order the line names them, not in dataset order, where year precedes
    // visitors. The condition may use month although it is not among the columns shown.
    EXPECT_EQ(view->columns.names(), (std::vector<std::string>{"visitors", "year"}));
    ASSERT_TRUE(view->rows.has_value());
    const Column& month = studio.data_frame().column("month");
    // The expected positions are worked out from the data itself, so the test does not depend on
    // where the March rows happen to stand.
    std::vector<int64_t> march;
    for (size_t row = 0; row < month.size(); ++row)
        if (month.number(row) == 3) march.push_back(static_cast<int64_t>(row));
    // Without this, two empty lists would compare equal and the check would prove nothing.
    ASSERT_FALSE(march.empty());
    EXPECT_EQ(*view->rows, march);
    // Unlike run_command, view_rows adds no history entry, so it can be called again and again
    // without filling the history.
    EXPECT_EQ(studio.history().size(), before);
    // Lines that no longer work, or never were data requests, give none.
    EXPECT_FALSE(studio.view_rows("browse nosuch").has_value());
    // The line is turned down without being run: the column count below is still 3.
    EXPECT_FALSE(studio.view_rows("drop visitors").has_value());
    EXPECT_TRUE(studio.has_data());
    EXPECT_EQ(studio.data_frame().ncols(), 3u);
    ASSERT_TRUE(studio.run_command("clear").ok);
    EXPECT_FALSE(studio.view_rows("browse").has_value());
    // The one new entry is clear; none of the view_rows calls, answered or not, left a trace.
    EXPECT_EQ(studio.history().size(), before + 1);
}

// R mode reports a failing line as output beginning "Error: ": the studio marks it failed and
// leaves its text as it is.
class FailingRMode : public LanguageMode {
  public:
    // Succeeds for "good" alone and leaves the session untouched. It hands back only a string, so
    // the studio has nothing but the text to tell failure from success.
    std::string run(Session&, const std::string& source) override {
        return source == "good" ? "[1] 1\n" : "Error: object 'zz' not found\n";
    }
};

// A failure's first line travels beside the text, for the window to show where Results is
// out of sight.
TEST(StudioRun, AFailureNamesItsFirstLine) {
    struct Case {
        const char* language;
        const char* line;
        // The expected first line, empty for a run that succeeds. Null means the wording is not
        // fixed: the test then asks only that the error is not empty and occurs in the text.
        const char* error;
    };
    const Case cases[] = {
        {"stata", "display 1", ""},
        {"stata", "nosuchcommand", "unrecognised command: nosuchcommand"},
        {"stata", "display 1/0", "unexpected error: ZeroDivisionError: float division by zero"},
        {"stata", "display 1\nnosuchcommand\ndisplay 2", "unrecognised command: nosuchcommand"},
        {"r", "zz", "Error: object 'zz' not found"},
        {"python", "1 / 0", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh studio for each case, so a language switch or failure does not carry over to the
        // next one.
        Studio studio;
        // Put in place before the first R line runs, so the R case gets a fixed error text.
        studio.session().r = std::make_unique<FailingRMode>();
        if (std::string(c.language) != "stata") {
            ASSERT_TRUE(studio.run_command(std::string("set language ") + c.language).ok);
        }
        const Result result = studio.run_command(c.line);
        if (!c.error) {
            // Python's own report: its first line, whatever it says.
            EXPECT_FALSE(result.error.empty()) << c.line;
            EXPECT_NE(result.text.find(result.error), std::string::npos) << result.text;
            continue;
        }
        // In the three-line case the error comes from the second line: neither the output before
        // it nor the "stopped" marker after it may take its place.
        EXPECT_EQ(result.error, c.error) << c.line;
    }
    Studio studio;
    // The block is never closed, so the script fails in parsing, before any command runs. The
    // error must be filled in on that path as well.
    const Result parse = studio.run_script("foreach x in a b {\ndisplay 1\n");
    EXPECT_FALSE(parse.error.empty());
    EXPECT_NE(parse.text.find(parse.error), std::string::npos);
}

// Each history entry keeps the language it ran in, and runs in it again; the session's own
// language comes back, unless the line itself switched it.
TEST(StudioHistory, EntriesKeepTheirLanguage) {
    Studio studio;
    load_sample(studio);
    // A switch is recorded under the language it was typed in, not the one it selects, so this
    // line is listed as "stata" and the next as "python".
    ASSERT_TRUE(studio.run_command("set language python").ok);
    ASSERT_TRUE(studio.run_command("n = len(df)").ok);
    ASSERT_TRUE(studio.run_command("set language r").ok);
    ASSERT_TRUE(studio.run_command("df %>% count(year)").ok);
    // The script starts while R is in force, so its first line is recorded as "r". The switch
    // counts from the following line, display runs as Stata, and the last line leaves the session
    // in R.
    ASSERT_TRUE(studio.run_script("set language stata\ndisplay 1\nset language r\n").ok);
    std::vector<std::pair<std::string, std::string>> recorded;
    for (const auto& entry : studio.history()) recorded.emplace_back(entry.command, entry.language);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"sysuse quob.sample04, clear", "stata"},
        {"keep month year visitors", "stata"},
        {"set language python", "stata"},
        {"n = len(df)", "python"},
        {"set language r", "python"},
        {"df %>% count(year)", "r"},
        {"set language stata", "r"},
        {"display 1", "stata"},
        {"set language r", "stata"}};
    EXPECT_EQ(recorded, expected);

    // Back to Stata, so the runs below have a language to return to that differs from the one they
    // run in.
    ASSERT_TRUE(studio.run_command("set language stata").ok);
    const Result python = studio.run_command_in("print(n)", "python");
    // n was assigned before the switches to R and Stata: Python's variables outlast a change of
    // language. 96 is the row count of the sample.
    EXPECT_EQ(python.text, ">>> print(n)\n96\n");
    EXPECT_EQ(studio.session().language, "stata");
    EXPECT_EQ(studio.history().back().language, "python");
    const Result r = studio.run_command_in("df %>% count(year)", "r");
    EXPECT_TRUE(r.ok) << r.text;
    EXPECT_EQ(r.text.substr(0, 2), "> ");
    EXPECT_EQ(studio.session().language, "stata");
    // A switch run again stays switched, also to the language it ran in.
    ASSERT_TRUE(studio.run_command_in("set language r", "python").ok);
    // The line ran in Python while the session stood at Stata; neither comes back, because the
    // line itself chose R.
    EXPECT_EQ(studio.session().language, "r");
    // The awkward case: the session is at R, the line runs in Python and selects Python. The
    // language is the same before and after the line, so comparing the two would miss the switch
    // and wrongly restore R.
    ASSERT_TRUE(studio.run_command_in("set language python", "python").ok);
    EXPECT_EQ(studio.session().language, "python");
}

TEST(StudioRun, ATypedBlockRunsAsADoFile) {
    Studio studio;
    const Result result = studio.run_command("display 1\ndisplay 2\n");
    // Each line gets its own echo and output, as in a script, and the closing marker follows. No
    // "running" header appears, since the block has no name.
    EXPECT_EQ(result.text, ". display 1\n1\n. display 2\n2\n\nend of do-file\n");
    EXPECT_TRUE(result.ok);
    ASSERT_EQ(studio.history().size(), 2u);
    EXPECT_EQ(studio.history()[0].command, "display 1");
    EXPECT_EQ(studio.history()[1].command, "display 2");
}

TEST(StudioRun, APythonBlockRunsAsOnePiece) {
    Studio studio;
    ASSERT_TRUE(studio.run_command("set language python").ok);
    const Result result = studio.run_command("x = 40\nprint(x + 2)");
    // Unlike a Stata block, the text is echoed once, with the prompt on its first line only, and
    // goes into the history as a single entry. Statements that span lines stay together that way.
    EXPECT_EQ(result.text, ">>> x = 40\nprint(x + 2)\n42\n");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(studio.history().back().command, "x = 40\nprint(x + 2)");
}

TEST(StudioRun, APythonErrorHasNoReturnCode) {
    Studio studio;
    ASSERT_TRUE(studio.run_command("set language python").ok);
    const Result result = studio.run_command("1 / 0");
    EXPECT_FALSE(result.ok);
    // Eight characters, the prompt and the start of the line. The wording of Python's report is
    // left open.
    EXPECT_EQ(result.text.substr(0, 8), ">>> 1 / ");
    EXPECT_EQ(result.text.find("r(1"), std::string::npos);
    EXPECT_EQ(result.text.back(), '\n');
}

TEST(StudioRun, AnRModeFailureIsMarkedFailed) {
    Studio studio;
    studio.session().r = std::make_unique<FailingRMode>();
    ASSERT_TRUE(studio.run_command("set language r").ok);
    const Result failed = studio.run_command("zz");
    // The error text follows the echo unchanged: no return code is added to it.
    EXPECT_EQ(failed.text, "> zz\nError: object 'zz' not found\n");
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(studio.history().back().ok);
    const Result good = studio.run_command("good");
    EXPECT_EQ(good.text, "> good\n[1] 1\n");
    // Failure is judged anew for each run; the failed line before does not colour this one.
    EXPECT_TRUE(good.ok);
}

TEST(StudioRun, TheLanguageSwitchCarriesOver) {
    Studio studio;
    // The echo uses the language in force when the line starts, so the switch itself still shows
    // the Stata prompt and only the next line shows R's.
    EXPECT_EQ(studio.run_command("set language r").text.substr(0, 2), ". ");
    // No data is loaded and ok is not checked: only the prompt matters here.
    EXPECT_EQ(studio.run_command("nrow(df)").text.substr(0, 2), "> ");
}

// A session whose one command raises the stop request: it reaches the caller of both runs.
TEST(StudioRun, AStopRequestPassesThrough) {
    // Static, so the registry outlives the Session built on it.
    static Registry registry;
    // Other exceptions become result text, as display 1/0 does with r(999); this one must leave
    // run_command and run_script as an exception. The return type is spelled out because a lambda
    // that only throws would be deduced as returning void.
    registry.register_command(
        "halt", [](Session&, const Command&) -> std::string { throw StopRequest{"halt"}; });
    Studio studio(std::make_unique<Session>(registry));
    EXPECT_THROW(studio.run_command("halt"), StopRequest);
    EXPECT_THROW(studio.run_script("halt\n"), StopRequest);
}

// One script run. A null name calls run_script without a name, while "" passes an empty one; both
// leave out the "running" header. The history lists each command with whether it succeeded.
struct ScriptCase {
    const char* script;
    const char* name;
    const char* text;
    bool ok;
    std::vector<std::pair<std::string, bool>> history;
};

class ScriptTable : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptTable, TextOkAndHistory) {
    const ScriptCase& c = GetParam();
    Studio studio;
    const Result result = c.name ? studio.run_script(c.script, std::string_view(c.name))
                                 : studio.run_script(c.script);
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(result.ok, c.ok);
    // A script's result carries no request to the window. In the browse and exit row the failing
    // browse ends the run, so exit is not reached.
    EXPECT_FALSE(result.browse || result.quit || result.editable || result.frame);
    std::vector<std::pair<std::string, bool>> history;
    for (const auto& entry : studio.history()) history.emplace_back(entry.command, entry.ok);
    EXPECT_EQ(history, c.history);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptTable,
    ::testing::Values(
        ScriptCase{"display 1\n",
                   "analysis.do",
                   "\n--- running analysis.do ---\n. display 1\n1\n\nend of do-file\n",
                   true,
                   {{"display 1", true}}},
        ScriptCase{
            "display 1\n", "", ". display 1\n1\n\nend of do-file\n", true, {{"display 1", true}}},
        ScriptCase{"local n 2\ndisplay `n'\nnosuchcommand\ndisplay 3\n",
                   "a.do",
                   "\n--- running a.do ---\n. local n 2\n. display 2\n2\n. nosuchcommand\n"
                   "unrecognised command: nosuchcommand\nr(198);\n\n--- stopped at line 3 ---\n",
                   false,
                   {{"local n 2", true}, {"display 2", true}, {"nosuchcommand", false}}},
        ScriptCase{"browse\nexit\n",
                   nullptr,
                   ". browse\nno variables defined\nr(198);\n\n--- stopped at line 1 ---\n",
                   false,
                   {{"browse", false}}}));

TEST(StudioScript, AParseErrorShowsOnlyItsMessage) {
    Studio studio;
    const Result result = studio.run_script("foreach x in a b {\ndisplay 1\n", "bad.do");
    EXPECT_FALSE(result.ok);
    // 29 characters: the header with its line breaks (24), an empty line (1) and the "--- " that
    // opens the message (4). The message between this start and the end checked below is left
    // open.
    EXPECT_EQ(result.text.substr(0, 29), "\n--- running bad.do ---\n\n--- ");
    EXPECT_EQ(result.text.substr(result.text.size() - 5), " ---\n");
    EXPECT_EQ(result.text.find("end of do-file"), std::string::npos);
    // Parsing covers the whole script before anything runs, so the display inside the unclosed
    // block is not recorded either.
    EXPECT_TRUE(studio.history().empty());
}

TEST(StudioState, WithoutData) {
    Studio studio;
    EXPECT_FALSE(studio.has_data());
    EXPECT_TRUE(studio.variables().empty());
    const Status status = studio.status();
    EXPECT_EQ(status.obs, 0);
    EXPECT_EQ(status.vars, 0);
    EXPECT_FALSE(status.file.has_value());
    EXPECT_EQ(status.cwd, std::filesystem::current_path().string());
    // Without data the caller still gets a usable frame, with no columns and no rows.
    EXPECT_EQ(studio.data_frame().ncols(), 0u);
    EXPECT_EQ(studio.data_frame().nrows(), 0u);
}

TEST(StudioState, RowsWithoutColumnsCountAsNoData) {
    Studio studio;
    // Five rows and no columns. The count must come out as 0 and not 5, so has_data, status and
    // data_frame agree with each other.
    studio.session().df = Frame(5);
    EXPECT_FALSE(studio.has_data());
    EXPECT_TRUE(studio.variables().empty());
    EXPECT_EQ(studio.status().obs, 0);
    EXPECT_EQ(studio.data_frame().nrows(), 0u);
}

TEST(StudioState, WithData) {
    Studio studio;
    load_sample(studio);
    ASSERT_TRUE(studio.run_command("label variable month \"Month number\"").ok);
    EXPECT_TRUE(studio.has_data());
    const auto rows = studio.variables();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "month");
    EXPECT_EQ(rows[0].label, "Month number");
    EXPECT_EQ(rows[2].name, "visitors");
    // Only that a type is shown; the mapping from stored kinds to type words is tested further
    // down.
    EXPECT_FALSE(rows[0].type.empty());
    const Status status = studio.status();
    EXPECT_EQ(status.obs, 96);
    EXPECT_EQ(status.vars, 3);
    EXPECT_EQ(status.file, studio.session().filename);
    // The browser gets the dataset itself.
    EXPECT_EQ(&studio.data_frame(), &*studio.session().df);
}

// A date shows the format it is read by, not the kind that stores it; another kind without a
// storage word shows its own name.
TEST(StudioState, DatesShowTheirFormatAndOtherKindsTheirName) {
    Studio studio;
    Frame frame;
    // Given no format, this column and the next differ only in their second value. 1 falls within
    // a day and the type is %tc; 86'400'000'000'000, one day in nanoseconds, leaves only whole
    // days and gives %td.
    frame.set("when", Column::datetimes({0, 1}));
    frame.set("day", Column::datetimes({0, 86'400'000'000'000}));
    // A format given explicitly is shown word for word and is not replaced by one worked out from
    // the values.
    frame.set("shown", Column::datetimes({0, 0}, "%tdDD/NN/CCYY"));
    frame.set("n", Column(std::vector<int8_t>{1, 2}));
    // The codes 0 and 1 index the label column, standing for "a" and "b".
    frame.set("group", Column::category({0, 1}, Column(std::vector<std::string>{"a", "b"})));
    studio.session().df = std::move(frame);
    const auto rows = studio.variables();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].type, "%tc");
    EXPECT_EQ(rows[1].type, "%td");
    EXPECT_EQ(rows[2].type, "%tdDD/NN/CCYY");
    EXPECT_EQ(rows[3].type, "byte");
    EXPECT_EQ(rows[4].type, "category");
}

TEST(StudioState, CommandNamesWriteTheSurveyPrefix) {
    Studio studio;
    const auto names = studio.command_names();
    // Equal sizes show that respelling the survey names neither drops nor adds a command.
    EXPECT_EQ(names.size(), studio.session().registry().all_commands().size());
    EXPECT_NE(std::find(names.begin(), names.end(), "svy: mean"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "summarize"), names.end());
    for (const auto& name : names) EXPECT_EQ(name.find("svy_"), std::string::npos) << name;
}

TEST(ViewerCommand, FirstWordOnly) {
    Session session;
    // Abbreviations and capitals count, and what follows the first word is not examined: "edit x"
    // passes although the session has no variable x.
    for (const char* line : {"br", "browse", "ed", "edit x", "BROWSE"})
        EXPECT_TRUE(viewer_command(session, line)) << line;
    // "b" is too short an abbreviation. A prefix such as quietly or capture is itself the first
    // word, so the browse or edit behind it does not count.
    for (const char* line : {"", "b", "quietly browse", "capture edit", "describe", "zzz"})
        EXPECT_FALSE(viewer_command(session, line)) << line;
}

}  // namespace
}  // namespace quobel::controller

namespace quobel::controller {
namespace {

TEST(StudioLeaving, ABareExitIsRefusedWhileTheDataHaveChanged) {
    Studio studio;
    ASSERT_TRUE(studio.run_command("sysuse quob.sample04, clear").ok);
    // Data just loaded count as unchanged, so the exit below is accepted. That exit only sets a
    // flag on the result; the same studio goes on running commands.
    EXPECT_FALSE(studio.data_unsaved());
    EXPECT_TRUE(studio.run_command("exit").quit);

    ASSERT_TRUE(studio.run_command("replace visitors = 0 in 1").ok);
    EXPECT_TRUE(studio.data_unsaved());
    const size_t before = studio.history().size();
    const Result refused = studio.run_command("exit");
    EXPECT_FALSE(refused.quit);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.text, ". exit\nno; dataset in memory has changed since last saved\nr(4);\n");
    EXPECT_EQ(refused.error, "no; dataset in memory has changed since last saved");
    // Unlike an accepted exit, a refused one is recorded, as a failed command.
    ASSERT_EQ(studio.history().size(), before + 1);
    EXPECT_FALSE(studio.history().back().ok);
    // A trailing comma without an option is still a bare quit and is refused in the same way.
    EXPECT_FALSE(studio.run_command("quit,").quit);

    // Another option is refused by name, and nobody leaves.
    for (const auto& [line, text] :
         {std::pair{"exit, foo",
                    ". exit, foo\noption foo not allowed; exit takes clear\nr(198);\n"},
          std::pair{
              "QUIT, clear nosave",
              ". QUIT, clear nosave\noption nosave not allowed; quit takes clear\nr(198);\n"}}) {
        // The message names the command in lower case while the echo keeps "QUIT" as typed. In the
        // second line clear is accepted, so the option named is nosave; having clear there does
        // not let the line through.
        const Result other = studio.run_command(line);
        EXPECT_FALSE(other.quit) << line;
        EXPECT_FALSE(other.ok) << line;
        EXPECT_EQ(other.text, text);
    }
    EXPECT_TRUE(studio.data_unsaved());

    const Result dropping = studio.run_command("exit, clear");
    EXPECT_TRUE(dropping.quit);
    // discard_data tells the caller that unsaved changes may go. It comes from the clear option,
    // so the bare quit below leaves it unset.
    EXPECT_TRUE(dropping.discard_data);
    EXPECT_FALSE(studio.run_command("quit").discard_data);

    // No data, nothing to lose.
    ASSERT_TRUE(studio.run_command("drop _all").ok);
    EXPECT_FALSE(studio.data_unsaved());
    EXPECT_TRUE(studio.run_command("exit").quit);
}

// The text of a run reaches a watcher piece by piece: each command's echo before it runs, its
// output once it has, with whether it failed; the pieces make up the Result's text.
TEST(StudioProgress, PiecesComeInOrderAndEchoesComeFirst) {
    static Registry registry;
    // The registry is static and keeps its commands after the test, so peek captures no local
    // variable and reaches the pieces through this pointer instead.
    static const std::vector<std::pair<std::string, bool>>* watched = nullptr;
    static size_t pieces_when_run = 0;
    registry.register_command("peek", [](Session&, const Command&) {
        // Records how many pieces had been delivered at the moment the command ran, which is what
        // shows that the echo came first.
        pieces_when_run = watched->size();
        return std::string("seen");
    });
    registry.register_command(
        "fail", [](Session&, const Command&) -> std::string { throw StataError("it failed"); });
    Studio studio(std::make_unique<Session>(registry));
    std::vector<std::pair<std::string, bool>> pieces;
    // Has to be set before the first peek, which follows the pointer without a check.
    watched = &pieces;
    // The text arrives as a view; emplace_back makes a string of it, so the pieces stay valid
    // after the call.
    studio.set_progress(
        [&pieces](std::string_view text, bool failed) { pieces.emplace_back(text, failed); });
    const auto joined = [&pieces] {
        std::string all;
        for (const auto& piece : pieces) all += piece.first;
        return all;
    };

    Result result = studio.run_command("peek");
    EXPECT_EQ(pieces_when_run, 1u);  // its echo was out before it ran
    EXPECT_EQ(pieces,
              (std::vector<std::pair<std::string, bool>>{{". peek\n", false}, {"seen\n", false}}));
    EXPECT_EQ(joined(), result.text);

    pieces.clear();
    result = studio.run_script("peek\nfail\npeek", std::string_view("steps.do"));
    EXPECT_EQ(pieces_when_run, 2u);  // the header and its echo
    EXPECT_EQ(pieces,
              (std::vector<std::pair<std::string, bool>>{{"\n--- running steps.do ---\n", false},
                                                         {". peek\n", false},
                                                         {"seen\n", false},
                                                         {". fail\n", false},
                                                         {"it failed\nr(198);\n", true},
                                                         {"\n--- stopped at line 2 ---\n", true}}));
    EXPECT_EQ(joined(), result.text);

    pieces.clear();
    result = studio.run_command("nosuchcommand");
    EXPECT_EQ(joined(), result.text);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_TRUE(pieces[1].second);

    // An empty function switches the reports off; the next run must leave the list empty.
    studio.set_progress({});
    pieces.clear();
    // peek still reads through the pointer even with no watcher set, so the pointer may be cleared
    // only after this run.
    studio.run_command("peek");
    EXPECT_TRUE(pieces.empty());
    // pieces is a local about to go out of scope, and the static pointer must not outlive it.
    watched = nullptr;
}

}  // namespace
}  // namespace quobel::controller
