/*
 * Keeps one logged-in IMAP connection for an account, together with what has been learned over it:
 * the selected mailbox, the folder tree, a batch of fetched messages and lower bounds for UIDNEXT.
 * The kept messages have a mutex of their own, apart from the one taken to connect or to forget
 * the folders. Errors are turned into MAPI results here, with the text held for a later question.
 */
#include "imap_link.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "imap_message_cache.h"
#include "imap_move_settling.h"
#include "platform/imap/log_in.h"

namespace mapi {
namespace {

struct LastFailure {
  HRESULT result = S_OK;
  std::string sentence;
};
// One per thread, so the text has to be asked for on the thread where the call failed.
thread_local LastFailure last_failure;

}  // namespace

void ImapLink::Connect() {
  std::lock_guard lock(mutex_);
  ConnectLocked();
}

// The caller must hold mutex_. The new connection is stored last: if settling the pending moves
// throws, connection_ stays null and the next call logs in again.
void ImapLink::ConnectLocked() {
  if (connection_) return;
  // Within the stall period the saved time-out is thrown again at once, sparing each caller
  // another full wait.
  if (stall_ && std::chrono::steady_clock::now() < stalledUntil_) throw *stall_;
  // A new connection starts with no mailbox selected.
  selected_.reset();
  std::unique_ptr<imap::Connection> connection;
  try {
    connection = imap::LogIn(account_);
  } catch (const imap::Error& error) {
    if (error.kind() == imap::ErrorKind::kTimedOut) Stalled(error);
    throw;
  }
  SettlePendingMoves(*connection, journal_, textLimit_);
  uidNextAtLeast_.clear();
  connection_ = std::move(connection);
}

void ImapLink::Stalled(const imap::Error& error) {
  stall_ = error;
  // With a command timeout of 30 seconds, attempts to connect fail at once for the next 30
  // seconds; after that a login is tried again.
  stalledUntil_ = std::chrono::steady_clock::now() + account_.command_timeout;
}

const imap::SelectedMailbox& ImapLink::Select(imap::Connection& connection,
                                              const std::string& mailbox) {
  if (!selected_ || selected_->name != mailbox) {
    // Cleared before the command because a failed SELECT leaves no mailbox selected on the server,
    // and the old name would then be wrong.
    selected_.reset();
    selected_ = connection.Select(mailbox);
  }
  return *selected_;
}

imap::MailboxStatus ImapLink::Status(imap::Connection& connection, const std::string& mailbox) {
  // Lets the server report new mail in the selected mailbox before its counts are asked.
  if (selected_ && selected_->name == mailbox) connection.Noop();
  return connection.Status(mailbox);
}

ImapFolderTree ImapLink::Folders() {
  return Run([this](imap::Connection& connection) {
    // The list is asked for once and kept until ForgetFolders. A fresh list also tells the cache
    // which mailboxes still exist.
    if (!folders_) {
      folders_ = ImapFolderTree(connection.ListSubscribed());
      std::vector<std::string_view> listed;
      for (const ListedFolder& folder : folders_->folders()) listed.push_back(folder.mailbox);
      DropGoneMailboxes(cache_, listed);
    }
    return *folders_;
  });
}

void ImapLink::ForgetFolders() {
  std::lock_guard lock(mutex_);
  folders_.reset();
}

void ImapLink::Keep(const std::string& mailbox, uint32_t uidValidity,
                    std::vector<imap::FetchedMessage> messages) {
  std::lock_guard lock(keptMutex_);
  // Holds one batch at a time: messages of the former mailbox go, and a UID given twice keeps its
  // last message.
  kept_.clear();
  keptMailbox_ = mailbox;
  keptUidValidity_ = uidValidity;
  for (imap::FetchedMessage& message : messages) {
    const uint32_t uid = message.uid;
    kept_.insert_or_assign(uid, std::move(message));
  }
}

std::optional<imap::FetchedMessage> ImapLink::Kept(const std::string& mailbox, uint32_t uidValidity,
                                                   uint32_t uid) {
  std::lock_guard lock(keptMutex_);
  // A copy fetched under another UIDVALIDITY may be a different message with the same UID.
  if (mailbox != keptMailbox_ || uidValidity != keptUidValidity_) return std::nullopt;
  const auto found = kept_.find(uid);
  if (found == kept_.end()) return std::nullopt;
  return found->second;
}

void ImapLink::Forget(const std::string& mailbox, uint32_t uid) {
  // Raised even when the message was not kept, because folders compare this count to tell whether
  // their STATUS is stale.
  ++changes_;
  std::lock_guard lock(keptMutex_);
  if (mailbox == keptMailbox_) kept_.erase(uid);
}

std::optional<uint32_t> ImapLink::UidNextAtLeast(const std::string& mailbox) const {
  const auto found = uidNextAtLeast_.find(mailbox);
  if (found == uidNextAtLeast_.end()) return std::nullopt;
  return found->second;
}

void ImapLink::UidNextWas(const std::string& mailbox, uint32_t uidNext) {
  // A new entry starts at 0, and the bound only rises: after 40, a report of 38 leaves 40.
  uint32_t& next = uidNextAtLeast_[mailbox];
  next = std::max(next, uidNext);
}

HRESULT ResultOf(const imap::Error& error) {
  switch (error.kind()) {
    case imap::ErrorKind::kInvalidAccount:
    case imap::ErrorKind::kPasswordCommand:
    case imap::ErrorKind::kCertificate:
    case imap::ErrorKind::kLoginRefused:
      return MAPI_E_LOGON_FAILED;
    case imap::ErrorKind::kUnreachable:
    case imap::ErrorKind::kTimedOut:
    case imap::ErrorKind::kConnectionLost:
      return MAPI_E_NETWORK_ERROR;
    case imap::ErrorKind::kMissingCapability:
      return MAPI_E_NO_SUPPORT;
    case imap::ErrorKind::kCommandRefused:
      return MAPI_E_CALL_FAILED;
  }
  return MAPI_E_CALL_FAILED;
}

HRESULT Failure(const imap::Error& error) {
  // Replaces this thread's previous failure, whichever folder or store it came from.
  last_failure = {ResultOf(error), error.what()};
  return last_failure.result;
}

std::string LastFailureText(HRESULT result) {
  // The text is given only for the code recorded last; another code gets an empty string, not an
  // unrelated sentence.
  return FAILED(result) && last_failure.result == result ? last_failure.sentence : std::string();
}

}  // namespace mapi
