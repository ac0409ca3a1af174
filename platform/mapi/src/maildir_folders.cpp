#include "maildir_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "maildir_links.h"
#include "platform/imap/mailbox_name.h"
#include "utf8.h"

namespace mapi {
namespace {

// A control character other than the tab. A tab is a blank that people put in folder names
// and that programs writing names as they are (mutt, a shell) leave in the directory's name;
// the others (line breaks above all, which would break the line-oriented files beside the
// folders) no name may hold.
bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

bool IsValidComponent(std::string_view component) {
  if (component.empty()) return false;
  return std::none_of(component.begin(), component.end(),
                      [](char c) { return c == '/' || IsControl(c); });
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder's directory: a directory, or a symbolic link to one inside the Maildir.
bool IsFolderDirectory(std::string_view maildir, const std::string& path) {
  struct stat info;
  // lstat sees the link itself, so one that leads out of the Maildir is refused before IsDirectory
  // follows it.
  if (::lstat(path.c_str(), &info) != 0) return false;
  if (S_ISLNK(info.st_mode) && !CheckInside(maildir, path)) return false;
  return IsDirectory(path);
}

int MakeDirectory(const std::string& path, bool* created) {
  // There already, as a rule: one stat says so, where a failing mkdir and a stat would.
  if (IsDirectory(path)) return 0;
  if (::mkdir(path.c_str(), 0700) == 0) {
    if (created != nullptr) *created = true;
    return 0;
  }
  // Another process may have made the directory since the check above. That is a success, but
  // `*created` stays untouched, so only the real maker reports it.
  if (errno == EEXIST && IsDirectory(path)) return 0;
  // Something other than a directory has the name, which ENOTDIR tells better than EEXIST.
  return errno == EEXIST ? ENOTDIR : errno;
}

}  // namespace

bool IsValidFolderName(std::string_view name) {
  if (name.empty()) return true;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = name.find('.', start);
    // Empty components fail, so leading, trailing and doubled dots do too: "a..b" gives "a", then
    // "", and is rejected.
    if (!IsValidComponent(name.substr(start, dot == std::string_view::npos ? dot : dot - start))) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

std::string FolderDirectory(std::string_view maildir, std::string_view name) {
  std::string path(maildir);
  if (!name.empty()) {
    path += "/.";
    path += name;
  }
  return path;
}

std::string ParentFolderName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

std::string FolderDisplayName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? name : name.substr(dot + 1);
  // A name is shown on a terminal and in the window: decoded control characters (an escape
  // sequence, a line break) are not, and bytes that are no UTF-8 are replaced.
  std::optional<std::string> decoded = imap::DecodeMailboxName(last);
  if (decoded && std::none_of(decoded->begin(), decoded->end(), IsControl)) return *decoded;
  return MakeValidUtf8(last);
}

std::optional<std::string> ChildFolderName(std::string_view parent, std::string_view displayName) {
  if (displayName.empty() || displayName.find_first_of("/.") != std::string_view::npos ||
      std::any_of(displayName.begin(), displayName.end(), IsControl)) {
    return std::nullopt;
  }
  std::optional<std::string> encoded = imap::EncodeMailboxName(displayName);
  if (!encoded) return std::nullopt;
  return parent.empty() ? *encoded : std::string(parent) + "." + *encoded;
}

std::vector<std::string> ListFolders(std::string_view maildir) {
  std::set<std::string> folders;
  const std::string root(maildir);
  if (DIR* directory = ::opendir(root.c_str())) {
    while (const dirent* entry = ::readdir(directory)) {
      const std::string_view entryName(entry->d_name);
      if (entryName.size() < 2 || entryName[0] != '.') continue;
      const std::string_view name = entryName.substr(1);
      if (!IsValidFolderName(name)) continue;
      if (entry->d_type != DT_DIR &&
          !IsFolderDirectory(maildir, root + "/" + std::string(entryName))) {
        continue;
      }
      for (std::string folder(name); !folder.empty(); folder = ParentFolderName(folder)) {
        folders.insert(folder);
      }
    }
    ::closedir(directory);
  }
  return {folders.begin(), folders.end()};
}

std::vector<std::string> ChildFolders(const std::vector<std::string>& folders,
                                      std::string_view parent) {
  std::vector<std::pair<std::string, std::string>> children;  // display name, name
  for (const std::string& folder : folders) {
    if (ParentFolderName(folder) == parent)
      children.emplace_back(FolderDisplayName(folder), folder);
  }
  std::sort(children.begin(), children.end());
  std::vector<std::string> names;
  for (auto& child : children) names.push_back(std::move(child.second));
  return names;
}

bool FolderExists(std::string_view maildir, std::string_view name) {
  if (name.empty()) return true;
  if (IsFolderDirectory(maildir, FolderDirectory(maildir, name))) return true;
  // A folder without a directory still exists if another folder lies below it, which only the full
  // listing shows.
  const std::vector<std::string> folders = ListFolders(maildir);
  return std::binary_search(folders.begin(), folders.end(), name);
}

int MakeFolderDirectories(std::string_view maildir, std::string_view name, bool* created) {
  if (created != nullptr) *created = false;
  const std::string directory = FolderDirectory(maildir, name);
  // The Inbox is the Maildir itself, which is there or not: it is never made here.
  if (!name.empty()) {
    if (int error = MakeDirectory(directory, created)) return error;
  }
  for (const char* part : {"/cur", "/new", "/tmp"}) {
    if (int error = MakeDirectory(directory + part, nullptr)) return error;
  }
  if (name.empty()) return 0;  // and it has no marker
  const std::string markerPath = directory + "/maildirfolder";
  struct stat info;
  if (::lstat(markerPath.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return 0;
  const int marker = ::open(markerPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (marker < 0) return errno;
  ::close(marker);
  return 0;
}

}  // namespace mapi
