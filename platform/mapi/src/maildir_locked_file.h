// Rewriting a small shared file of a Maildir the way Dovecot does it.
//
// Dovecot keeps files such as `subscriptions` and a folder's `dovecot-keywords` consistent with
// a lock file beside them ("<path>.lock", made with O_EXCL) in which it writes the new
// content before renaming it over the file. Taking the same lock file makes our changes and
// Dovecot's exclude each other, and readers only ever see a complete file.
#ifndef PLATFORM_MAPI_MAILDIR_LOCKED_FILE_H
#define PLATFORM_MAPI_MAILDIR_LOCKED_FILE_H

#include <functional>
#include <optional>
#include <string>

namespace mapi {

// Computes a file's new content from its current one (nothing when the file is missing);
// nothing means that the file stays as it is.
using FileEdit = std::function<std::optional<std::string>(const std::optional<std::string>&)>;

// Takes "<path>.lock", reads `path` (a symbolic link there is not followed: ELOOP), and when
// `edit` gives new content writes it into the lock file, syncs it and renames it over `path`
// (an existing file keeps its mode, a new one gets 0600; a link there is replaced). A lock file
// left by a dead writer is taken over after 30 seconds; a live one is waited for up to 2 seconds
// (EAGAIN then). Returns 0 or an errno value.
int RewriteLockedFile(const std::string& path, const FileEdit& edit);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MAILDIR_LOCKED_FILE_H
