#pragma once
// Stopping a running command when its user asks (Escape or Ctrl+Break in the studio). Asking
// sets one flag; the engine looks at it at its checks: before each command of a do-file and
// each pass of a loop, between by-groups, at the start of each parallel pass over rows, and
// wherever a long kernel calls check_break() between its blocks of rows. A check that finds
// the flag set throws Break.
//
// Break is deliberately not a std::exception: no handler turns it into an error text and
// `capture` does not swallow it, so it reaches whoever ran the command, which reports
// BREAK_TEXT. A command stopped by it has failed like any failing command, and leaves the
// data as they were before it. The flag stays set until that caller clears it, so a check
// that some code passes over is met again at the next one.
//
// A check costs an atomic read, and while a poll is set, a clock read.

#include <functional>
#include <thread>

namespace quobel {

struct Break {
    // The do-file line the program stopped at (0: none known), and whether the stopped
    // command and its BREAK_TEXT have been reported already.
    int line_number = 0;
    bool reported = false;
};

// What a stopped command shows in place of its output.
inline constexpr const char* BREAK_TEXT = "--Break--\nr(1);";

// Asks the command running now to stop at its next check. Any thread; safe in a signal
// handler.
void request_break() noexcept;
bool break_requested() noexcept;
// Forgets the request; the caller of a run does this before and after it.
void clear_break() noexcept;

// Throws Break when a stop was asked for. On the thread of a BreakPoll in force, calls its poll
// first when it has not run for POLL_INTERVAL_MS.
void check_break();

inline constexpr int POLL_INTERVAL_MS = 50;

// While one lives, the checks made on the thread that made it call `poll` about every
// POLL_INTERVAL_MS, so that a program whose only thread is busy with a command can still look
// at its window (and find there that its user asked to stop). A poll is never called from
// within itself. The newest one is in force; the one before comes back when it goes.
class BreakPoll {
  public:
    explicit BreakPoll(std::function<void()> poll);
    ~BreakPoll();
    BreakPoll(const BreakPoll&) = delete;
    BreakPoll& operator=(const BreakPoll&) = delete;

    // Calls the poll now (unless it is running already), wherever the clock stands.
    void poll_now();

  private:
    friend void check_break();
    std::function<void()> poll_;
    std::thread::id thread_;
    long long next_ms_ = 0;
    bool polling_ = false;
    BreakPoll* previous_ = nullptr;
};

}  // namespace quobel
