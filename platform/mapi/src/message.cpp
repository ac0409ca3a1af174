/*
 * Answers MAPI property requests for a Maildir message from three places: the file's name for ids
 * and flags, a stat for the size, and MessageContent for the text. A property source is bound to
 * one file name for its whole life. Message keeps one source behind its mutex and swaps it for a
 * new one once SetReadFlag has succeeded, while a contents table makes one for the row being read.
 * Errors met while reading text are remembered in the source, where GetLastError finds them.
 */
#include "message.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "entry_id.h"
#include "maildir_folders.h"
#include "maildir_transfer.h"
#include "message_content.h"

namespace mapi {
namespace {

// The reader of the message's text is made when the text is first asked for.
class MessagePropertySource final : public PropertySource {
 public:
  MessagePropertySource(SharedSettings settings, std::string folder, MessageFile file)
      : settings_(std::move(settings)), folder_(std::move(folder)), file_(std::move(file)) {}

  std::vector<ULONG> Tags() const override { return MessagePropertyTags(); }

  Property Get(ULONG tag) override {
    switch (tag) {
      case PR_ENTRYID:
        return {tag, Binary{EncodeEntryId(EntryId::Message(folder_, file_))}};
      case PR_PARENT_ENTRYID:
        return {tag, Binary{EncodeEntryId(EntryId::Folder(folder_))}};
      case PR_OBJECT_TYPE:
        return {tag, static_cast<LONG>(MAPI_MESSAGE)};
      case PR_MESSAGE_FLAGS:
        return {tag, static_cast<LONG>(IsRead(file_) ? MSGFLAG_READ : 0)};
      case PR_MSG_STATUS:
        return {tag, static_cast<LONG>(IsMarkedDeleted(file_) ? MSGSTATUS_DELMARKED : 0)};
      case PR_SUBJECT:
        return Text(tag, Content().Subject());
      case PR_TRANSPORT_MESSAGE_HEADERS:
        return Text(tag, Content().Headers());
      case PR_BODY:
        return Text(tag, Content().Body());
      case PR_MESSAGE_SIZE:
        return Size(tag);
      case PR_INTERNET_CONTENT: {
        std::optional<std::string> raw = Content().Raw();
        if (!raw) return Property::Error(tag, MAPI_E_NOT_FOUND);
        return {tag, Binary{std::move(*raw)}};
      }
      default:
        return Property::Error(tag, MAPI_E_NOT_FOUND);
    }
  }

  // Only the texts are dropped; the reader itself stays, so references handed out by Content()
  // remain valid. When no text was ever asked for there is no reader and nothing to do.
  void ReleaseCachedValues() override {
    std::lock_guard lock(contentMutex_);
    if (content_) content_->Forget();
  }

  int ReadError() const override { return readError_; }

 private:
  // The lock covers only the making of the reader. The returned reference outlives it because
  // content_, once set, is not replaced until the source is destroyed.
  MessageContent& Content() {
    std::lock_guard lock(contentMutex_);
    if (!content_) {
      content_ = std::make_unique<MessageContent>(settings_->maildir,
                                                  FolderDirectory(settings_->maildir, folder_),
                                                  file_, settings_->maxPropertySize);
    }
    return *content_;
  }

  // The error is tested before the missing text, since a failed read has no text either and would
  // otherwise pass for a message without that property. The errno is kept for GetLastError.
  Property Text(ULONG tag, ContentText read) {
    if (read.error != 0) {
      readError_ = read.error;
      return UnreadableText(tag, read.error);
    }
    if (!read.text) return Property::Error(tag, MAPI_E_NOT_FOUND);
    return {tag, std::move(*read.text)};
  }

  // The size of the file, found again when it has been renamed since the row was made.
  Property Size(ULONG tag) const {
    const std::string directory = FolderDirectory(settings_->maildir, folder_);
    struct stat status {};
    if (::stat(MessagePath(directory, file_).c_str(), &status) != 0) {
      // A change of flags alters the name but not its unique part, so the lookup goes by that
      // part. The file may vanish again before the second stat, which then gives MAPI_E_NOT_FOUND.
      const std::optional<MessageFile> moved =
          LocateMessage(directory, UniqueNameOf(file_.name), file_);
      if (!moved || ::stat(MessagePath(directory, *moved).c_str(), &status) != 0) {
        return Property::Error(tag, MAPI_E_NOT_FOUND);
      }
    }
    // The property is a signed 32-bit LONG, so larger sizes are capped instead of wrapping
    // negative: a file of 3221225472 bytes reports 2147483647.
    const auto limit = static_cast<off_t>(0x7FFFFFFF);
    return {tag, static_cast<LONG>(std::min(status.st_size, limit))};
  }

  const SharedSettings settings_;
  const std::string folder_;
  const MessageFile file_;
  std::mutex contentMutex_;  // guards making content_; the reader guards itself
  std::unique_ptr<MessageContent> content_;
  std::atomic<int> readError_{0};
};

class MessageTableRows final : public TableRows {
 public:
  MessageTableRows(SharedSettings settings, std::string folder, MessageFileList files)
      : settings_(std::move(settings)), folder_(std::move(folder)), files_(std::move(files)) {}

  std::size_t Count() const override { return files_.size(); }

  // Each call destroys the source of the row before, along with any text it had read, so a
  // returned reference holds only until the next call.
  PropertySource& Row(std::size_t index) override {
    row_ = MessageProperties(settings_, folder_, files_.At(index));
    return *row_;
  }

 private:
  const SharedSettings settings_;
  const std::string folder_;
  const MessageFileList files_;
  std::unique_ptr<PropertySource> row_;
};

}  // namespace

// Members are initialised in the order the class declares them, so properties_, declared last, can
// use store_, folder_ and file_. It must read the members, as the parameters have been moved from
// by then.
Message::Message(ComPtr<Store> store, std::string folder, MessageFile file)
    : store_(std::move(store)),
      folder_(std::move(folder)),
      file_(std::move(file)),
      properties_(MessageProperties(store_->settings(), folder_, file_)) {}

HRESULT Message::QueryInterface(REFIID riid, void** object) {
  return QueryInterfaces<IMessage, IMAPIProp, IUnknown>(this, riid, object);
}

// The mutex is held for the whole read, so that SetReadFlag cannot destroy the source while its
// values are being collected.
HRESULT Message::GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) {
  std::lock_guard lock(mutex_);
  return GetPropsOf(*properties_, tags, flags, store_->settings()->maxPropertySize, count, values);
}

HRESULT Message::GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) {
  if (error == nullptr) return MAPI_E_INVALID_PARAMETER;
  *error = nullptr;
  if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
  std::lock_guard lock(mutex_);
  const int readError = properties_->ReadError();
  // Success with a null `*error` means there is nothing to tell: the result was no failure, the
  // property was merely absent, or no text read has failed in this source.
  if (!FAILED(result) || result == MAPI_E_NOT_FOUND || readError == 0) return S_OK;
  // The file's name, for the user to find it, then the reason.
  const std::string path =
      MessagePath(FolderDirectory(store_->settings()->maildir, folder_), file_);
  // The GNU strerror_r returns the text, which may be a constant string outside the buffer, so its
  // return value is used and not the buffer.
  char buffer[256];
  return NewMapiError(path + ": " + ::strerror_r(readError, buffer, sizeof buffer), "Maildir store",
                      readError, error);
}

// Zero marks the message read and CLEAR_READ_FLAG marks it unread; any other bit is refused before
// the file is touched.
HRESULT Message::SetReadFlag(ULONG flags) {
  if ((flags & ~CLEAR_READ_FLAG) != 0) return MAPI_E_UNKNOWN_FLAGS;
  const bool read = (flags & CLEAR_READ_FLAG) == 0;
  std::lock_guard lock(mutex_);
  const std::string directory = FolderDirectory(store_->settings()->maildir, folder_);
  // Another program may have renamed the file (a flag of its own) since it was opened.
  const std::optional<MessageFile> current =
      LocateMessage(directory, UniqueNameOf(file_.name), file_);
  if (!current) return MAPI_E_NOT_FOUND;
  const MessageFile target = WithReadFlag(*current, read);
  // A message already in the wanted state needs no rename, but file_ below still takes on the name
  // found on disk.
  if (target != *current) {
    const int error = RenameNoReplace(MessagePath(directory, *current).c_str(),
                                      MessagePath(directory, target).c_str());
    // The file can vanish between the lookup and the rename. On this and the other errors file_
    // and properties_ stay as they were.
    if (error == ENOENT) return MAPI_E_NOT_FOUND;
    if (error == EEXIST) return MAPI_E_COLLISION;
    if (error != 0) return MAPI_E_DISK_ERROR;
  }
  // The old source holds the former name as a constant and would go on reporting the old flag, so
  // a new one is made. Its cached text and remembered read error go with it.
  file_ = target;
  properties_ = MessageProperties(store_->settings(), folder_, file_);
  return S_OK;
}

std::unique_ptr<PropertySource> MessageProperties(SharedSettings settings, std::string folder,
                                                  MessageFile file) {
  return std::make_unique<MessagePropertySource>(std::move(settings), std::move(folder),
                                                 std::move(file));
}

std::unique_ptr<TableRows> MessageRows(SharedSettings settings, std::string folder,
                                       MessageFileList files) {
  return std::make_unique<MessageTableRows>(std::move(settings), std::move(folder),
                                            std::move(files));
}

}  // namespace mapi
