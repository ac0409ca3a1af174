// MailStore: what the explorer window does with the user's mail, all of it through the MAPI
// session's default store (the window never touches a Maildir file itself).
//
// Folders and messages are named by their entry identifiers (opaque bytes in a std::string).
// Every call opens what it needs and lets it go again, so that the store's own view of the
// Maildir (which other programs change under it) is the one that counts.
#ifndef CLIENT_EXPLORER_MAIL_STORE_H
#define CLIENT_EXPLORER_MAIL_STORE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/mapi.h"

struct FolderNode {
  std::string name;  // display name
  std::string path;  // folder path: display names from below the root, joined by "/"
  std::string entryId;
  long messages = 0;
  long unread = 0;
  std::vector<FolderNode> children;  // as the store orders them (the Inbox first)
};

// One message as a row of the message list. Text is UTF-8, decoded as header_text.h says.
struct MessageRow {
  std::string entryId;
  std::string from;
  std::string subject;
  std::string date;                  // the Date header as written
  std::optional<std::int64_t> sent;  // the time it gives (seconds since 1970 UTC), if readable
  long size = 0;
  bool read = false;
};

// One message as a mail client shows it: the fields a reader looks at and the body's text.
struct ReadableMessage {
  std::string from;
  std::string to;
  std::string cc;
  std::string subject;
  std::string date;  // as written
  std::optional<std::int64_t> sent;
  std::string body;  // the text the store reads from the body (HTML turned to text)
  // Asked for (Readable's `withRaw`): the message as it is stored, bytes unchanged; nothing
  // when it is larger than the store hands out at once.
  std::optional<std::string> raw;
  // Asked for (Readable's `markRead`): whether the store marked it read.
  bool markedRead = false;
};

class MailStore {
 public:
  // The default store of `session`; Valid() is false when it cannot be opened.
  explicit MailStore(IMAPISession* session);

  bool Valid() const { return static_cast<bool>(store_); }

  // The top folder with every folder below it; nothing when the store cannot be read.
  std::optional<FolderNode> Tree() const;
  // The folder `folderId` with its counts and without its children (one look at the folder,
  // where Tree reads them all); nothing when it cannot be read.
  std::optional<FolderNode> Counted(const std::string& folderId) const;
  // The entry identifier of the Inbox, or empty.
  std::string InboxId() const;
  // The identifier of the folder at `path`, or empty when there is none.
  std::string FolderId(const std::string& path) const;
  // The identifier of the folder `name` directly below the top folder, created when missing;
  // empty when it cannot be made.
  std::string TopLevelFolderId(const std::string& name) const;

  // Whether two entry identifiers name the same folder or message (an identifier changes
  // when its message's file is renamed; the message stays the same).
  bool SameEntry(const std::string& a, const std::string& b) const;

  // The folder's contents table, or null.
  ComPtr<IMAPITable> ContentsTable(const std::string& folderId) const;
  // The columns the message list reads, in the order RowFrom expects.
  static LPSPropTagArray ListColumns();
  // A message list row from a table row read with ListColumns.
  static MessageRow RowFrom(const SRow& row);

  // The message as a reader sees it, from one opening of it (a remote store reads it once,
  // never setting its read flag by reading it); nothing when the message has gone.
  // `withRaw` also gives it as stored; `markRead` marks it read on that opening, through the
  // store's flag path.
  std::optional<ReadableMessage> Readable(const std::string& messageId, bool withRaw = false,
                                          bool markRead = false) const;
  // Sets or clears the read flag of each message; false when any of them failed.
  bool SetRead(const std::vector<std::string>& messageIds, bool read) const;
  // Moves the messages of the folder `fromId` into `toId`; the store's move keeps each message
  // in exactly one of the two. False when any of them could not be moved.
  bool Move(const std::string& fromId, const std::vector<std::string>& messageIds,
            const std::string& toId) const;

 private:
  ComPtr<IMAPIFolder> OpenEntryFolder(const std::string& entryId) const;
  // The message `messageId`; null when it has gone.
  ComPtr<IMessage> OpenMessage(const std::string& messageId) const;
  void AddChildren(IMAPIFolder* folder, FolderNode* node, int depth) const;
  static void ReadCounts(IMAPIFolder* folder, FolderNode* node);

  ComPtr<IMsgStore> store_;
};

// The value of the header `name` (ASCII case ignored) in a header block, unfolded; empty when
// it is not there.
std::string HeaderValue(const std::string& headers, const std::string& name);

#endif  // CLIENT_EXPLORER_MAIL_STORE_H
