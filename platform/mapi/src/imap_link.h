// The connection behind an IMAP store, shared by the stores of one session and their
// objects, one call at a time.
//
// The connection is opened at logon (so that a wrong password or an unverifiable certificate
// fails the logon, in a sentence naming the account) and again, logging in anew (log_in.h),
// by the first call after it broke; after a time-out, though, every call within the
// next command time-out fails at once with the same sentence, so that a server that stopped
// answering costs one time-out, not one for each message. A call that fails throws imap::Error; the
// caller turns it into a result code with ResultOf and keeps the sentence for GetLastError.
#ifndef PLATFORM_MAPI_IMAP_LINK_H
#define PLATFORM_MAPI_IMAP_LINK_H

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "imap_folder_tree.h"
#include "platform/imap/connection.h"
#include "platform/imap/error.h"
#include "platform/mapi.h"

namespace mapi {

class ImapLink {
 public:
  // `journal` is the account's journal of moves (imap_move_journal.h), settled each time a
  // connection is opened, texts compared up to `textLimit` bytes.
  ImapLink(imap::Account account, std::string journal, std::size_t textLimit)
      : account_(std::move(account)), journal_(std::move(journal)), textLimit_(textLimit) {}

  const imap::Account& account() const { return account_; }
  const std::string& journal() const { return journal_; }

  // Opens the connection when there is none, and settles the moves an interrupted process
  // left pending. Throws imap::Error.
  void Connect();

  // Runs `work(connection)` under the link's lock on an open connection. A connection that
  // breaks (lost, timed out) is dropped for the next call to open anew. Throws imap::Error.
  template <typename Work>
  auto Run(Work&& work) {
    std::lock_guard lock(mutex_);
    ConnectLocked();
    try {
      return work(*connection_);
    } catch (const imap::Error& error) {
      if (error.kind() == imap::ErrorKind::kConnectionLost ||
          error.kind() == imap::ErrorKind::kTimedOut) {
        connection_.reset();
        selected_.reset();
      }
      if (error.kind() == imap::ErrorKind::kTimedOut) Stalled(error);
      throw;
    }
  }

  // Within Run: `mailbox` selected (read-write), selecting it when another one is.
  const imap::SelectedMailbox& Select(imap::Connection& connection, const std::string& mailbox);

  // The subscribed mailboxes as folders, listed once and kept until ForgetFolders.
  ImapFolderTree Folders();
  void ForgetFolders();

  // Messages fetched for a table's batch, kept for the opening of each that usually follows.
  void Keep(const std::string& mailbox, uint32_t uidValidity, const imap::FetchedMessage& message);
  std::optional<imap::FetchedMessage> Take(const std::string& mailbox, uint32_t uidValidity,
                                           uint32_t uid);

 private:
  void ConnectLocked();
  void Stalled(const imap::Error& error);

  const imap::Account account_;
  const std::string journal_;
  const std::size_t textLimit_;
  std::mutex mutex_;
  std::unique_ptr<imap::Connection> connection_;
  std::optional<imap::SelectedMailbox> selected_;
  std::optional<imap::Error> stall_;  // the last time-out, repeated until stalledUntil_
  std::chrono::steady_clock::time_point stalledUntil_;
  std::optional<ImapFolderTree> folders_;
  std::mutex keptMutex_;
  std::map<std::tuple<std::string, uint32_t, uint32_t>, imap::FetchedMessage> kept_;
};

// The result code for a failure of the account.
HRESULT ResultOf(const imap::Error& error);

// Keeps `error`'s sentence as the calling thread's last IMAP failure, and gives its code.
HRESULT Failure(const imap::Error& error);

// The sentence of the calling thread's last IMAP failure with `result`, or empty.
std::string LastFailureText(HRESULT result);

}  // namespace mapi

#endif  // PLATFORM_MAPI_IMAP_LINK_H
