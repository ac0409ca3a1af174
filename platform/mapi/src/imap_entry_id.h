// Entry identifiers of the IMAP store's mailboxes and messages.
//
// The store, its root and its top folder have the identifiers every store has (entry_id.h).
// A mailbox's is a format byte of its own, 'F' and the mailbox's name as the server gives
// it; a message's is that format byte, 'M', the state it was seen in ('u' unread, 'r' read,
// 'd' marked deleted), its mailbox's UIDVALIDITY and its UID (eight hexadecimal digits each),
// then the mailbox's name. Identity is the mailbox, UIDVALIDITY and UID; the state lets a
// move take the message only as it was seen, as on a Maildir.
//
// Identifiers come back from outside: decoding takes only printable ASCII mailbox names (what
// a server sends, modified UTF-7) and non-zero UIDs.
#ifndef PLATFORM_MAPI_IMAP_ENTRY_ID_H
#define PLATFORM_MAPI_IMAP_ENTRY_ID_H

#include <cstdint>
#include <optional>
#include <string>

#include "platform/mapi.h"

namespace mapi {

enum class ImapSeenState : char { kUnread = 'u', kRead = 'r', kDeleted = 'd' };

struct ImapEntryId {
  bool message = false;
  std::string mailbox;
  uint32_t uidValidity = 0;  // messages only
  uint32_t uid = 0;          // messages only
  ImapSeenState state = ImapSeenState::kUnread;

  static ImapEntryId Mailbox(std::string name) { return {false, std::move(name), 0, 0, {}}; }
  static ImapEntryId Message(std::string mailbox, uint32_t uidValidity, uint32_t uid,
                             ImapSeenState state) {
    return {true, std::move(mailbox), uidValidity, uid, state};
  }
};

bool SameImapEntry(const ImapEntryId& a, const ImapEntryId& b);

std::string EncodeImapEntryId(const ImapEntryId& id);

// The identifier in `bytes`, or nothing when it is not an IMAP mailbox's or message's.
std::optional<ImapEntryId> DecodeImapEntryId(const BYTE* bytes, ULONG size);

}  // namespace mapi

#endif  // PLATFORM_MAPI_IMAP_ENTRY_ID_H
