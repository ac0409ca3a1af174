// The event log: records go to the host's listener, or to standard error.
#include "platform/event_log.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

struct EventSourceHandle {
  std::string name;
};

namespace {

std::mutex& ListenerMutex() {
  static std::mutex mutex;
  return mutex;
}

EventLogListener& Listener() {
  static EventLogListener listener;
  return listener;
}

const char* KindName(WORD type) {
  switch (type) {
    case EVENTLOG_ERROR_TYPE:
      return "error";
    case EVENTLOG_WARNING_TYPE:
      return "warning";
    default:
      return "note";
  }
}

// One write(2), so that lines of several processes sharing standard error do not interleave.
void WriteToStandardError(const std::string& line) {
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t result = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return;
    written += static_cast<std::size_t>(result);
  }
}

}  // namespace

HEVENTSOURCE RegisterEventSource(LPCSTR server, LPCSTR sourceName) {
  if (server != nullptr || sourceName == nullptr || *sourceName == '\0') return nullptr;
  return new EventSourceHandle{sourceName};
}

BOOL ReportEvent(HEVENTSOURCE source, WORD type, WORD, DWORD eventId, void*, WORD numStrings,
                 DWORD, LPCSTR* strings, void*) {
  if (source == nullptr || (numStrings > 0 && strings == nullptr)) return 0;
  EventRecord record{source->name, type, eventId, {}};
  for (WORD i = 0; i < numStrings; ++i) {
    if (strings[i] == nullptr) return 0;
    if (i > 0) record.text += ' ';
    record.text += strings[i];
  }
  EventLogListener listener;
  {
    const std::lock_guard lock(ListenerMutex());
    listener = Listener();
  }
  if (listener) {
    listener(record);
  } else {
    WriteToStandardError(record.source + ": " + KindName(type) + ": " + record.text + "\n");
  }
  return 1;
}

BOOL DeregisterEventSource(HEVENTSOURCE source) {
  if (source == nullptr) return 0;
  delete source;
  return 1;
}

EventLogListener SetEventLogListener(EventLogListener listener) {
  const std::lock_guard lock(ListenerMutex());
  return std::exchange(Listener(), std::move(listener));
}
