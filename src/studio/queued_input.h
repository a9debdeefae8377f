#pragma once
// A command runs on the GUI thread, so while it runs the window reads no input: the keys and
// clicks of that time wait in the queue and would otherwise arrive afterwards, as if typed
// into whatever has the focus then. This drops them.

namespace quobel::studio {

// Delivers everything waiting in the event queue except user input (keys, mouse buttons and
// moves, wheel turns, touches), which is dropped: paints, timers and queued calls still run.
void discard_queued_input();

}  // namespace quobel::studio
