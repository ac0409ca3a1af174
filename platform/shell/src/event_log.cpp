// The event log: records go to the host's listener, or to standard error.
#include "platform/event_log.h"

#include <mutex>
#include <utility>

#include "standard_error.h"

// Holds its own copy of the source name, so the string given to RegisterEventSource may go away.
// The handle lives until DeregisterEventSource deletes it.
struct EventSourceHandle {
  std::string name;
};

namespace {

std::mutex& ListenerMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out a bare reference, so callers must hold ListenerMutex while they use it.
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

}  // namespace

HEVENTSOURCE RegisterEventSource(LPCSTR server, LPCSTR sourceName) {
  if (server != nullptr || sourceName == nullptr || *sourceName == '\0') return nullptr;
  return new EventSourceHandle{sourceName};
}

BOOL ReportEvent(HEVENTSOURCE source, WORD type, WORD, DWORD eventId, void*, WORD numStrings, DWORD,
                 LPCSTR* strings, void*) {
  if (source == nullptr || (numStrings > 0 && strings == nullptr)) return 0;
  EventRecord record{source->name, type, eventId, {}};
  for (WORD i = 0; i < numStrings; ++i) {
    // A null string drops the whole record: nothing has been delivered yet.
    if (strings[i] == nullptr) return 0;
    if (i > 0) record.text += ' ';
    record.text += strings[i];
  }
  EventLogListener listener;
  {
    // The listener is copied under the lock but called after it is released, so it may itself call
    // ReportEvent or SetEventLogListener without deadlocking. A listener just replaced can
    // therefore still receive a record.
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
