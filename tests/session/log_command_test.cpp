// `log`: the transcript it keeps through the run loop, with a fixed clock, its refusals, the
// file-name rules, and what a write failure leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/resource_folder.h"
#include "file_size_limit.h"
#include "lang/command.h"
#include "session/log_command.h"
#include "session/macro_commands.h"
#include "session/registry.h"
#include "session/session.h"
#include "session/startup.h"

namespace quobel {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// log, display, and two stand-ins: summarize prints several lines, fail refuses.
Registry log_registry() {
    Registry registry;
    registry.register_command("log", do_log, 3);
    registry.register_command(
        "summarize",
        [](Session&, const Command& c) { return "table of " + c.body + "\nline 2\n\n\n"; }, 2);
    registry.register_command(
        "fail", [](Session&, const Command&) -> std::string { throw StataError("it failed"); });
    registry.register_raw("display", do_display);
    return registry;
}

// Each test runs in a scratch folder of its own, in UTC, with a clock that stands at
// 7 March 2026, 14:05:09 and moves on a minute each time it is read.
class LogCommandTest : public testing::Test {
  protected:
    LogCommandTest() : registry(log_registry()), session(registry) {}

    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        home = fs::current_path();
        folder = fs::temp_directory_path() /
                 ("quobel-log-command-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        fs::current_path(folder);
        // The count goes up after it is used, so the first reading is 14:05:09 and the second
        // 14:06:09. The times expected in the tests thus also tell how often the clock was read.
        session.log.set_clock([this] {
            return std::chrono::system_clock::from_time_t(1772892309) +
                   std::chrono::minutes(readings++);
        });
    }
    void TearDown() override {
        // A test may end with its log open, on purpose or after a failed assertion; the file is
        // closed before its folder goes.
        if (session.log.is_open()) session.log.close();
        fs::current_path(home);
        fs::remove_all(folder);
    }

    // Gives the refusal's message, or a marker when the line is accepted, so an unexpected success
    // shows up in the comparison. An exception that is not an Error passes through and fails the
    // test.
    std::string refusal(const std::string& line) {
        try {
            session.run(line);
        } catch (const Error& error) {
            return error.what();
        }
        return "(accepted)";
    }

    // Declared before session, which is built from it: members are made in this order and
    // destroyed in reverse.
    Registry registry;
    Session session;
    fs::path home;
    fs::path folder;
    int readings = 0;
};

const std::string RULE(70, '-');

TEST_F(LogCommandTest, KeepsATranscriptOfWhatTheScreenShows) {
    EXPECT_EQ(session.run("log using results"),
              "       log:  results.log\n opened on:  07 Mar 2026, 14:05:09");
    EXPECT_EQ(session.run("quietly summarize x"), "");
    // Like quietly, capture empties the reply, and the transcript drops either prefix. The
    // difference is in the output: the quiet table is left out there, while the captured failure's
    // text and r(198); are kept.
    EXPECT_EQ(session.run("capture fail"), "");
    session.run("summarize y");
    session.run("display \"one\" \"two\"");
    // `log off` leaves no trace in the file because the pause is in force by the time the line
    // would be recorded; `log on` is recorded because logging has resumed by then.
    EXPECT_EQ(session.run("log off"), "");
    session.run("summarize hidden");
    EXPECT_EQ(session.run("log on"), "");
    session.run("display 1");
    EXPECT_EQ(session.run("log close"),
              "       log:  results.log\n closed on:  07 Mar 2026, 14:06:09");
    session.run("display 2");

    // The whole file, byte for byte. `log using` stands after the header because the log is open
    // by the time that command is recorded, while `log close` is absent, since the footer has
    // ended the file. `summarize hidden` and `display 2` must be absent too.
    EXPECT_EQ(read("results.log"), RULE +
                                       "\n"
                                       "  log:  results.log\n"
                                       " opened on:  07 Mar 2026, 14:05:09\n" +
                                       RULE +
                                       "\n"
                                       "\n"
                                       ". log using results\n"
                                       "       log:  results.log\n"
                                       " opened on:  07 Mar 2026, 14:05:09\n"
                                       ". summarize x\n"
                                       ". fail\n"
                                       "it failed\n"
                                       "r(198);\n"
                                       ". summarize y\n"
                                       "table of y\n"
                                       "line 2\n"
                                       ". display \"one\" \"two\"\n"
                                       "onetwo\n"
                                       ". log on\n"
                                       ". display 1\n"
                                       "1\n"
                                       "\n" +
                                       RULE +
                                       "\n"
                                       " closed on:  07 Mar 2026, 14:06:09\n" +
                                       RULE + "\n");
    EXPECT_FALSE(session.log.is_open());
    EXPECT_EQ(session.log.path(), std::nullopt);
}

TEST_F(LogCommandTest, RefusesWithoutChangingAnything) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"log", "log using \"file\", log close, log on or log off"},
        {"log status", "log using \"file\", log close, log on or log off"},
        // Nothing after `using` leaves the parser an empty body and no file: the general usage.
        {"log using", "log using \"file\", log close, log on or log off"},
        {"log USING", "log using \"file.log\""},
        {"log using \"\"", "log using \"file.log\""},
        {"log close", "no log is open"},
        {"log using x, clear", "option clear not allowed; log takes append, replace"},
    };
    Session with_options(command_registry());
    for (const Case& c : cases) {
        std::string message;
        try {
            with_options.run(c.line);
        } catch (const Error& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.message) << c.line;
    }
    EXPECT_FALSE(with_options.log.is_open());
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(LogCommandTest, AnExistingFileNeedsReplaceOrAppend) {
    std::ofstream("results.log") << "old\n";
    fs::create_directory("folder.log");
    EXPECT_EQ(refusal("log using results"),
              "file results.log already exists (add , replace or , append)");
    EXPECT_EQ(refusal("log using folder"),
              "file folder.log already exists (add , replace or , append)");
    EXPECT_EQ(read("results.log"), "old\n");

    session.run("log using results, replace");
    // 71 characters are the 70 dashes and their newline: the file now starts with a header, so the
    // old text was dropped and not added to.
    EXPECT_EQ(read("results.log").substr(0, 71), RULE + "\n");
    // With a log open, an existing file without an option still gets the file message first.
    EXPECT_EQ(refusal("log using results"),
              "file results.log already exists (add , replace or , append)");
    // other.log does not exist, so the file check passes and the open log is what refuses.
    EXPECT_EQ(refusal("log using other"), "a log is already open; close it first");
    EXPECT_FALSE(fs::exists("other.log"));
    session.run("log close");

    // Append adds a new header straight after the old footer; with both options too.
    const std::string first = read("results.log");
    session.run("log using results, append");
    session.run("log close");
    // With both options the file is kept: append wins over replace, as the count of three headers
    // shows.
    session.run("log using results, replace append");
    session.run("log close");
    const std::string all = read("results.log");
    EXPECT_EQ(all.substr(0, first.size()), first);
    EXPECT_EQ(all.substr(first.size(), 71), RULE + "\n");
    // Counts headers by their log line. The newline and two blanks in the pattern match the header
    // but not the command's reply, which is indented by seven. One header each comes from replace,
    // append and the two together.
    size_t headers = 0;
    for (size_t at = all.find("\n  log:  results.log\n"); at != std::string::npos;
         at = all.find("\n  log:  results.log\n", at + 1))
        ++headers;
    EXPECT_EQ(headers, 3u);
}

TEST_F(LogCommandTest, NamesTheFileByTheExtensionRule) {
    struct Case {
        const char* line;
        const char* file;
    };
    // A name without a dot gets .log; one with a dot is kept as it stands, even when nothing
    // follows the dot, as in `out.`. USING works in capitals as well.
    const Case cases[] = {
        {"log using results", "results.log"},
        {"log using \"my results.txt\"", "my results.txt"},
        {"log using out.", "out."},
        {"log using notes.smcl", "notes.smcl"},
        {"log USING \"capital letters\"", "capital letters.log"},
    };
    for (const Case& c : cases) {
        // The label before the name is 13 characters long (seven blanks, `log:` and two blanks),
        // so this compares label and name and leaves out the time.
        EXPECT_EQ(session.run(c.line).substr(0, 13 + std::string(c.file).size()),
                  std::string("       log:  ") + c.file)
            << c.line;
        EXPECT_TRUE(fs::is_regular_file(c.file)) << c.line;
        session.run("log close");
    }
    // Shortened and capital forms close the log, and so does `clear`, though it is not a short
    // form of `close`.
    for (const char* close : {"log close", "log cl", "log clear", "log CLO"}) {
        session.run("log using closing, replace");
        EXPECT_EQ(session.run(close).substr(0, 25), "       log:  closing.log\n") << close;
        EXPECT_FALSE(session.log.is_open()) << close;
    }
}

TEST_F(LogCommandTest, OffBeforeOpeningKeepsTheNewLogPaused) {
    // The pause belongs to the session's log and not to an open file: it is accepted with no log
    // open and still holds after `log using`.
    session.run("log off");
    session.run("log using paused");
    session.run("display 1");
    session.run("log on");
    session.run("display 2");
    session.run("log close");
    const std::string text = read("paused.log");
    EXPECT_EQ(text.find(". log using paused"), std::string::npos);
    EXPECT_EQ(text.find(". display 1"), std::string::npos);
    // The blank line that ends the header is followed at once by `. log on`, so nothing was
    // recorded while paused; the blank line after 2 comes before the footer.
    EXPECT_NE(text.find("\n\n. log on\n. display 2\n2\n\n"), std::string::npos);
}

TEST_F(LogCommandTest, AFolderThatIsMissingFailsAsTheSystemSaysAndChangesNothing) {
    try {
        session.run("log using nosuch/results");
        ADD_FAILURE() << "accepted";
    } catch (const UnexpectedError& error) {
        EXPECT_STREQ(error.type_name(), "FileNotFoundError");
    }
    EXPECT_FALSE(session.log.is_open());
    EXPECT_EQ(session.log.path(), std::nullopt);
}

TEST_F(LogCommandTest, AWriteFailureClosesTheLogAndSaysSoOnce) {
    // The header cannot be written (the disk is full): the log is closed, and the reply says so.
    {
        const FileSizeLimit full(0);
        // Opening still gives its usual reply, with the failure as a last line; the header's write
        // error is not thrown.
        EXPECT_EQ(session.run("log using full, replace"),
                  "       log:  full.log\n opened on:  07 Mar 2026, 14:05:09\n"
                  "(log full.log could not be written and was closed)");
    }
    EXPECT_EQ(session.run("display 1"), "1");
    EXPECT_EQ(refusal("log close"), "no log is open");
    // The time is the second reading, so closing the failed log did not read the clock.
    EXPECT_EQ(session.run("log using fresh"),
              "       log:  fresh.log\n opened on:  07 Mar 2026, 14:06:09");
    EXPECT_TRUE(session.log.is_open());
}

// The log goes through the checks every writer makes: a name with a NUL character (which the
// system would cut short, naming another file), anything but a regular file (a pipe is never
// waited on, a device never written into) and the program's own files are refused, with
// replace or append or neither, and nothing is written.
TEST_F(LogCommandTest, OnlyARegularFileOfTheUsersOwnTakesTheLog) {
    using namespace std::string_literals;
    std::ofstream("data.dta") << "data";
    // Opening a pipe to write waits for a reader, and there is none here, so the check has to come
    // before the open.
    ASSERT_EQ(::mkfifo("pipe.log", 0644), 0);
    // The link's target is what counts: null.log is an entry in this folder, but it leads to a
    // device.
    fs::create_symlink("/dev/null", "null.log");
    const std::string nul_name =
        "the file name data.dta\\0.log holds a NUL character, which no "
        "file name can hold";
    const std::string own = resource_folder("datasets") + "/x.log";
    // The s suffix builds a string with its full length; from a plain literal the text would end
    // at the NUL and the rest of the line would be lost.
    const std::pair<std::string, std::string> cases[] = {
        {"log using \"data.dta\0.log\""s, nul_name},
        {"log using \"data.dta\0.log\", replace"s, nul_name},
        {"log using \"data.dta\0.log\", append"s, nul_name},
        {"log using pipe, replace", "pipe.log is not a regular file"},
        {"log using pipe, append", "pipe.log is not a regular file"},
        {"log using null, replace", "null.log is not a regular file"},
        {"log using null, append", "null.log is not a regular file"},
        {"log using \"" + own + "\"",
         own + " is among the program's own files, which are read-only; save it under a name "
               "of your own"},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(refusal(line), message) << line;
    EXPECT_FALSE(session.log.is_open());
    EXPECT_EQ(read("data.dta"), "data");
    EXPECT_FALSE(fs::exists(own));
    // Just data.dta, pipe.log and null.log, made above, may be there; a fourth entry would be a
    // file created by a refused line.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}

}  // namespace
}  // namespace quobel
