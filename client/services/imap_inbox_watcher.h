// ImapInboxWatcher: tells when mail arrives in an IMAP account's Inbox.
//
// A thread of its own keeps a connection of its own to the account, with INBOX examined
// (read-only), and waits in IDLE (examining INBOX again after each change reported); a server
// without IDLE is asked every 60 s (NOOP, then STATUS). Mail has arrived when the Inbox's UIDNEXT
// grew; flag changes and expunges (the scan's own moves among them) are no arrival. A connection
// that breaks or a host that does not answer is tried again after a growing delay (1 s, doubling,
// at most 5 min), and an arrival is reported once it is open again, so that the scan catches what
// came meanwhile. Any other change of the Inbox that the server tells of (flags set, messages
// expunged, by this program or another client) is `onChange`, when given: a window showing the
// Inbox then reads it again. The account refusing the login or the certificate ends the watch
// (`onLost`, once). Callbacks run from DispatchMessage on the thread that called Start, as
// InboxWatcher's do, so that the thread's loop never waits on the server.
#ifndef CLIENT_COMMANDS_IMAP_INBOX_WATCHER_H
#define CLIENT_COMMANDS_IMAP_INBOX_WATCHER_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "inbox_watcher.h"
#include "platform/imap/account.h"
#include "platform/imap/connection.h"

class ImapInboxWatcher final : public MailWatcher {
 public:
  ImapInboxWatcher(imap::Account account, std::function<void()> onArrival,
                   std::function<void(const std::string&)> onLost,
                   std::function<void()> onChange = {});
  ~ImapInboxWatcher() override;

  // Opens the connection once (so that a wrong password is told at once) and starts the
  // thread. False, with `*error` the account's sentence, when the first connection fails.
  bool Start(std::string* error) override;
  // Stops the thread, within one IDLE round (a few seconds).
  void Stop() override;

  static constexpr std::chrono::seconds kPollInterval{60};
  static constexpr std::chrono::seconds kFirstRetry{1};
  static constexpr std::chrono::seconds kLongestRetry{300};

 private:
  // What tells an arrival from another change: the Inbox's UIDNEXT, and without IDLE its
  // message and unseen counts (IDLE itself tells that something changed).
  struct InboxState {
    uint32_t uidNext = 0;
    uint32_t messages = 0;
    uint32_t unseen = 0;
  };

  // The state now. IDLE needs the Inbox selected (examined, read-only); STATUS is not meant
  // for a selected mailbox, so polling selects none.
  static InboxState InboxNow(imap::Connection& connection);
  // Runs on the thread, from `connection` as Start opened it and the state it saw.
  void Watch(std::unique_ptr<imap::Connection> connection, InboxState state);
  // Waits `delay` or until Stop; false when stopped.
  bool Sleep(std::chrono::seconds delay);

  const imap::Account account_;
  const std::function<void()> onArrival_;
  const std::function<void(const std::string&)> onLost_;
  const std::function<void()> onChange_;
  HWND window_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::string lostReason_;  // guarded by mutex_
  bool lost_ = false;
};

#endif  // CLIENT_COMMANDS_IMAP_INBOX_WATCHER_H
