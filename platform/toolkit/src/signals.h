// Signals: a clean terminal whatever ends the program, and SIGINT and SIGTERM as messages
// for a program with a message loop on a console.
#ifndef PLATFORM_TOOLKIT_SIGNALS_H
#define PLATFORM_TOOLKIT_SIGNALS_H

#include <memory>

namespace toolkit {

class MessageQueue;

// Installs, once, the toolkit's handler for the signals that end a program (hang-up,
// interrupt, quit, termination, broken pipe, and the crashes), and an exit handler: each
// puts the terminal's settings back (terminal.h) and then does what was done before (the
// previous handler, or the signal's default action). Signals that were ignored stay ignored.
void InstallTerminalGuard();

// From now on SIGINT and SIGTERM are requests for `queue` (which is kept for good), taken by
// HandleSignalRequests when the queue is looked at. A second signal of a kind arriving
// before the first was taken ends the program as above.
void RouteSignalsTo(std::shared_ptr<MessageQueue> queue);

// Called by a queue after it woke through its self-pipe, whose write end is `wakeDescriptor`.
// For the queue that signals are routed to, turns the waiting requests into messages:
// SIGTERM a quit request (exit code 0); SIGINT the IDCANCEL command of the back end's
// interrupt target when there is one, else a quit request.
void HandleSignalRequests(int wakeDescriptor);

// Whether a signal request waits to be taken (its byte is then in the self-pipe, or about to be).
bool SignalRequestsPending();

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_SIGNALS_H
