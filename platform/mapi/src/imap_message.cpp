/*
 * Presents IMAP messages as MAPI objects: property sources over fetched messages, an opened
 * message whose read flag can be set, and the rows of a contents table. A table keeps the UIDs it
 * was built with; Prefetch fills a batch from the server and the text cache, and Row hands out one
 * property source at a time from it. Rows and opened messages share one kind of property source,
 * so the same fetch gives the same values in both. Server work runs inside the link's Run, which
 * selects the mailbox and compares UIDVALIDITY first, since under another one a UID may name a
 * different message.
 */
#include "imap_message.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "imap_message_cache.h"
#include "message_text.h"

namespace mapi {
namespace {

// Rows whose flags one command fetches: a few tens of kilobytes of answer.
constexpr std::size_t kFlagsAhead = 1000;

// Answers from the one fetch it was given, without going back to the server, so flags and size
// stay as they were then. The text is parsed only when the subject, headers or body is first asked
// for.
class ImapMessagePropertySource final : public PropertySource {
 public:
  ImapMessagePropertySource(std::string mailbox, uint32_t uidValidity, imap::FetchedMessage fetched,
                            std::size_t sizeLimit)
      : mailbox_(std::move(mailbox)),
        uidValidity_(uidValidity),
        fetched_(std::move(fetched)),
        sizeLimit_(sizeLimit) {}

  std::vector<ULONG> Tags() const override { return MessagePropertyTags(); }

  Property Get(ULONG tag) override {
    switch (tag) {
      case PR_ENTRYID:
        // The entry ID carries the seen state as of the fetch, which is the state a move checks.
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
        // Parsed() is evaluated as an argument, before Text is entered, so Text already finds the
        // parse error if there is one.
        return Text(tag, Parsed().mime.subject);
      case PR_TRANSPORT_MESSAGE_HEADERS:
        return Text(tag, Parsed().headers);
      case PR_BODY: {
        std::optional<std::string> body = Parsed().mime.body;
        return Text(tag, body);
      }
      case PR_MESSAGE_SIZE:
        // The property is a signed 32-bit LONG: a size of 3000000000 is given as 2147483647, not
        // as a negative number.
        return {tag, static_cast<LONG>(
                         std::min<uint64_t>(fetched_.size, std::numeric_limits<int32_t>::max()))};
      case PR_INTERNET_CONTENT:
        return {tag, Binary{fetched_.text}};
      default:
        return Property::Error(tag, MAPI_E_NOT_FOUND);
    }
  }

  // Only the parsed form goes; fetched_ stays, so the next text property parses again. References
  // from Parsed() end here.
  void ReleaseCachedValues() override { parsed_.reset(); }

 private:
  const MessageText& Parsed() {
    if (!parsed_) parsed_ = ReadMessageText(fetched_.text, sizeLimit_);
    return *parsed_;
  }

  Property Text(ULONG tag, const std::optional<std::string>& text) {
    // A parse error comes before a missing text: with one, subject, headers and body all give
    // UnreadableText, even where some text was read.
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

// Rows are looked up by index in uids_, then by UID in batch_, which holds the last read alone.
// ahead_ holds flags and sizes without texts for reads still to come.
class ImapMessageTableRows final : public TableRows {
 public:
  ImapMessageTableRows(ComPtr<ImapStore> store, std::string mailbox, uint32_t uidValidity,
                       std::vector<uint32_t> uids)
      : store_(std::move(store)),
        mailbox_(std::move(mailbox)),
        uidValidity_(uidValidity),
        uids_(std::move(uids)) {}

  std::size_t Count() const override { return uids_.size(); }

  // The reference lasts until the next call of Row, which replaces row_. `index` must be below
  // Count(); it is not checked.
  PropertySource& Row(std::size_t index) override {
    const uint32_t uid = uids_[index];
    // In asked_ but not in batch_ means the server did not return the row, so it is not asked for
    // again. A row outside the last read is fetched alone, and that replaces the whole batch.
    if (!batch_.contains(uid) && !asked_.contains(uid)) {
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

  std::optional<std::vector<uint32_t>> Matching(const SRestriction& restriction,
                                                HRESULT* failure) override {
    const SBitMaskRestriction& bitmask = restriction.res.resBitMask;
    // Only "MSGFLAG_READ is clear" is answered here. An empty result with *failure untouched means
    // the restriction is not handled; with *failure set, the search failed. The type is tested
    // first because resBitMask is the valid union member only for RES_BITMASK.
    if (restriction.rt != RES_BITMASK || bitmask.ulPropTag != PR_MESSAGE_FLAGS ||
        bitmask.relBMR != BMR_EQZ || bitmask.ulMask != MSGFLAG_READ) {
      return std::nullopt;
    }
    std::vector<uint32_t> unread;
    try {
      unread = store_->link().Run([&](imap::Connection& connection) {
        const imap::SelectedMailbox& selected = store_->link().Select(connection, mailbox_);
        // Under another UIDVALIDITY none of the table's UIDs holds any more, so no row matches;
        // this is not a failure.
        if (selected.uid_validity != uidValidity_) return std::vector<uint32_t>{};
        return connection.SearchUnseenUndeleted();
      });
    } catch (const imap::Error& error) {
      // Not a table of every message instead: reading each would fail the same way.
      *failure = Failure(error);
      return std::nullopt;
    }
    std::vector<uint32_t> rows;
    for (std::size_t i = 0; i < uids_.size(); ++i) {
      // Needs `unread` in ascending order. With uids_ 10, 12, 15 and unread 12, 15, 20 the rows
      // are 1 and 2; 20 came after the table was built and has no row.
      if (std::binary_search(unread.begin(), unread.end(), uids_[i])) {
        rows.push_back(static_cast<uint32_t>(i));
      }
    }
    return rows;
  }

  // A read's rows in at most two commands whatever their number (up to a thousand): the
  // rows the cache lacks with their texts, and the flags and sizes of the cached ones, of this
  // read and of the cached rows up to kFlagsAhead beyond it, so that the next reads of a
  // folder a training fetched before need no command at all.
  void Prefetch(std::span<const uint32_t> indices) override {
    batch_.clear();
    asked_.clear();
    // Noted before the fetch, so that a row the server leaves out, or every row when UIDVALIDITY
    // has changed, counts as gone instead of being asked for again.
    for (const uint32_t index : indices) asked_.insert(uids_[index]);
    if (indices.empty()) return;
    ImapLink& link = store_->link();
    const std::string& cache = store_->settings()->imapCache;
    // One byte over the limit tells a text that just fits from a longer one: with a limit of 1000,
    // a message of 1000 bytes may come from the cache (1000 < 1001), one of 1001 may not.
    const std::size_t textLimit = store_->settings()->maxPropertySize + std::size_t{1};
    try {
      link.Run([&](imap::Connection& connection) {
        if (link.Select(connection, mailbox_).uid_validity != uidValidity_) return;
        std::vector<uint32_t> texts, flags;
        for (const uint32_t index : indices) {
          const uint32_t uid = uids_[index];
          if (!HasCachedText(cache, mailbox_, uidValidity_, uid)) {
            texts.push_back(uid);
          } else if (!ahead_.contains(uid)) {
            flags.push_back(uid);
          }
        }
        // Looks ahead only when a flags command is due anyway. If all rows are cached, a read of
        // rows 0 to 49 also fetches flags for rows 50 to 999, and the next 19 reads of 50 need no
        // command.
        if (!flags.empty()) {
          for (std::size_t i = indices.back() + std::size_t{1};
               i < uids_.size() && flags.size() < kFlagsAhead; ++i) {
            if (!ahead_.contains(uids_[i]) &&
                HasCachedText(cache, mailbox_, uidValidity_, uids_[i])) {
              flags.push_back(uids_[i]);
            }
          }
          for (imap::FetchedMessage& message : connection.Fetch(flags, std::nullopt, kFlagsAhead)) {
            const uint32_t uid = message.uid;
            ahead_.insert_or_assign(uid, std::move(message));
          }
        }
        for (const uint32_t index : indices) {
          const auto known = ahead_.find(uids_[index]);
          if (known == ahead_.end()) continue;  // gone, or to be fetched with its text
          imap::FetchedMessage message = std::move(known->second);
          // An entry fetched ahead serves one read; a later read of the same row fetches its flags
          // anew.
          ahead_.erase(known);
          std::optional<std::string> text =
              message.size < textLimit
                  ? CachedText(cache, mailbox_, uidValidity_, message.uid, message.size)
                  : std::nullopt;
          if (!text) {
            // Joins the rows without a file, so one text fetch covers both; that is why it comes
            // after this loop.
            texts.push_back(message.uid);  // the cached file is not this message's whole text
            continue;
          }
          message.text = std::move(*text);
          batch_.emplace(message.uid, std::move(message));
        }
        if (!texts.empty()) {
          // Mismatched UIDs were appended out of order. Sorted, 4, 6, 5 become the unbroken run 4
          // to 6.
          std::sort(texts.begin(), texts.end());
          for (imap::FetchedMessage& message : connection.Fetch(texts, textLimit, kFlagsAhead)) {
            KeepText(cache, mailbox_, uidValidity_, message);
            const uint32_t uid = message.uid;
            batch_.insert_or_assign(uid, std::move(message));
          }
        }
      });
      std::vector<imap::FetchedMessage> kept;
      kept.reserve(batch_.size());
      // Copied, not moved, since Row still serves from batch_. Not reached when Run throws, so the
      // link then keeps the messages of the read before.
      for (const auto& [uid, message] : batch_) kept.push_back(message);
      link.Keep(mailbox_, uidValidity_, std::move(kept));
    } catch (const imap::Error& error) {
      asked_.clear();  // each row asks again when it is read
      // There is no result to return, so the code is dropped; the call is made to keep the
      // sentence as this thread's last IMAP failure.
      Failure(error);
    }
  }

 private:
  const ComPtr<ImapStore> store_;
  const std::string mailbox_;
  const uint32_t uidValidity_;
  // Fixed for the table's life, so row numbers stay valid while messages come and go on the
  // server.
  const std::vector<uint32_t> uids_;
  std::unordered_map<uint32_t, imap::FetchedMessage> batch_;
  std::unordered_set<uint32_t> asked_;  // the last read's rows: those missing from batch_ are gone
  // Flags and sizes of cached rows beyond the last read, fetched with it.
  std::unordered_map<uint32_t, imap::FetchedMessage> ahead_;
  std::unique_ptr<PropertySource> row_;
};

}  // namespace

// \Deleted outweighs \Seen: a message with both is kDeleted.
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
  // uid_ was taken in the initializer list, before `fetched` is moved away here; likewise mailbox_
  // is used because the parameter has already been moved from.
  properties_ = ImapMessageProperties(mailbox_, uidValidity_, std::move(fetched),
                                      store_->settings()->maxPropertySize);
}

HRESULT ImapMessage::QueryInterface(REFIID riid, void** object) {
  return QueryInterfaces<IMessage, IMAPIProp, IUnknown>(this, riid, object);
}

HRESULT ImapMessage::GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count,
                              LPSPropValue* values) {
  // Reading is not read-only underneath: properties_ parses the text on first use, so calls on one
  // message take turns.
  std::lock_guard lock(mutex_);
  return GetPropsOf(*properties_, tags, flags, store_->settings()->maxPropertySize, count, values);
}

// Without CLEAR_READ_FLAG the message is marked read; any other bit is refused before the server
// is asked. properties_ is left as fetched.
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
      // Only after the command succeeded: the link's kept copy has the old flags, and a later
      // opening must not be served from it.
      link.Forget(mailbox_, uid_);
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

// `uids` must be the complete list, as cached texts of any others are deleted; a partial list
// would cost fetching those again.
std::unique_ptr<TableRows> ImapMessageRows(ComPtr<ImapStore> store, std::string mailbox,
                                           uint32_t uidValidity, std::vector<uint32_t> uids) {
  // The rows are every UID the mailbox holds: a text the cache keeps beyond them is gone.
  DropGoneMessages(store->settings()->imapCache, mailbox, uidValidity, uids);
  // The moves come last because the cache clean-up above still reads the store, the name and the
  // UIDs.
  return std::make_unique<ImapMessageTableRows>(std::move(store), std::move(mailbox), uidValidity,
                                                std::move(uids));
}

}  // namespace mapi
