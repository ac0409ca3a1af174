// Symbolic links in a Maildir.
//
// Mail programs that share the Maildir may leave symbolic links in it, and anyone who can
// write to it may plant one. The store follows a link only when the place it leads to, with
// every link on the way resolved, is inside the Maildir: a link out could hand a private file's
// words to the filter or a folder elsewhere to a move. An entry that leads out is skipped, and
// said so once per process in the event log (source "Maildir", a warning).
#ifndef PLATFORM_MAPI_MAILDIR_LINKS_H
#define PLATFORM_MAPI_MAILDIR_LINKS_H

#include <string>
#include <string_view>

namespace mapi {

enum class PathPlace {
  kInside,      // resolves to something inside the Maildir (or the Maildir itself)
  kOutside,     // resolves to something outside it
  kUnresolved,  // does not resolve: gone, a dangling link, a loop of links
};

// Where `path` leads once every symbolic link in it is resolved, compared with the Maildir at
// `maildir` (whose own path may hold links).
PathPlace PlaceOf(std::string_view maildir, std::string_view path);

// Whether `path` is a regular file named by the Maildir's own path and plain names below it,
// none of them a symbolic link: a file that is there and inside the Maildir, found with one
// look at each name. False says nothing: the file may still be there, or inside.
bool IsPlainFileInside(std::string_view maildir, std::string_view path);

// Opens `path` with `flags` (O_CLOEXEC and O_NOFOLLOW added) when it leads inside the Maildir,
// walking from the Maildir down so that no link met on the way, even one put there meanwhile,
// is followed. Returns the descriptor, or -1 with errno set: EXDEV when the path leads
// outside the Maildir, else the error of the step that failed (ENOENT for a vanished file).
int OpenInsideMaildir(std::string_view maildir, std::string_view path, int flags);

// Writes the warning that the entry `path` leads outside the Maildir and is skipped, the first
// time it is asked for that path in this process; later calls for the same path do nothing.
void WarnLinkLeadsOutside(std::string_view path);

// PlaceOf, with WarnLinkLeadsOutside for a path that leads outside. True only for kInside.
bool CheckInside(std::string_view maildir, std::string_view path);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MAILDIR_LINKS_H
