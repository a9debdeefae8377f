// The stop the user asks for: the flag the checks read, and the poll a busy thread runs at its
// checks.
#include "core/break_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quobel {
namespace {

using namespace std::chrono_literals;

struct Cleared : testing::Test {
    void SetUp() override { clear_break(); }
    void TearDown() override { clear_break(); }
};

using BreakCheck = Cleared;

TEST_F(BreakCheck, ThrowsOnlyWhileAStopIsAskedFor) {
    EXPECT_NO_THROW(check_break());
    request_break();
    EXPECT_TRUE(break_requested());
    EXPECT_THROW(check_break(), Break);
    // The request stays until the caller of the run clears it: a check passed over is met
    // again at the next one.
    EXPECT_THROW(check_break(), Break);
    clear_break();
    EXPECT_NO_THROW(check_break());

    // Any thread may ask, and a check on any thread finds it.
    std::thread([] { request_break(); }).join();
    bool thrown = false;
    std::thread([&thrown] {
        try {
            check_break();
        } catch (const Break&) {
            thrown = true;
        }
    }).join();
    EXPECT_TRUE(thrown);
}

TEST_F(BreakCheck, APollRunsOnItsOwnThreadAtMostOncePerInterval) {
    int polls = 0;
    const auto start = std::chrono::steady_clock::now();
    BreakPoll poll([&polls] { ++polls; });
    // A check on another thread never calls it.
    std::this_thread::sleep_for(std::chrono::milliseconds(POLL_INTERVAL_MS + 10));
    std::thread([] { check_break(); }).join();
    EXPECT_EQ(polls, 0);
    // Checks in a busy loop call it once the interval has passed, and no more often.
    for (int round = 0; round < 200000; ++round) check_break();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(polls, 1);
    EXPECT_LE(polls, elapsed / std::chrono::milliseconds(POLL_INTERVAL_MS));
}

// The poll is what finds the user's request (the Escape key among the window's events): the
// check that ran it throws at once.
TEST_F(BreakCheck, ARequestThePollFindsStopsAtThatCheck) {
    BreakPoll poll([] { request_break(); });
    poll.poll_now();
    EXPECT_THROW(check_break(), Break);
}

TEST_F(BreakCheck, NothingInsideThePollIsStoppedOrPolledAgain) {
    int polls = 0;
    bool inner_thrown = false;
    BreakPoll poll([&] {
        ++polls;
        request_break();
        try {
            // A repaint inside the poll that meets a check.
            check_break();
        } catch (const Break&) {
            inner_thrown = true;
        }
    });
    poll.poll_now();
    EXPECT_EQ(polls, 1);
    EXPECT_FALSE(inner_thrown);
}

TEST_F(BreakCheck, TheNewestPollIsInForceAndTheOneBeforeComesBack) {
    int outer = 0;
    int inner = 0;
    BreakPoll first([&outer] { ++outer; });
    {
        BreakPoll second([&inner] { ++inner; });
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_INTERVAL_MS + 10));
        check_break();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(POLL_INTERVAL_MS + 10));
    check_break();
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);
}

}  // namespace
}  // namespace quobel
