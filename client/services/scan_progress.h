// The live line of `corvane scan` on a terminal ("scan: 1200 of 20876 unread messages, 312
// moved to Mailbox/Junk"), shown once the scan has run for a second.
//
// The add-in's scan looks at the thread's message queue once for every message of the Inbox's
// unread table, before it reads it, to stop after the message in hand when asked to quit. The
// line counts those looks through an input source of the queue that is always ready, so its
// callback runs at each look; the moves come from the add-in's records. Nothing else looks at
// the queue while the scan button's click runs, which shows no window.
#ifndef CLIENT_COMMANDS_SCAN_PROGRESS_H
#define CLIENT_COMMANDS_SCAN_PROGRESS_H

#include <optional>
#include <string>

#include "command_events.h"
#include "platform/types.h"
#include "progress_line.h"

class ScanProgress {
 public:
  // For a scan of `unread` messages (nothing: not known) into `spamPath`, from now until
  // destruction, on the thread that clicks the scan button. Does nothing unless standard error
  // is a terminal.
  ScanProgress(const CommandEvents& events, std::optional<long> unread,
               const std::optional<std::string>& spamPath);
  // Clears the line.
  ~ScanProgress();
  ScanProgress(const ScanProgress&) = delete;
  ScanProgress& operator=(const ScanProgress&) = delete;

 private:
  void MessageLooked();

  const CommandEvents& events_;
  const std::optional<long> unread_;
  const std::string movedTo_;
  const long movedBefore_;
  long looked_ = 0;
  int alwaysReady_ = -1;
  DWORD source_ = 0;
  ProgressLine line_;
};

#endif  // CLIENT_COMMANDS_SCAN_PROGRESS_H
