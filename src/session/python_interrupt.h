#pragma once
// Stopping a Python-mode line that runs too long. While the code of a line runs, an interrupt
// raises KeyboardInterrupt in it, which ends the line as any interrupt does. Lines run on the
// program's main thread, where Python looks for interrupts.

#include <functional>

namespace quobel::python {

// Asks the line running now to stop; returns false, doing nothing, when no line runs. Safe to
// call from a signal handler and from any thread.
bool interrupt_running_line();

// Calls `poll` on the line's thread about every 50 milliseconds while the code of a line runs,
// so that a program whose thread is busy with the line can still notice its user asking to
// stop (the studio's Escape key). A line that waits in a call (time.sleep) is woken for it by
// the signal SIGUSR2 after 200 milliseconds, and then every 50; an interrupt wakes it too. An
// empty function stops the polling.
void set_poll_while_running(std::function<void()> poll);

}  // namespace quobel::python
