// CommandEvents: the event log (platform/event_log.h) as one command of corvane sees it.
//
// While it lives it is the process's event log listener. An error or a warning record is
// written at once as one line, "<source>: error: <text>" or "<source>: warning: <text>" (line
// breaks in the text become spaces); an information record is only counted. Errors and
// information records are counted per event identifier, and the error records are kept, so
// that a command can say in its summary what its run came to and choose its exit status. The
// listener that was there before is put back on destruction. Records may come from any thread.
#ifndef CLIENT_COMMANDS_COMMAND_EVENTS_H
#define CLIENT_COMMANDS_COMMAND_EVENTS_H

#include <cstddef>
#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/event_log.h"

class CommandEvents {
 public:
  // Lines go to `lines` (standard error for the program).
  explicit CommandEvents(std::ostream& lines);
  ~CommandEvents();
  CommandEvents(const CommandEvents&) = delete;
  CommandEvents& operator=(const CommandEvents&) = delete;

  // How many error records, and how many information records, came with identifier `eventId`.
  long Errors(DWORD eventId) const;
  long Notes(DWORD eventId) const;

  // How many error records came in all; a mark for ErrorsSince.
  std::size_t ErrorCount() const;
  // The error records that came after the first `mark`, in order.
  std::vector<EventRecord> ErrorsSince(std::size_t mark) const;
  // The texts of the error records with identifier `eventId`, in order.
  std::vector<std::string> ErrorTexts(DWORD eventId) const;

 private:
  void Receive(const EventRecord& record);

  std::ostream& lines_;
  mutable std::mutex mutex_;
  std::vector<EventRecord> errors_;
  std::map<DWORD, long> notes_;
  EventLogListener previous_;
};

#endif  // CLIENT_COMMANDS_COMMAND_EVENTS_H
