// A message of the IMAP store: one UID of a mailbox under its UIDVALIDITY.
//
// Properties as the Maildir store's messages have them (message.h), from one UID FETCH of
// FLAGS, RFC822.SIZE and BODY.PEEK[] (which never sets \Seen), at most the profile's size
// limit of the text: PR_MESSAGE_FLAGS has MSGFLAG_READ with \Seen, PR_MSG_STATUS
// MSGSTATUS_DELMARKED with \Deleted; the headers, subject and body are read from the text as
// from a message file (message_text.h).
#ifndef PLATFORM_MAPI_IMAP_MESSAGE_H
#define PLATFORM_MAPI_IMAP_MESSAGE_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com_object.h"
#include "imap_entry_id.h"
#include "imap_store.h"
#include "platform/com_ptr.h"
#include "platform/imap/connection.h"
#include "property_value.h"
#include "table.h"

namespace mapi {

// The state a move checks, from the flags as fetched.
ImapSeenState SeenStateOf(const imap::FetchedMessage& message);

class ImapMessage final : public RefCounted<IMessage> {
 public:
  ImapMessage(ComPtr<ImapStore> store, std::string mailbox, uint32_t uidValidity,
              imap::FetchedMessage fetched);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override;
  // Sets \Seen on the server, or with CLEAR_READ_FLAG clears it.
  HRESULT SetReadFlag(ULONG flags) override;

 private:
  ~ImapMessage() override = default;

  const ComPtr<ImapStore> store_;
  const std::string mailbox_;
  const uint32_t uidValidity_;
  const uint32_t uid_;
  std::mutex mutex_;
  std::unique_ptr<PropertySource> properties_;
};

std::unique_ptr<PropertySource> ImapMessageProperties(std::string mailbox, uint32_t uidValidity,
                                                      imap::FetchedMessage fetched,
                                                      std::size_t sizeLimit);

// The rows of a mailbox's contents table: its UIDs as UID SEARCH gave them. The rows a read
// asks for are fetched together (one UID FETCH for the batch), and the unread restriction is
// the server's UID SEARCH UNSEEN UNDELETED. `uids` are all the mailbox holds: the cache drops
// the texts of any other (DropGoneMessages).
std::unique_ptr<TableRows> ImapMessageRows(ComPtr<ImapStore> store, std::string mailbox,
                                           uint32_t uidValidity, std::vector<uint32_t> uids);

}  // namespace mapi

#endif  // PLATFORM_MAPI_IMAP_MESSAGE_H
