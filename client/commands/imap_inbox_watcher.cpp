/*
 * Watches an IMAP Inbox from a worker thread, which owns the connection, waits by IDLE or by
 * polling, and compares the Inbox's UIDNEXT with the last value it saw. The thread runs no
 * callback itself: it posts to the message window made in Start, whose handler runs them where
 * that window's messages are dispatched. The mutex guards stopping_ and lostReason_, which both
 * threads use. Stop joins the thread before it destroys the window, so a post never meets a
 * destroyed window.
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

// One IDLE round: how long Stop may wait for the thread.
constexpr std::chrono::seconds kIdleRound{5};

// The failures that Watch retries with a new connection; any other kind ends the watch and is
// reported as lost.
bool IsPassing(const imap::Error& error) {
  return error.kind() == imap::ErrorKind::kConnectionLost ||
         error.kind() == imap::ErrorKind::kTimedOut || error.kind() == imap::ErrorKind::kUnreachable;
}

std::unique_ptr<imap::Connection> Connect(const imap::Account& account) { return imap::LogIn(account); }

// The Inbox's UIDNEXT. IDLE needs the Inbox selected (examined, read-only); STATUS is not meant
// for a selected mailbox, so polling selects none.
uint32_t UidNextNow(imap::Connection& connection) {
  return connection.HasCapability("IDLE") ? connection.Examine("INBOX").uid_next
                                          : connection.Status("INBOX").uid_next;
}

}  // namespace

ImapInboxWatcher::ImapInboxWatcher(imap::Account account, std::function<void()> onArrival,
                                   std::function<void(const std::string&)> onLost)
    : account_(std::move(account)), onArrival_(std::move(onArrival)), onLost_(std::move(onLost)) {}

ImapInboxWatcher::~ImapInboxWatcher() { Stop(); }

bool ImapInboxWatcher::Start(std::string* error) {
  // Makes a second Start possible: assigning to thread_ while it is still joinable would end the
  // program.
  Stop();
  // Opened here, so that a wrong password is told now, and so that mail arriving from now
  // on counts: the Inbox's UIDNEXT is taken before Start returns.
  std::unique_ptr<imap::Connection> connection;
  uint32_t uidNext = 0;
  try {
    connection = Connect(account_);
    uidNext = UidNextNow(*connection);
  } catch (const imap::Error& failure) {
    *error = failure.what();
    return false;
  }
  window_ = CreateMessageWindow([this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    // Once the loss has been told, messages still in the queue are dropped.
    if (message != kWatcherMessage || lost_) return 0;
    if (wParam == kArrived) {
      onArrival_();
    } else if (wParam == kLost) {
      lost_ = true;
      std::string reason;
      {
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
    // The Stop above left the flag true, and Watch would return at once if it were not cleared
    // before the thread starts.
    std::lock_guard lock(mutex_);
    stopping_ = false;
  }
  lost_ = false;
  thread_ = std::thread([this, opened = std::move(connection), uidNext]() mutable {
    Watch(std::move(opened), uidNext);
  });
  return true;
}

void ImapInboxWatcher::Stop() {
  {
    // Changed under the mutex, so that Sleep cannot miss the wake-up between testing the flag and
    // starting to wait.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (window_ != nullptr) DestroyWindow(std::exchange(window_, nullptr));
}

bool ImapInboxWatcher::Sleep(std::chrono::seconds delay) {
  std::unique_lock lock(mutex_);
  // True when the whole delay passed, false when Stop cut it short.
  return !wake_.wait_for(lock, delay, [this] { return stopping_; });
}

void ImapInboxWatcher::Watch(std::unique_ptr<imap::Connection> connection, uint32_t uidNext) {
  std::chrono::seconds retry = kFirstRetry;
  const auto stopping = [this] {
    std::lock_guard lock(mutex_);
    return stopping_;
  };
  while (!stopping()) {
    try {
      if (!connection) {
        connection = Connect(account_);
        uidNext = UidNextNow(*connection);
        // What came while the connection was down.
        PostMessage(window_, kWatcherMessage, kArrived, 0);
      }
      retry = kFirstRetry;
      const bool idle = connection->HasCapability("IDLE");
      while (!stopping()) {
        if (idle) {
          if (!connection->Idle(kIdleRound)) continue;
        } else {
          if (!Sleep(kPollInterval)) return;
          connection->Noop();
        }
        const uint32_t now = UidNextNow(*connection);
        // Several messages between two looks make one post: 120 then 123 posts once.
        if (now != uidNext) {
          uidNext = now;
          PostMessage(window_, kWatcherMessage, kArrived, 0);
        }
      }
      return;
    } catch (const imap::Error& error) {
      if (!IsPassing(error)) {
        {
          // Stored before the post, so that the handler finds the reason when it runs.
          std::lock_guard lock(mutex_);
          lostReason_ = error.what();
        }
        PostMessage(window_, kWatcherMessage, kLost, 0);
        return;
      }
      // With no connection the next round connects anew and takes a fresh UIDNEXT.
      connection.reset();
      if (!Sleep(retry)) return;
      retry = std::min(retry * 2, kLongestRetry);
    }
  }
}
