/*
 * Watches an IMAP Inbox on a background thread and reports to its owner through messages posted to
 * a window. Start logs in and takes the first Inbox state itself, then hands both to Watch, which
 * compares each new state with the last and posts an arrival, a change or the loss of the account.
 * The window's handler runs the callbacks. mutex_ guards stopping_ and lostReason_, and wake_ ends
 * a sleep early when Stop sets the flag.
 */
#include "imap_inbox_watcher.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/imap/connection.h"
#include "platform/imap/error.h"
#include "platform/imap/log_in.h"
#include "platform/message_queue.h"

namespace {

constexpr UINT kWatcherMessage = WM_APP + 2;
constexpr WPARAM kArrived = 1;
constexpr WPARAM kLost = 2;
constexpr WPARAM kChanged = 3;

// One IDLE round: how long Stop may wait for the thread.
constexpr std::chrono::seconds kIdleRound{5};

// Errors of these kinds make Watch connect again; one of another kind ends the watch.
bool IsPassing(const imap::Error& error) {
  return error.kind() == imap::ErrorKind::kConnectionLost ||
         error.kind() == imap::ErrorKind::kTimedOut ||
         error.kind() == imap::ErrorKind::kUnreachable;
}

std::unique_ptr<imap::Connection> Connect(const imap::Account& account) {
  return imap::LogIn(account);
}

}  // namespace

ImapInboxWatcher::ImapInboxWatcher(imap::Account account, std::function<void()> onArrival,
                                   std::function<void(const std::string&)> onLost,
                                   std::function<void()> onChange)
    : account_(std::move(account)),
      onArrival_(std::move(onArrival)),
      onLost_(std::move(onLost)),
      onChange_(std::move(onChange)) {}

ImapInboxWatcher::InboxState ImapInboxWatcher::InboxNow(imap::Connection& connection) {
  if (connection.HasCapability("IDLE")) return {connection.Examine("INBOX").uid_next, 0, 0};
  const imap::MailboxStatus status = connection.Status("INBOX");
  return {status.uid_next, status.messages, status.unseen};
}

ImapInboxWatcher::~ImapInboxWatcher() { Stop(); }

bool ImapInboxWatcher::Start(std::string* error) {
  // A second Start must first join the earlier thread, since assigning to a std::thread that is
  // still joinable ends the program.
  Stop();
  // Opened here, so that a wrong password is told now, and so that mail arriving from now
  // on counts: the Inbox's UIDNEXT is taken before Start returns.
  std::unique_ptr<imap::Connection> connection;
  InboxState state;
  try {
    connection = Connect(account_);
    state = InboxNow(*connection);
  } catch (const imap::Error& failure) {
    *error = failure.what();
    return false;
  }
  window_ = CreateMessageWindow([this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    // Once the loss has been handled, messages still in the queue are dropped, so nothing is
    // reported after onLost_.
    if (message != kWatcherMessage || lost_) return 0;
    if (wParam == kArrived) {
      onArrival_();
    } else if (wParam == kChanged) {
      if (onChange_) onChange_();
    } else if (wParam == kLost) {
      lost_ = true;
      std::string reason;
      {
        // Copied in a scope of its own so that the lock is released before onLost_ runs; a
        // callback that calls Stop would otherwise block on the same mutex.
        std::lock_guard lock(mutex_);
        reason = lostReason_;
      }
      onLost_(reason);
    }
    return 0;
  });
  if (window_ == nullptr) {
    *error = "cannot watch for new mail: the message queue refused the watcher";
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    // Stop above left the flag set; still set, it would make Watch return at once.
    stopping_ = false;
  }
  lost_ = false;
  thread_ = std::thread(
      [this, opened = std::move(connection), state]() mutable { Watch(std::move(opened), state); });
  return true;
}

void ImapInboxWatcher::Stop() {
  {
    // Set under the lock so that Sleep cannot miss the wake-up between testing the flag and
    // starting to wait.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Watch posts to window_, so the thread must have ended before the window is destroyed. wake_
  // does not interrupt Idle, hence the wait of up to one round.
  if (thread_.joinable()) thread_.join();
  if (window_ != nullptr) DestroyWindow(std::exchange(window_, nullptr));
}

bool ImapInboxWatcher::Sleep(std::chrono::seconds delay) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, delay, [this] { return stopping_; });
}

void ImapInboxWatcher::Watch(std::unique_ptr<imap::Connection> connection, InboxState state) {
  std::chrono::seconds retry = kFirstRetry;
  const auto stopping = [this] {
    std::lock_guard lock(mutex_);
    return stopping_;
  };
  while (!stopping()) {
    try {
      // Empty only after a passing error; the first round uses the connection Start opened.
      if (!connection) {
        connection = Connect(account_);
        state = InboxNow(*connection);
        // What came while the connection was down.
        PostMessage(window_, kWatcherMessage, kArrived, 0);
      }
      // Reached only when the connection is open and its state known, so failed attempts in a row
      // wait 1, 2, 4 and so on to 256 s, then 300 s, where 512 is capped.
      retry = kFirstRetry;
      const bool idle = connection->HasCapability("IDLE");
      while (!stopping()) {
        if (idle) {
          // No change within the round: go back and test for Stop.
          if (!connection->Idle(kIdleRound)) continue;
        } else {
          if (!Sleep(kPollInterval)) return;
          connection->Noop();
        }
        const InboxState now = InboxNow(*connection);
        // An arrival takes precedence: new mail that comes together with flag changes is posted as
        // kArrived alone.
        if (now.uidNext != state.uidNext) {
          PostMessage(window_, kWatcherMessage, kArrived, 0);
        } else if (onChange_ &&
                   (idle || now.messages != state.messages || now.unseen != state.unseen)) {
          PostMessage(window_, kWatcherMessage, kChanged, 0);
        }
        state = now;
      }
      return;
    } catch (const imap::Error& error) {
      if (!IsPassing(error)) {
        {
          // Stored before the message is posted, so that the handler finds the reason.
          std::lock_guard lock(mutex_);
          lostReason_ = error.what();
        }
        PostMessage(window_, kWatcherMessage, kLost, 0);
        return;
      }
      connection.reset();
      if (!Sleep(retry)) return;
      retry = std::min(retry * 2, kLongestRetry);
    }
  }
}
