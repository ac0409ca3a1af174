#include "message.h"

#include <memory>
#include <mutex>
#include <optional>

#include "entry_id.h"
#include "maildir_folders.h"
#include "message_content.h"

namespace mapi {
namespace {

// A row of a contents table is one of these for every message of the folder, so it holds
// only what names the message; the reader of its text is made when the text is first asked for.
class MessagePropertySource final : public PropertySource {
 public:
  MessagePropertySource(SharedSettings settings, std::string folder, MessageFile file)
      : settings_(std::move(settings)), folder_(std::move(folder)), file_(std::move(file)) {}

  std::vector<ULONG> Tags() const override {
    return {PR_ENTRYID,    PR_PARENT_ENTRYID, PR_OBJECT_TYPE,
            PR_MESSAGE_FLAGS, PR_MSG_STATUS,  PR_SUBJECT,
            PR_TRANSPORT_MESSAGE_HEADERS,     PR_BODY};
  }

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
      default:
        return Property::Error(tag, MAPI_E_NOT_FOUND);
    }
  }

  void ReleaseCachedValues() override {
    std::lock_guard lock(contentMutex_);
    if (content_) content_->Forget();
  }

 private:
  MessageContent& Content() {
    std::lock_guard lock(contentMutex_);
    if (!content_) {
      content_ = std::make_unique<MessageContent>(settings_->maildir,
                                                  FolderDirectory(settings_->maildir, folder_),
                                                  file_, settings_->maxPropertySize);
    }
    return *content_;
  }

  static Property Text(ULONG tag, std::optional<std::string> text) {
    if (!text) return Property::Error(tag, MAPI_E_NOT_FOUND);
    return {tag, std::move(*text)};
  }

  const SharedSettings settings_;
  const std::string folder_;
  const MessageFile file_;
  std::mutex contentMutex_;  // guards making content_; the reader guards itself
  std::unique_ptr<MessageContent> content_;
};

}  // namespace

Message::Message(ComPtr<Store> store, std::string folder, MessageFile file)
    : store_(std::move(store)),
      properties_(MessageProperties(store_->settings(), std::move(folder), std::move(file))) {}

HRESULT Message::QueryInterface(REFIID riid, void** object) {
  return QueryInterfaces<IMessage, IMAPIProp, IUnknown>(this, riid, object);
}

HRESULT Message::GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) {
  return GetPropsOf(*properties_, tags, flags, store_->settings()->maxPropertySize, count, values);
}

std::unique_ptr<PropertySource> MessageProperties(SharedSettings settings, std::string folder,
                                                  MessageFile file) {
  return std::make_unique<MessagePropertySource>(std::move(settings), std::move(folder),
                                                 std::move(file));
}

}  // namespace mapi
