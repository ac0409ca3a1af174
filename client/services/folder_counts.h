// How many messages, and how many unread, the folders of the default message store hold; the
// client's summaries compare them before and after a command.
#ifndef CLIENT_COMMANDS_FOLDER_COUNTS_H
#define CLIENT_COMMANDS_FOLDER_COUNTS_H

#include <optional>
#include <string>

#include "platform/com_ptr.h"
#include "platform/mapi.h"

struct FolderCount {
  std::string path;  // the folder path, e.g. "Mailbox/Inbox"
  long messages = 0;
  long unread = 0;
  // The UID its next arrival gets, from a store whose server numbers messages (IMAP).
  std::optional<long> nextUid = std::nullopt;
};

// The path of the Inbox of `store` ("Mailbox/Inbox"), whose first name is the top folder's,
// which begins every folder path; nothing when it cannot be opened.
std::optional<std::string> InboxPath(IMsgStore* store);

class FolderCounter {
 public:
  // Counts in the default store of `session`; every count is nothing when it cannot be opened.
  explicit FolderCounter(IMAPISession* session);

  std::optional<FolderCount> Inbox() const;
  // The folder at `path` (storewick.h's folder paths); nothing when there is none.
  std::optional<FolderCount> Folder(const std::string& path) const;

  // The store's own sentence (naming its account) from the first count that was nothing
  // because the store could not be reached (an IMAP server that stopped answering), not
  // because the folder is missing; empty while there was none.
  const std::string& StoreFailure() const { return storeFailure_; }

 private:
  // Whether `result` succeeded; a failure of the store's reach is kept for StoreFailure.
  bool Note(HRESULT result) const;

  ComPtr<IMsgStore> store_;
  mutable std::string storeFailure_;
};

#endif  // CLIENT_COMMANDS_FOLDER_COUNTS_H
