// The text of messages as the filter reads them (the add-in's WriteMessageText), fetched from
// the default message store. Nothing here changes a message: messages are opened for reading
// only.
#ifndef CLIENT_COMMANDS_MAIL_TEXTS_H
#define CLIENT_COMMANDS_MAIL_TEXTS_H

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "message_file_text.h"
#include "platform/mapi.h"

// A MAPI logon on the default profile and its default message store, for the commands that
// read mail without connecting the add-ins.
class StoreSession {
 public:
  // Null, with `*error` a sentence, when the logon or the store fails.
  static std::unique_ptr<StoreSession> Open(std::string* error);
  ~StoreSession();
  StoreSession(const StoreSession&) = delete;
  StoreSession& operator=(const StoreSession&) = delete;

  IMAPISession* Session() const { return session_.Get(); }
  IMsgStore* Store() const { return store_.Get(); }

 private:
  StoreSession() = default;

  bool mapiInitialized_ = false;
  ComPtr<IMAPISession> session_;
  ComPtr<IMsgStore> store_;
};

struct FolderReading {
  std::size_t read = 0;  // messages handed on
  long skipped = 0;      // rows whose message was gone meanwhile
  // Messages there that could not be opened or read, each "A message in <path> could not be
  // read: <file>: <reason>"; they are not handed on.
  std::vector<std::string> unreadable;
  bool stopped = false;  // `onMessage` said no before the end
};

// Hands each message of the folder at `path` (storewick.h's folder paths) to `onMessage`, in
// the order of the folder's contents table, at most `limit` of them (0: all), one message in
// memory at a time; false from `onMessage` stops the reading. Nothing, with `*error` a
// sentence, when the folder cannot be opened or its contents cannot be listed.
std::optional<FolderReading> ForEachFolderMessage(
    IMsgStore* store, const std::string& path, std::size_t limit,
    const std::function<bool(FolderMessage&&)>& onMessage, std::string* error);

#endif  // CLIENT_COMMANDS_MAIL_TEXTS_H
