#include "out_of_memory.h"

#include <glib.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace {

std::terminate_handler previousHandler = nullptr;

[[noreturn]] void Terminate() {
  if (const std::exception_ptr uncaught = std::current_exception()) {
    try {
      std::rethrow_exception(uncaught);
    } catch (const std::bad_alloc&) {
      ExitOutOfMemory();
    } catch (...) {
    }
  }
  if (previousHandler != nullptr) previousHandler();
  std::abort();
}

// GLib ends the process when its own allocation fails ("failed to allocate N bytes", a fatal
// error of the domain "GLib"); the mail store's MIME reader allocates through it.
void OnGlibError(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  if (message != nullptr && std::strstr(message, "failed to allocate") != nullptr) {
    ExitOutOfMemory();
  }
  g_log_default_handler(domain, level, message, nullptr);
}

}  // namespace

void ExitOutOfMemory() {
  static const char kMessage[] = "corvane: out of memory\n";
  const char* next = kMessage;
  std::size_t left = sizeof kMessage - 1;
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  // Nothing else is run: whatever was half-way stays aside, and a destructor or an exit
  // handler could need the memory that is not there.
  ::_exit(1);
}

void EndOutOfMemoryCleanly() {
  // A thread's first allocation makes it a heap of its own, which takes 64 MiB of address
  // space at once. Under a limit on the address space (`ulimit -v`) that can be refused while
  // memory is still to be had, and the thread is then left with no heap at all: every
  // allocation of it fails however much the others' heaps have free. GLib's report of such a
  // failure allocates too (the text of its message; at its first message, a thread-private
  // slot), and failing, GLib aborts, or reports again and again until the stack overflows.
  // From one heap, the report finds memory wherever any is left, and reaches OnGlibError.
  // Without such a limit the address space does not run out first, and one heap would cost
  // the reader threads of a scan or a training their own: their hand-offs of its lock nearly
  // double a scan's CPU time.
  rlimit addressSpace{};
  if (::getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY) {
    mallopt(M_ARENA_MAX, 1);
  }
  previousHandler = std::set_terminate(Terminate);
  g_log_set_handler(
      "GLib",
      static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
      OnGlibError, nullptr);
}
