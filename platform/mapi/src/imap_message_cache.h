// The texts of IMAP messages fetched before, kept on disk for the next training.
//
// A message never changes on the server: a UID under a UIDVALIDITY always names the same
// text, so what one run fetched serves the next, and a second training with no new mail
// fetches no message text. The cache of an account is the directory
//   ${XDG_CACHE_HOME:-~/.cache}/corvane/imap/<account>/<mailbox>/<UIDVALIDITY>/<UID>
// (account and mailbox as hexadecimal bytes of "USER@HOST:PORT" and of the server's name), its
// directories mode 0700, each file written under a temporary name and renamed into place. A
// text cut at the size limit is not kept. A cache that cannot be read or written is passed
// over: the text is fetched. What the server no longer holds is dropped as soon as the store
// learns of it: a mailbox's texts under an older UIDVALIDITY, or of UIDs it no longer has,
// when its UIDs are read (a contents table), and the mailboxes no longer listed when the
// folders are.
#ifndef PLATFORM_MAPI_IMAP_MESSAGE_CACHE_H
#define PLATFORM_MAPI_IMAP_MESSAGE_CACHE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imap_account_directory.h"
#include "platform/imap/connection.h"

namespace mapi {

// Whether the cache in `directory` has a text for `uid` (a file, not yet compared with the
// message's size). Empty `directory`: no cache.
bool HasCachedText(const std::string& directory, const std::string& mailbox, uint32_t uidValidity,
                   uint32_t uid);

// The cached text of `uid` when the cache holds all `size` bytes of it.
std::optional<std::string> CachedText(const std::string& directory, const std::string& mailbox,
                                      uint32_t uidValidity, uint32_t uid, uint64_t size);

// Keeps the text of `message` when it is whole (not cut at the size limit).
void KeepText(const std::string& directory, const std::string& mailbox, uint32_t uidValidity,
              const imap::FetchedMessage& message);

// FLAGS and sizes of `uids` of the selected mailbox `mailbox` (UIDVALIDITY `uidValidity`) from
// the server, their texts (at most `textLimit` bytes) from the cache in `directory` where it
// has them and from the server where it does not: one command for the UIDs the cache has a
// file for (flags only), one for the others (with their texts), and one more for a cached file
// that does not match the message's size; what is fetched is kept. Empty `directory`: no
// cache.
std::vector<imap::FetchedMessage> FetchThroughCache(
    imap::Connection& connection, const std::string& directory, const std::string& mailbox,
    uint32_t uidValidity, std::span<const uint32_t> uids, std::size_t textLimit);

// Drops from the cache in `directory` every text of `mailbox` that is not one of `uids` under
// `uidValidity`: `uids` are all the mailbox holds now (UID SEARCH ALL).
void DropGoneMessages(const std::string& directory, const std::string& mailbox,
                      uint32_t uidValidity, std::span<const uint32_t> uids);

// Drops from the cache in `directory` every mailbox that is not one of `mailboxes` (all the
// store lists now).
void DropGoneMailboxes(const std::string& directory,
                       const std::vector<std::string_view>& mailboxes);

}  // namespace mapi

#endif  // PLATFORM_MAPI_IMAP_MESSAGE_CACHE_H
