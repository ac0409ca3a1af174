// The IMAP store's folders as LIST shows the subscribed mailboxes, presented as the Maildir
// store presents its own: below the top folder the Inbox (INBOX, in any letter case) first,
// then the other mailboxes, each named by the last part of its name (modified UTF-7 decoded)
// with the server's hierarchy delimiter read as "/". A personal namespace that puts every
// mailbox below INBOX ("INBOX.Junk") is not shown as a level: "INBOX.Junk" is "Junk" beside
// the Inbox. A mailbox whose parent is not listed hangs below its nearest listed ancestor,
// named by the rest of its path: "Archive/Lists/rust" with only "Archive" listed is
// "Lists/rust" below "Archive", so that its folder path reads as the server's name.
#ifndef PLATFORM_MAPI_IMAP_FOLDER_TREE_H
#define PLATFORM_MAPI_IMAP_FOLDER_TREE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/imap/connection.h"

namespace mapi {

struct ListedFolder {
  std::string mailbox;      // the server's name
  std::string displayName;  // UTF-8
  std::string parent;       // the parent's mailbox; empty for a folder below the top folder
  bool selectable = true;   // not \Noselect or \NonExistent
  std::string specialUse;   // "\\Junk" and the like, or empty
};

class ImapFolderTree {
 public:
  ImapFolderTree() = default;
  explicit ImapFolderTree(const std::vector<imap::Mailbox>& mailboxes);

  const std::vector<ListedFolder>& folders() const { return folders_; }
  const ListedFolder* Find(std::string_view mailbox) const;
  const ListedFolder* Inbox() const;
  // The folders directly below `parent` (empty: the top folder), the Inbox first, then by
  // display name.
  std::vector<const ListedFolder*> Children(std::string_view parent) const;

  // The server's name for a new folder `name` (UTF-8) below `parent` (empty: the top
  // folder); nothing when `name` is not UTF-8 or cannot be a mailbox's last part.
  std::optional<std::string> ChildMailbox(std::string_view parent, std::string_view name) const;

 private:
  std::vector<ListedFolder> folders_;
  char delimiter_ = '/';
  std::string personalPrefix_;  // "INBOX." when the server keeps every mailbox below INBOX
};

}  // namespace mapi

#endif  // PLATFORM_MAPI_IMAP_FOLDER_TREE_H
