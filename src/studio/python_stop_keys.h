#pragma once
// Escape and Ctrl+Break stop a Python-mode line while it runs. The line runs on the window's
// own thread, so while it runs the window looks at its events every so often (through the
// poll of session/python_interrupt.h): the two keys interrupt the line, and every other key,
// click or close is set aside until the line has ended, so nothing can start beside it.

class QEvent;

namespace quobel::studio {

// Whether the event is one of the two keys.
bool is_python_stop_key(const QEvent& event);

// Sets the poll up for the whole program; harmless to call again.
void stop_python_lines_with_keys();

}  // namespace quobel::studio
