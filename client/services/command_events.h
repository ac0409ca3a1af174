// CommandEvents: the event log (platform/event_log.h) as one command of corvane sees it.
//
// While it lives it is the process's event log listener. An error or a warning record is
// written at once as one line, "<source>: error: <text>" or "<source>: warning: <text>" (line
// breaks in the text become spaces); an information record is only counted. Of the records of
// messages that could not be read (kEventMessageUnreadable) only the first few get a line
// (unreadable_messages.h): the command's summary counts them all. A store out of reach
// (kEventStoreUnreachable) gets no line: the command's summary ends with its sentence, so that
// a server that stopped answering is one line. Errors and information records are counted per
// event identifier, and both are kept, so that a command can say in its summary what its run
// came to and choose its exit status. An add-in that reports an error
// shows it in a message box too, right after: on the console, where its line would repeat the
// record's, that box is not written (message_box.h), so each error is told once. The listener
// and the box filter that were there before are put back on destruction. Records may come from
// any thread.
#ifndef CLIENT_COMMANDS_COMMAND_EVENTS_H
#define CLIENT_COMMANDS_COMMAND_EVENTS_H

#include <cstddef>
#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/event_log.h"
#include "platform/message_box.h"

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
  // The texts of the information records with identifier `eventId` after the first `mark` of
  // them (a count from Notes), in order.
  std::vector<std::string> NoteTexts(DWORD eventId, long mark = 0) const;

 private:
  void Receive(const EventRecord& record);
  // Whether the console writes a message box: not one that repeats the error record just
  // written.
  bool WritesBox(const std::string& text, UINT type);

  std::ostream& lines_;
  mutable std::mutex mutex_;
  std::vector<EventRecord> errors_;
  // The information records of one identifier. A scan notes every message it moves with the
  // same text, so texts are kept as runs of equal ones: memory does not grow with the messages.
  struct NoteRun {
    std::string text;
    long count;
  };
  struct NoteList {
    long count = 0;
    std::vector<NoteRun> runs;
  };
  std::map<DWORD, NoteList> notes_;
  std::size_t unreadable_ = 0;  // error records of unreadable messages so far
  std::string lastError_;       // the text of the error record written last, until a box repeats it
  EventLogListener previous_;
  ConsoleMessageBoxFilter previousFilter_;
};

#endif  // CLIENT_COMMANDS_COMMAND_EVENTS_H
