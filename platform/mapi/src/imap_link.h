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

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "imap_folder_tree.h"
#include "platform/imap/connection.h"
#include "platform/imap/error.h"
#include "platform/mapi.h"

namespace mapi {

class ImapLink {
 public:
  // `journal` is the account's journal of moves (imap_move_journal.h), settled each time a
  // connection is opened, texts compared up to `textLimit` bytes; `cache` is the account's
  // cache of message texts (imap_message_cache.h), which each listing of the mailboxes rids of
  // those no longer listed.
  ImapLink(imap::Account account, std::string journal, std::string cache, std::size_t textLimit)
      : account_(std::move(account)),
        journal_(std::move(journal)),
        cache_(std::move(cache)),
        textLimit_(textLimit) {}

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
        uidNextAtLeast_.clear();
      }
      if (error.kind() == imap::ErrorKind::kTimedOut) Stalled(error);
      throw;
    }
  }

  // Within Run: `mailbox` selected (read-write), selecting it when another one is.
  const imap::SelectedMailbox& Select(imap::Connection& connection, const std::string& mailbox);
  // Within Run: whether `mailbox` is the one selected already.
  bool IsSelected(const std::string& mailbox) const {
    return selected_ && selected_->name == mailbox;
  }

  // Within Run: STATUS of `mailbox`. The selected mailbox is brought up to date with a NOOP
  // first: a server answers STATUS on it from the view the session has, which other clients'
  // changes reach only when the server may tell of them.
  imap::MailboxStatus Status(imap::Connection& connection, const std::string& mailbox);

  // The subscribed mailboxes as folders: listed (LSUB, then LIST) once a logon, for every walk
  // down a folder path and every hierarchy table, and listed anew only after ForgetFolders,
  // which the store calls when it creates a folder itself. A listing costs two round trips and
  // a run walks several paths; the price is that a mailbox another client creates or
  // subscribes meanwhile is missed until the next logon (a watch or a window started again).
  ImapFolderTree Folders();
  void ForgetFolders();

  // The messages fetched for one read of a table, kept for the openings of each that follow
  // (a scan opens a message to read it, and again to check it just before its move), in place
  // of those of the read before. A message moved or flagged by this store is forgotten, and
  // counts as a change.
  void Keep(const std::string& mailbox, uint32_t uidValidity,
            std::vector<imap::FetchedMessage> messages);
  std::optional<imap::FetchedMessage> Kept(const std::string& mailbox, uint32_t uidValidity,
                                           uint32_t uid);
  void Forget(const std::string& mailbox, uint32_t uid);

  // How many messages this store has moved or flagged so far: a folder's counts taken before
  // the number changed may no longer hold.
  uint64_t Changes() const { return changes_.load(); }

  // Within Run: the UIDNEXT that `mailbox` had at least, as this connection's last STATUS of it
  // or last move into it (the new UID and one) showed, or nothing; a move's journal needs no
  // more than that, since a mailbox's UIDNEXT never goes down.
  std::optional<uint32_t> UidNextAtLeast(const std::string& mailbox) const;
  void UidNextWas(const std::string& mailbox, uint32_t uidNext);
  void MovedInto(const std::string& mailbox, uint32_t newUid) { UidNextWas(mailbox, newUid + 1); }

 private:
  void ConnectLocked();
  void Stalled(const imap::Error& error);

  const imap::Account account_;
  const std::string journal_;
  const std::string cache_;
  const std::size_t textLimit_;
  std::mutex mutex_;
  std::unique_ptr<imap::Connection> connection_;
  std::optional<imap::SelectedMailbox> selected_;
  std::optional<imap::Error> stall_;  // the last time-out, repeated until stalledUntil_
  std::chrono::steady_clock::time_point stalledUntil_;
  std::optional<ImapFolderTree> folders_;
  std::map<std::string, uint32_t> uidNextAtLeast_;  // of the connection_
  std::mutex keptMutex_;
  std::string keptMailbox_;
  uint32_t keptUidValidity_ = 0;
  std::map<uint32_t, imap::FetchedMessage> kept_;
  std::atomic<uint64_t> changes_{0};
};

// The result code for a failure of the account.
HRESULT ResultOf(const imap::Error& error);

// Keeps `error`'s sentence as the calling thread's last IMAP failure, and gives its code.
HRESULT Failure(const imap::Error& error);

// The sentence of the calling thread's last IMAP failure with `result`, or empty.
std::string LastFailureText(HRESULT result);

}  // namespace mapi

#endif  // PLATFORM_MAPI_IMAP_LINK_H
