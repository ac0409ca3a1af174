#include "signals.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "backend_choice.h"
#include "message_queue.h"
#include "platform/dialog.h"
#include "platform/message_queue.h"
#include "terminal.h"

namespace toolkit {
namespace {

constexpr int kGuardedSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,
                                   SIGBUS, SIGFPE, SIGSEGV, SIGPIPE, SIGTERM};

constexpr unsigned kInterrupt = 1;
constexpr unsigned kTerminate = 2;

// Written before the handler is installed, read by the handler.
struct sigaction previous_actions[NSIG];
bool installed[NSIG];

// The self-pipe of the queue that signals are routed to (-1: none), and the requests that
// wait for it.
std::atomic<int> request_descriptor{-1};
std::atomic<unsigned> pending_requests{0};

unsigned RequestOf(int signal) {
  if (signal == SIGINT) return kInterrupt;
  if (signal == SIGTERM) return kTerminate;
  return 0;
}

// Puts the terminal back, then does what was done before the toolkit came.
void ActAsBefore(int signal, siginfo_t* info, void* context) {
  RestoreTerminalNow();
  const struct sigaction& previous = previous_actions[signal];
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    if (previous.sa_sigaction != nullptr) previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler == SIG_IGN) return;
  if (previous.sa_handler != SIG_DFL) {
    previous.sa_handler(signal);
    return;
  }
  // The default action: taken when this handler returns, as the signal is blocked in it (a
  // fault happens again on return and is then fatal).
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(signal, &standard, nullptr);
  ::raise(signal);
}

void OnSignal(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const unsigned request = RequestOf(signal);
  const int descriptor = request_descriptor.load();
  if (request != 0 && descriptor >= 0 && (pending_requests.fetch_or(request) & request) == 0) {
    const char byte = 'S';
    [[maybe_unused]] const ssize_t ignored = ::write(descriptor, &byte, 1);
  } else {
    ActAsBefore(signal, info, context);
  }
  errno = savedErrno;
}

void Install(int signal) {
  if (installed[signal]) return;
  struct sigaction previous {};
  if (::sigaction(signal, nullptr, &previous) != 0) return;
  if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) return;
  previous_actions[signal] = previous;
  struct sigaction action {};
  action.sa_sigaction = OnSignal;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (::sigaction(signal, &action, nullptr) == 0) installed[signal] = true;
}

void RestoreTerminalAtExit() { RestoreTerminalNow(); }

}  // namespace

void InstallTerminalGuard() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const int signal : kGuardedSignals) Install(signal);
  std::atexit(RestoreTerminalAtExit);
}

void RouteSignalsTo(std::shared_ptr<MessageQueue> queue) {
  static auto* kept = new std::shared_ptr<MessageQueue>;
  *kept = std::move(queue);
  request_descriptor.store((*kept)->WakeDescriptor());
  InstallTerminalGuard();
}

bool SignalRequestsPending() { return pending_requests.load() != 0; }

void HandleSignalRequests(int wakeDescriptor) {
  if (wakeDescriptor != request_descriptor.load()) return;
  const unsigned requests = pending_requests.exchange(0);
  if ((requests & kTerminate) != 0) PostQuitMessage(0);
  if ((requests & kInterrupt) != 0) {
    // No back end chosen yet means no dialog is shown: nothing is loaded to find that out.
    Backend* const backend = ChosenBackend();
    if (const HWND target = backend != nullptr ? backend->InterruptTarget() : nullptr) {
      PostMessage(target, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                  reinterpret_cast<LPARAM>(GetDlgItem(target, IDCANCEL)));
    } else {
      PostQuitMessage(0);
    }
  }
}

}  // namespace toolkit
