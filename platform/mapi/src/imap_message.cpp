#include "imap_message.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

#include "imap_message_cache.h"
#include "message_text.h"

namespace mapi {
namespace {

class ImapMessagePropertySource final : public PropertySource {
 public:
  ImapMessagePropertySource(std::string mailbox, uint32_t uidValidity,
                            imap::FetchedMessage fetched, std::size_t sizeLimit)
      : mailbox_(std::move(mailbox)),
        uidValidity_(uidValidity),
        fetched_(std::move(fetched)),
        sizeLimit_(sizeLimit) {}

  std::vector<ULONG> Tags() const override {
    return {PR_ENTRYID,    PR_PARENT_ENTRYID, PR_OBJECT_TYPE,
            PR_MESSAGE_FLAGS, PR_MSG_STATUS,  PR_SUBJECT,
            PR_TRANSPORT_MESSAGE_HEADERS,     PR_BODY,   PR_MESSAGE_SIZE,
            PR_INTERNET_CONTENT};
  }

  Property Get(ULONG tag) override {
    switch (tag) {
      case PR_ENTRYID:
        return {tag, Binary{EncodeImapEntryId(ImapEntryId::Message(
                         mailbox_, uidValidity_, fetched_.uid, SeenStateOf(fetched_)))}};
      case PR_PARENT_ENTRYID:
        return {tag, Binary{EncodeImapEntryId(ImapEntryId::Mailbox(mailbox_))}};
      case PR_OBJECT_TYPE:
        return {tag, static_cast<LONG>(MAPI_MESSAGE)};
      case PR_MESSAGE_FLAGS:
        return {tag, static_cast<LONG>(fetched_.HasFlag("\\Seen") ? MSGFLAG_READ : 0)};
      case PR_MSG_STATUS:
        return {tag, static_cast<LONG>(fetched_.HasFlag("\\Deleted") ? MSGSTATUS_DELMARKED : 0)};
      case PR_SUBJECT:
        return Text(tag, Parsed().mime.subject);
      case PR_TRANSPORT_MESSAGE_HEADERS:
        return Text(tag, Parsed().headers);
      case PR_BODY: {
        std::optional<std::string> body = Parsed().mime.body;
        return Text(tag, body);
      }
      case PR_MESSAGE_SIZE:
        return {tag, static_cast<LONG>(std::min<uint64_t>(
                         fetched_.size, std::numeric_limits<int32_t>::max()))};
      case PR_INTERNET_CONTENT:
        return {tag, Binary{fetched_.text}};
      default:
        return Property::Error(tag, MAPI_E_NOT_FOUND);
    }
  }

  void ReleaseCachedValues() override { parsed_.reset(); }

 private:
  const MessageText& Parsed() {
    if (!parsed_) parsed_ = ReadMessageText(fetched_.text, sizeLimit_);
    return *parsed_;
  }

  Property Text(ULONG tag, const std::optional<std::string>& text) {
    if (parsed_ && parsed_->mime.error != 0) return UnreadableText(tag, parsed_->mime.error);
    if (!text) return Property::Error(tag, MAPI_E_NOT_FOUND);
    return {tag, *text};
  }

  const std::string mailbox_;
  const uint32_t uidValidity_;
  const imap::FetchedMessage fetched_;
  const std::size_t sizeLimit_;
  std::optional<MessageText> parsed_;
};

class ImapMessageTableRows final : public TableRows {
 public:
  ImapMessageTableRows(ComPtr<ImapStore> store, std::string mailbox, uint32_t uidValidity,
                       std::vector<uint32_t> uids)
      : store_(std::move(store)),
        mailbox_(std::move(mailbox)),
        uidValidity_(uidValidity),
        uids_(std::move(uids)) {}

  std::size_t Count() const override { return uids_.size(); }

  PropertySource& Row(std::size_t index) override {
    const uint32_t uid = uids_[index];
    if (!batch_.contains(uid)) {
      const uint32_t one = static_cast<uint32_t>(index);
      Prefetch(std::span<const uint32_t>(&one, 1));
    }
    const auto found = batch_.find(uid);
    imap::FetchedMessage fetched;
    if (found != batch_.end()) {
      fetched = found->second;
    } else {
      fetched.uid = uid;  // gone, or not fetched: opening it will tell
    }
    row_ = ImapMessageProperties(mailbox_, uidValidity_, std::move(fetched),
                                 store_->settings()->maxPropertySize);
    return *row_;
  }

  std::optional<std::vector<uint32_t>> Matching(const SRestriction& restriction) override {
    const SBitMaskRestriction& bitmask = restriction.res.resBitMask;
    if (restriction.rt != RES_BITMASK || bitmask.ulPropTag != PR_MESSAGE_FLAGS ||
        bitmask.relBMR != BMR_EQZ || bitmask.ulMask != MSGFLAG_READ) {
      return std::nullopt;
    }
    std::vector<uint32_t> unread;
    try {
      unread = store_->link().Run([&](imap::Connection& connection) {
        const imap::SelectedMailbox& selected = store_->link().Select(connection, mailbox_);
        if (selected.uid_validity != uidValidity_) return std::vector<uint32_t>{};
        return connection.SearchUnseenUndeleted();
      });
    } catch (const imap::Error& error) {
      Failure(error);
      return std::vector<uint32_t>{};  // nothing to read: the failure was kept
    }
    std::vector<uint32_t> rows;
    for (std::size_t i = 0; i < uids_.size(); ++i) {
      if (std::binary_search(unread.begin(), unread.end(), uids_[i])) {
        rows.push_back(static_cast<uint32_t>(i));
      }
    }
    return rows;
  }

  void Prefetch(std::span<const uint32_t> indices) override {
    batch_.clear();
    std::vector<uint32_t> uids;
    for (const uint32_t index : indices) uids.push_back(uids_[index]);
    if (uids.empty()) return;
    ImapLink& link = store_->link();
    try {
      const std::vector<imap::FetchedMessage> fetched =
          link.Run([&](imap::Connection& connection) {
            const imap::SelectedMailbox& selected = link.Select(connection, mailbox_);
            if (selected.uid_validity != uidValidity_) return std::vector<imap::FetchedMessage>{};
            return FetchThroughCache(connection, store_->settings()->imapCache, mailbox_,
                                     uidValidity_, uids,
                                     store_->settings()->maxPropertySize + std::size_t{1});
          });
      for (const imap::FetchedMessage& message : fetched) {
        link.Keep(mailbox_, uidValidity_, message);
        batch_.emplace(message.uid, message);
      }
    } catch (const imap::Error& error) {
      Failure(error);
    }
  }

 private:
  const ComPtr<ImapStore> store_;
  const std::string mailbox_;
  const uint32_t uidValidity_;
  const std::vector<uint32_t> uids_;
  std::unordered_map<uint32_t, imap::FetchedMessage> batch_;
  std::unique_ptr<PropertySource> row_;
};

}  // namespace

ImapSeenState SeenStateOf(const imap::FetchedMessage& message) {
  if (message.HasFlag("\\Deleted")) return ImapSeenState::kDeleted;
  return message.HasFlag("\\Seen") ? ImapSeenState::kRead : ImapSeenState::kUnread;
}

ImapMessage::ImapMessage(ComPtr<ImapStore> store, std::string mailbox, uint32_t uidValidity,
                         imap::FetchedMessage fetched)
    : store_(std::move(store)),
      mailbox_(std::move(mailbox)),
      uidValidity_(uidValidity),
      uid_(fetched.uid) {
  properties_ = ImapMessageProperties(mailbox_, uidValidity_, std::move(fetched),
                                      store_->settings()->maxPropertySize);
}

HRESULT ImapMessage::QueryInterface(REFIID riid, void** object) {
  return QueryInterfaces<IMessage, IMAPIProp, IUnknown>(this, riid, object);
}

HRESULT ImapMessage::GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count,
                              LPSPropValue* values) {
  std::lock_guard lock(mutex_);
  return GetPropsOf(*properties_, tags, flags, store_->settings()->maxPropertySize, count, values);
}

HRESULT ImapMessage::SetReadFlag(ULONG flags) {
  if ((flags & ~CLEAR_READ_FLAG) != 0) return MAPI_E_UNKNOWN_FLAGS;
  std::lock_guard lock(mutex_);
  ImapLink& link = store_->link();
  try {
    const bool found = link.Run([&](imap::Connection& connection) {
      if (link.Select(connection, mailbox_).uid_validity != uidValidity_) return false;
      if ((flags & CLEAR_READ_FLAG) != 0) {
        connection.RemoveFlags(uid_, {"\\Seen"});
      } else {
        connection.AddFlags(uid_, {"\\Seen"});
      }
      return true;
    });
    return found ? S_OK : MAPI_E_NOT_FOUND;
  } catch (const imap::Error& error) {
    return Failure(error);
  }
}

std::unique_ptr<PropertySource> ImapMessageProperties(std::string mailbox, uint32_t uidValidity,
                                                      imap::FetchedMessage fetched,
                                                      std::size_t sizeLimit) {
  return std::make_unique<ImapMessagePropertySource>(std::move(mailbox), uidValidity,
                                                     std::move(fetched), sizeLimit);
}

std::unique_ptr<TableRows> ImapMessageRows(ComPtr<ImapStore> store, std::string mailbox,
                                           uint32_t uidValidity, std::vector<uint32_t> uids) {
  return std::make_unique<ImapMessageTableRows>(std::move(store), std::move(mailbox), uidValidity,
                                                std::move(uids));
}

}  // namespace mapi
