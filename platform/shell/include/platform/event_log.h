// The event log: where a component reports a problem that no window shows, such as a move
// that failed during a scan or training data that could not be used.
//
// Components call RegisterEventSource, ReportEvent and DeregisterEventSource with the
// documented arguments. The host process decides where the records go: it installs one
// listener for the process (a mail client prints them and counts them for its exit status);
// without a listener each record is one line on standard error, "<source>: <kind>: <text>".
#ifndef PLATFORM_EVENT_LOG_H
#define PLATFORM_EVENT_LOG_H

#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

// Record kinds for ReportEvent.
inline constexpr WORD EVENTLOG_SUCCESS = 0x0000;
inline constexpr WORD EVENTLOG_ERROR_TYPE = 0x0001;
inline constexpr WORD EVENTLOG_WARNING_TYPE = 0x0002;
inline constexpr WORD EVENTLOG_INFORMATION_TYPE = 0x0004;

// A handle to a registered event source.
using HEVENTSOURCE = struct EventSourceHandle*;

// Registers the source `sourceName` (not null, not empty) and returns its handle, or null.
// Only the local machine is known: `server` must be null.
PLATFORM_API HEVENTSOURCE RegisterEventSource(LPCSTR server, LPCSTR sourceName);

// Writes one record of kind `type` from `source`. Its text is the `numStrings` strings of
// `strings`, joined by a space. `category`, `userSid`, `dataSize` and `rawData` are accepted and
// not kept. Returns nonzero; 0 for a null handle, or for strings missing where numStrings
// says there are some.
PLATFORM_API BOOL ReportEvent(HEVENTSOURCE source, WORD type, WORD category, DWORD eventId,
                              void* userSid, WORD numStrings, DWORD dataSize, LPCSTR* strings,
                              void* rawData);

// Closes a handle from RegisterEventSource. Returns nonzero; 0 for a null handle.
PLATFORM_API BOOL DeregisterEventSource(HEVENTSOURCE source);

// What the host receives for each record.
struct EventRecord {
  std::string source;
  WORD type = EVENTLOG_INFORMATION_TYPE;
  DWORD eventId = 0;
  std::string text;
};

// The host's side: every record reported from now on goes to `listener` instead of standard
// error; an empty function puts standard error back. Returns the listener it replaces.
using EventLogListener = std::function<void(const EventRecord& record)>;
PLATFORM_API EventLogListener SetEventLogListener(EventLogListener listener);

// Collects the records reported from construction until destruction, for a host command or a
// test; the listener that was there before is put back at the end.
class ScopedEventLogCapture {
 public:
  ScopedEventLogCapture()
      : previous_(SetEventLogListener(
            [this](const EventRecord& record) { records_.push_back(record); })) {}
  ~ScopedEventLogCapture() { SetEventLogListener(std::move(previous_)); }
  ScopedEventLogCapture(const ScopedEventLogCapture&) = delete;
  ScopedEventLogCapture& operator=(const ScopedEventLogCapture&) = delete;

  const std::vector<EventRecord>& records() const { return records_; }

 private:
  EventLogListener previous_;
  std::vector<EventRecord> records_;
};

#endif  // PLATFORM_EVENT_LOG_H
