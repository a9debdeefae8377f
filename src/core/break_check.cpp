#include "core/break_check.h"

#include <atomic>
#include <chrono>

namespace quobel {

namespace {

// The one request of the process: the user's, for whatever runs now.
std::atomic<bool> break_wanted{false};
// The poll in force; its thread alone calls it.
std::atomic<BreakPoll*> current_poll{nullptr};

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void request_break() noexcept {
    break_wanted.store(true, std::memory_order_relaxed);
}

bool break_requested() noexcept {
    return break_wanted.load(std::memory_order_relaxed);
}

void clear_break() noexcept {
    break_wanted.store(false, std::memory_order_relaxed);
}

void check_break() {
    // A check on another thread (a worker of a parallel pass, which its poll's thread waits
    // for) only reads which thread the poll belongs to.
    if (BreakPoll* poll = current_poll.load(std::memory_order_acquire);
        poll && poll->thread_ == std::this_thread::get_id()) {
        // Whatever runs inside the poll itself (a repaint) is not the command to stop.
        if (poll->polling_) return;
        if (now_ms() >= poll->next_ms_) poll->poll_now();
    }
    if (break_wanted.load(std::memory_order_relaxed)) throw Break{};
}

BreakPoll::BreakPoll(std::function<void()> poll)
    : poll_(std::move(poll)),
      thread_(std::this_thread::get_id()),
      next_ms_(now_ms() + POLL_INTERVAL_MS),
      previous_(current_poll.load(std::memory_order_acquire)) {
    current_poll.store(this, std::memory_order_release);
}

BreakPoll::~BreakPoll() {
    current_poll.store(previous_, std::memory_order_release);
}

void BreakPoll::poll_now() {
    if (polling_ || !poll_) return;
    polling_ = true;
    struct Done {
        BreakPoll& poll;
        ~Done() {
            poll.polling_ = false;
            poll.next_ms_ = now_ms() + POLL_INTERVAL_MS;
        }
    } done{*this};
    poll_();
}

}  // namespace quobel
