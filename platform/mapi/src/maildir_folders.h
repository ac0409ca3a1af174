// The folders of a Maildir++ mailbox.
//
// A folder is named by its Maildir++ name: its directory's name without the leading dot, the
// components of its path joined by '.', each in modified UTF-7 ("Sent", "Lists.dev",
// "Entw&APw-rfe"). The empty name is the Inbox, the Maildir's own cur/ and new/. A name with
// several components implies every folder above it, whether or not that one has a directory.
//
// Names from outside (directory entries, entry identifiers) are checked with
// IsValidFolderName before they are joined to a path, so that none leads out of the Maildir.
#ifndef PLATFORM_MAPI_MAILDIR_FOLDERS_H
#define PLATFORM_MAPI_MAILDIR_FOLDERS_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mapi {

// True for "" (the Inbox) and for names whose '.'-separated components are all non-empty and
// free of '/' and of control characters other than the tab.
bool IsValidFolderName(std::string_view name);

// The directory of the folder `name` (valid): the Maildir itself for the Inbox, else
// "<maildir>/.<name>".
std::string FolderDirectory(std::string_view maildir, std::string_view name);

// The name of the folder above `name`; "" for a one-component name (the folder is directly
// below the top folder).
std::string ParentFolderName(std::string_view name);

// The display name of the folder `name` (not the Inbox): its last component decoded from
// modified UTF-7; as it is when it is not valid modified UTF-7 or decodes to a control
// character, with any bytes that are not UTF-8 replaced (MakeValidUtf8). Always valid UTF-8
// without control characters.
std::string FolderDisplayName(std::string_view name);

// The name of the folder called `displayName` (UTF-8) below `parent` ("" for the top level),
// or nothing when `displayName` is empty, holds '/', '.' or a control character other than the
// tab, or is not valid UTF-8. A tab is encoded ("&AAk-") as every character outside printable
// ASCII is, as IMAP servers name such a folder; a directory that holds a raw tab is the
// folder of that display name too (FolderDisplayName).
std::optional<std::string> ChildFolderName(std::string_view parent, std::string_view displayName);

// Every folder of the Maildir but the Inbox: each valid Maildir++ directory and every folder
// it implies, sorted by name. Nothing when the Maildir cannot be read. A symbolic link counts
// as a directory when it leads to one inside the Maildir; one that leads out is skipped with
// a warning (maildir_links.h).
std::vector<std::string> ListFolders(std::string_view maildir);

// The folders of `folders` directly below `parent` ("" for the top level), ordered by display
// name.
std::vector<std::string> ChildFolders(const std::vector<std::string>& folders,
                                      std::string_view parent);

// True when the folder `name` (valid) has a directory or is implied by one; the Inbox always.
// A directory that is a symbolic link out of the Maildir is not the folder's.
bool FolderExists(std::string_view maildir, std::string_view name);

// Makes sure that the folder `name` (valid) has its directory with cur/, new/, tmp/ and the
// "maildirfolder" marker; for the Inbox, only that the Maildir has cur/, new/ and tmp/. Returns 0
// or the errno of the step that failed; `created` (optional) tells whether the folder's directory
// was made now.
int MakeFolderDirectories(std::string_view maildir, std::string_view name, bool* created);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MAILDIR_FOLDERS_H
