// Mailbox names as IMAP servers send them: modified UTF-7 (RFC 3501, 5.1.3), which Maildir++
// folders use for their directory names too (the Maildir provider reads and writes them here).
//
// Printable ASCII other than '&' stands for itself, "&-" for '&', and any other run of
// characters is '&', its UTF-16 code units in base64 with ',' for '/' and no padding, and '-'.
#ifndef PLATFORM_IMAP_MAILBOX_NAME_H
#define PLATFORM_IMAP_MAILBOX_NAME_H

#include <optional>
#include <string>
#include <string_view>

namespace imap {

// The UTF-8 text of the mailbox name `name`, or nothing when it is not modified UTF-7 (a byte
// outside printable ASCII, a run that is not closed by '-', bad base64, printable ASCII or
// an unpaired surrogate inside a run, leftover bits that are not zero, two runs in a row).
std::optional<std::string> DecodeMailboxName(std::string_view name);

// The modified UTF-7 form of the UTF-8 text `text`, or nothing when `text` is not UTF-8.
std::optional<std::string> EncodeMailboxName(std::string_view text);

}  // namespace imap

#endif  // PLATFORM_IMAP_MAILBOX_NAME_H
