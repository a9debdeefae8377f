// Escape or Ctrl+Break while a command runs: the controller shows "--Break--" and r(1), the
// data stay as they were before the command that was stopped, and the next run is not stopped
// by an old request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/studio.h"
#include "core/break_check.h"
#include "session/session.h"

namespace quobel::controller {
namespace {

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The poll a window would run while the command runs; here the user has pressed Escape by
// the time it first looks.
struct UserAsksToStop {
    BreakPoll poll{[] { request_break(); }};
};

TEST(StudioBreak, AStataLoopStopsAtItsNextPass) {
    Studio studio;
    const UserAsksToStop user;
    const Result result =
        studio.run_command("local n = 0\nwhile 1 {\nlocal n = `n' + 1\n}\ndisplay \"never\"");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "--Break--");
    EXPECT_TRUE(ends_with(result.text, "--Break--\nr(1);\n\n--- stopped at line 3 ---\n"))
        << result.text;
    EXPECT_EQ(result.text.find("never"), std::string::npos);
    EXPECT_EQ(result.text.find("end of do-file"), std::string::npos);
    // The passes before the stop are done, and the loop's variable says how far it came.
    EXPECT_GT(std::stoll(studio.session().macros.locals.at("n")), 0);
}

// A stop met inside a long command (here between the by-groups of a generate) fails that
// command like any failure: the dataset is as it was before it.
TEST(StudioBreak, ALongCommandStoppedLeavesTheDataAsBefore) {
    Studio studio;
    std::vector<int64_t> ids(1000000);
    for (size_t row = 0; row < ids.size(); ++row) ids[row] = static_cast<int64_t>(row);
    studio.session().df.emplace();
    studio.session().df->set("id", Column(ids));
    studio.session().df->set("x", Column(std::vector<double>(ids.size(), 1.5)));
    const Frame before = *studio.session().df;
    const UserAsksToStop user;
    const Result result = studio.run_command("by id: generate first = _n == 1");
    EXPECT_EQ(result.text, ". by id: generate first = _n == 1\n--Break--\nr(1);\n");
    EXPECT_FALSE(result.ok);
    const Frame& after = *studio.session().df;
    EXPECT_EQ(after.names(), before.names());
    for (size_t index = 0; index < after.ncols(); ++index)
        EXPECT_EQ(&after.column(index), &before.column(index)) << after.name(index);
    ASSERT_FALSE(studio.history().empty());
    EXPECT_FALSE(studio.history().back().ok);
}

TEST(StudioBreak, KeyboardInterruptInPythonReadsAsABreak) {
    Studio studio;
    ASSERT_TRUE(studio.run_command("set language python").ok);
    const Result result = studio.run_command("raise KeyboardInterrupt");
    EXPECT_EQ(result.text, ">>> raise KeyboardInterrupt\n--Break--\nr(1);\n");
    EXPECT_FALSE(result.ok);
}

// A request left from before a run (a key pressed after the last command had ended) stops
// nothing, and none outlives the run it was made in.
TEST(StudioBreak, ARequestBelongsToTheRunItWasMadeIn) {
    Studio studio;
    request_break();
    EXPECT_TRUE(studio.run_command("forvalues i = 1/3 {\ndisplay `i'\n}").ok);
    {
        const UserAsksToStop user;
        EXPECT_FALSE(studio.run_command("while 1 {\nlocal x 1\n}").ok);
    }
    EXPECT_FALSE(break_requested());
    EXPECT_TRUE(studio.run_script("display 1").ok);
}

}  // namespace
}  // namespace quobel::controller
