/*
 * Draws a scan's live line from inside the scan, by hanging a callback on the message queue that
 * the scan itself looks at. Off a terminal no source is added, and nothing is counted.
 */
#include "scan_progress.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>

#include "corvane_events.h"
#include "platform/message_queue.h"

ScanProgress::ScanProgress(const CommandEvents& events, std::optional<long> unread,
                           const std::optional<std::string>& spamPath)
    : events_(events),
      unread_(unread),
      movedTo_(spamPath ? " to " + *spamPath : ""),
      movedBefore_(events.Notes(kEventMessageMoved)),
      line_(std::chrono::seconds(1)) {
  if (!line_.OnTerminal()) return;
  // A count above zero that nobody reads: readable at every look.
  alwaysReady_ = ::eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
  // The callback does not read the eventfd, so its count stays at 1 and it is ready again at the
  // next look.
  if (alwaysReady_ >= 0) source_ = AddInputSource(alwaysReady_, [this] { MessageLooked(); });
}

ScanProgress::~ScanProgress() {
  if (source_ != 0) RemoveInputSource(source_);
  if (alwaysReady_ >= 0) ::close(alwaysReady_);
}

void ScanProgress::MessageLooked() {
  ++looked_;
  const long moved = events_.Notes(kEventMessageMoved) - movedBefore_;
  // The total is dropped once passed: with 3 unread, the fourth look shows "4", not "4 of 3".
  const std::string count = unread_ && looked_ <= *unread_
                                ? std::to_string(looked_) + " of " + std::to_string(*unread_)
                                : std::to_string(looked_);
  line_.Show("scan: " + count + " unread messages, " + std::to_string(moved) + " moved" + movedTo_);
}
