// InboxWatcher: tells when mail arrives in a Maildir folder.
//
// It watches the folder's new/ and cur/ with inotify for files created or moved in (a
// delivery agent writes to tmp/ and renames into new/), and reports a burst of arrivals once,
// when `quietPeriod` has passed without another, but never later than `maxDelay` after the
// first arrival not yet reported, so that a steady trickle of mail is reported all the same.
// A rename from new/ or cur/ into new/ or cur/ that keeps the message's unique part (a mail
// program marking a message read, or taking it from new/ into cur/) is no arrival: the message
// was there before. Everything happens through the calling
// thread's message queue (the toolkit's input sources, a timer descriptor and a message
// window): the callbacks run from DispatchMessage in the thread's message loop, or in any
// pump that dispatches messages, never from inside the queue's own polling.
#ifndef CLIENT_COMMANDS_INBOX_WATCHER_H
#define CLIENT_COMMANDS_INBOX_WATCHER_H

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "inotify_watch.h"
#include "platform/types.h"
#include "platform/window.h"
#include "queued_timer.h"

// How long the Inbox must stay quiet after a delivery before NewMail fires, so that a burst of
// deliveries gives one event; and the longest NewMail waits after the first delivery it has
// not covered yet, however the mail keeps coming. The watch command and the explorer window
// both use them.
inline constexpr std::chrono::milliseconds kNewMailQuietPeriod{300};
inline constexpr std::chrono::milliseconds kNewMailLongestDelay{2000};

// What watches an Inbox for new mail: InboxWatcher for a Maildir, ImapInboxWatcher for an
// IMAP account (imap_inbox_watcher.h).
class MailWatcher {
 public:
  virtual ~MailWatcher() = default;
  // Starts watching on the calling thread. False, with `*error` a sentence, when it cannot.
  virtual bool Start(std::string* error) = 0;
  // Stops watching; arrivals not yet reported are dropped.
  virtual void Stop() = 0;
};

class InboxWatcher final : public MailWatcher {
 public:
  // `onArrival` runs once per burst of arrivals. `onLost` runs once, with a sentence, when the
  // folder's new/ or cur/ goes away; nothing more is reported after that.
  InboxWatcher(std::filesystem::path folder, std::chrono::milliseconds quietPeriod,
               std::chrono::milliseconds maxDelay, std::function<void()> onArrival,
               std::function<void(const std::string&)> onLost);
  ~InboxWatcher() override;
  InboxWatcher(const InboxWatcher&) = delete;
  InboxWatcher& operator=(const InboxWatcher&) = delete;

  bool Start(std::string* error) override;
  void Stop() override;

 private:
  using Clock = std::chrono::steady_clock;

  void ReadNotifications();
  void ArmTimer();
  // Remembers that the message `uniquePart` was renamed away from new/ or cur/ in the rename
  // `cookie`, for the other half of the rename to find.
  void RememberRenameFrom(uint32_t cookie, std::string uniquePart);
  // Whether the rename `cookie` into new/ or cur/ brings back a message renamed away from one of
  // them, under the same unique part; forgets the rename.
  bool TakeRenameFrom(uint32_t cookie, std::string_view uniquePart);

  const std::filesystem::path folder_;
  const std::chrono::milliseconds quietPeriod_;
  const std::chrono::milliseconds maxDelay_;
  const std::function<void()> onArrival_;
  const std::function<void(const std::string&)> onLost_;
  InotifyWatch notifications_;
  QueuedTimer timer_;
  HWND window_ = nullptr;
  bool lost_ = false;
  // When the first arrival not yet reported came.
  std::optional<Clock::time_point> pendingSince_;
  // Renames away from new/ or cur/ whose other half has not been read yet, oldest first; the
  // other half of most never comes (the message went to another folder).
  std::deque<std::pair<uint32_t, std::string>> renamesFrom_;
};

#endif  // CLIENT_COMMANDS_INBOX_WATCHER_H
