// One logged-in connection to an IMAP account, on libetpan, with the operations a message
// store needs.
//
// Open() connects within the account's connect time-out, secures the connection (TLS at once
// for imaps://, STARTTLS for imap://, required), verifies the server's certificate before a
// byte of the session is sent, logs in with LOGIN and reads the capabilities the server has
// after the login. The certificate is accepted when it has exactly the account's fingerprint,
// or else when it chains to the account's CA file (the system's authorities without one), is
// made out to the account's host and is within its validity dates.
//
// Every method waits at most the account's command time-out for each answer of the server
// and throws imap::Error on any failure (see error.h): kTimedOut or kConnectionLost leave the
// connection unusable, kCommandRefused leaves it as it was before the command. Methods that
// work on messages need a mailbox selected by Select() or Examine(); UIDs are those of that
// mailbox under the UIDVALIDITY that Select() or Examine() returned. Nothing here sends a
// plain EXPUNGE, and nothing reads a message in a way that sets \Seen.
//
// A connection is used by one thread at a time. It is closed without LOGOUT when destroyed.
#ifndef PLATFORM_IMAP_CONNECTION_H
#define PLATFORM_IMAP_CONNECTION_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/imap/account.h"

namespace imap {

// A mailbox as LIST shows it.
struct Mailbox {
  std::string name;          // as the server names it (modified UTF-7): give this to commands
  std::string display_name;  // in UTF-8; the name as given when it is not modified UTF-7
  char delimiter = '\0';     // the hierarchy delimiter, '\0' when the server has none (NIL)
  std::vector<std::string> attributes;  // as sent, for instance "\\Noselect", "\\Junk"

  bool HasAttribute(std::string_view attribute) const;  // ignores ASCII case
};

struct MailboxStatus {
  uint32_t messages = 0;
  uint32_t uid_next = 0;
  uint32_t uid_validity = 0;
  uint32_t unseen = 0;
};

struct SelectedMailbox {
  std::string name;
  uint32_t uid_validity = 0;
  uint32_t uid_next = 0;  // 0 when the server did not say
  uint32_t exists = 0;
  bool read_only = false;
};

struct FetchedMessage {
  uint32_t uid = 0;
  std::vector<std::string> flags;  // as sent: "\\Seen", "\\Deleted", keywords, ...
  uint64_t size = 0;               // RFC822.SIZE, the whole message
  std::time_t internal_date = 0;   // INTERNALDATE, in seconds since the epoch
  std::string text;                // the message's first bytes, when its text was asked for
  bool truncated = false;          // the text is shorter than the message

  bool HasFlag(std::string_view flag) const;  // ignores ASCII case
};

// What a login proves who the user is with.
struct Credential {
  enum class Kind { kPassword, kBearerToken };
  Kind kind = Kind::kPassword;
  std::string_view secret;
};

struct MoveResult {
  // The message's UID in the target mailbox and that mailbox's UIDVALIDITY, when the server
  // said (COPYUID, with UIDPLUS).
  std::optional<uint32_t> new_uid;
  uint32_t target_uid_validity = 0;
};

class Connection {
 public:
  // Connects, secures, verifies, logs in as account.user with `credential`. Throws
  // kInvalidAccount (an unreadable CA file), kUnreachable, kTimedOut, kCertificate,
  // kMissingCapability (no STARTTLS for imap://, LOGINDISABLED for a password, neither
  // AUTH=OAUTHBEARER nor AUTH=XOAUTH2 for a token), kLoginRefused or kConnectionLost.
  // log_in.h finds the credential for an account and tries again where that makes sense.
  static std::unique_ptr<Connection> Open(const Account& account, const Credential& credential);
  static std::unique_ptr<Connection> Open(const Account& account, const std::string& password) {
    return Open(account, Credential{Credential::Kind::kPassword, password});
  }

  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const Account& account() const { return account_; }

  // The capabilities the server announced after the login, upper-case ("IDLE", "MOVE",
  // "UIDPLUS", "SPECIAL-USE", "AUTH=PLAIN", ...).
  const std::set<std::string>& capabilities() const { return capabilities_; }
  bool HasCapability(std::string_view name) const;  // ignores ASCII case

  // The subscribed mailboxes (LSUB "" "*"), each with the attributes that LIST gives it
  // (SPECIAL-USE ones such as \Junk among them), in the server's order; INBOX is always
  // among them, subscribed or not, when the server lists it.
  std::vector<Mailbox> ListSubscribed();

  // CREATE `name` (modified UTF-7, see EncodeMailboxName), then SUBSCRIBE it. kCommandRefused
  // when the server refuses either (an existing mailbox, say).
  void CreateAndSubscribe(const std::string& name);

  // STATUS (MESSAGES UIDNEXT UIDVALIDITY UNSEEN) of a mailbox other than the selected one.
  MailboxStatus Status(const std::string& name);

  // SELECT (read-write) or EXAMINE (read-only) `name`, which is then the mailbox the message
  // methods work on.
  SelectedMailbox Select(const std::string& name);
  SelectedMailbox Examine(const std::string& name);

  // UID SEARCH ALL and UID SEARCH UNSEEN UNDELETED: the UIDs in ascending order.
  std::vector<uint32_t> SearchAll();
  std::vector<uint32_t> SearchUnseenUndeleted();

  // UID FETCH of FLAGS, RFC822.SIZE and INTERNALDATE, and with `text_limit` also
  // BODY.PEEK[]<0.text_limit> (which never sets \Seen), in one command for each batch of
  // `batch_size` UIDs. A UID that is no longer there is missing from the result; the others
  // come in the order of `uids`.
  std::vector<FetchedMessage> Fetch(std::span<const uint32_t> uids,
                                    std::optional<std::size_t> text_limit,
                                    std::size_t batch_size = 100);

  // UID STORE `uid` +FLAGS.SILENT (`flags`) in the selected mailbox.
  void AddFlags(uint32_t uid, const std::vector<std::string>& flags);
  // UID STORE `uid` -FLAGS.SILENT (`flags`) in the selected mailbox.
  void RemoveFlags(uint32_t uid, const std::vector<std::string>& flags);

  // Moves message `uid` of the selected (read-write) mailbox to `target`, with flags and
  // keywords: UID MOVE when the server has MOVE; otherwise UID COPY, UID STORE
  // +FLAGS.SILENT (\Deleted) and UID EXPUNGE of that UID alone, so that what other clients
  // marked \Deleted stays. The original goes once COPY is answered OK, whether or not the
  // answer names the copy (COPYUID): a COPY that fails leaves the target as it was, so OK
  // means the copy is there; new_uid is then unknown. Without MOVE the server must have UIDPLUS:
  // kMissingCapability, before anything is sent, when it has neither. A failure part way leaves the
  // message in both mailboxes (the copy made, the original kept), never in none.
  MoveResult Move(uint32_t uid, const std::string& target);

  // UID STORE +FLAGS.SILENT (\Deleted), then UID EXPUNGE of `uid` alone in the selected
  // mailbox: the end of a move that an interrupted process left with the copy made.
  // kMissingCapability, before anything is sent, without UIDPLUS.
  void ExpungeOne(uint32_t uid);

  // APPEND `text` to `mailbox` with `flags` (mail for tests and for a store's own messages).
  void Append(const std::string& mailbox, std::string_view text,
              const std::vector<std::string>& flags = {});

  // IDLE on the selected mailbox until the server reports a change to it (new, expunged or
  // changed messages), then DONE: true. False when `timeout` passed without a change.
  // kMissingCapability when the server has no IDLE.
  bool Idle(std::chrono::milliseconds timeout);

  // NOOP: keeps the connection alive and lets the server report changes.
  void Noop();

  // LOGOUT; the connection is unusable afterwards.
  void Logout();

 private:
  struct Session;
  Connection(const Account& account, std::unique_ptr<Session> session);

  [[noreturn]] void Fail(int result, std::string_view command);
  void Check(int result, std::string_view command);
  void ReadCapabilities();
  void LogInWithPassword(std::string_view password);
  void LogInWithToken(std::string_view token);
  // AUTHENTICATE `mechanism` with the one client message `message`; false when refused.
  bool AuthenticateOnce(const std::string& mechanism, const std::string& message);
  SelectedMailbox Open(const std::string& name, bool read_only);

  Account account_;
  std::unique_ptr<Session> session_;
  std::set<std::string> capabilities_;
};

}  // namespace imap

#endif  // PLATFORM_IMAP_CONNECTION_H
