#include "maildir_links.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>

#include "platform/event_log.h"

namespace mapi {
namespace {

constexpr const char* kEventSource = "Maildir";
constexpr DWORD kLinkLeadsOutsideEvent = 1;

std::optional<std::string> Resolved(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

bool IsWithin(std::string_view root, std::string_view path) {
  if (root == "/") return true;
  return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

PathPlace PlaceOfResolved(std::string_view maildir, const std::optional<std::string>& target) {
  if (!target) return PathPlace::kUnresolved;
  const std::optional<std::string> root = Resolved(std::string(maildir));
  if (!root) return PathPlace::kUnresolved;
  return IsWithin(*root, *target) ? PathPlace::kInside : PathPlace::kOutside;
}

// Opens each component of `relative` below the directory `directory` (taken over), none
// through a link.
int OpenBelow(int directory, std::string_view relative, int flags) {
  while (true) {
    while (relative.starts_with('/')) relative.remove_prefix(1);
    const std::size_t slash = relative.find('/');
    const std::string component(relative.substr(0, slash));
    if (slash == std::string_view::npos) {
      const int fd = component.empty()
                         ? ::openat(directory, ".", flags | O_CLOEXEC)
                         : ::openat(directory, component.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
      const int error = errno;
      ::close(directory);
      errno = error;
      return fd;
    }
    const int next =
        ::openat(directory, component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    ::close(directory);
    if (next < 0) {
      errno = error;
      return -1;
    }
    directory = next;
    relative.remove_prefix(slash + 1);
  }
}

// The part of `path` below `maildir` when `path` names it by that very prefix with no "." or
// ".." on the way down; nothing otherwise.
std::optional<std::string_view> PlainlyBelow(std::string_view maildir, std::string_view path) {
  while (maildir.size() > 1 && maildir.ends_with('/')) maildir.remove_suffix(1);
  if (maildir.empty() || !path.starts_with(maildir)) return std::nullopt;
  std::string_view relative = path.substr(maildir.size());
  if (maildir != "/" && !relative.starts_with('/')) return std::nullopt;
  for (std::string_view rest = relative; !rest.empty();) {
    const std::size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    if (component == "." || component == "..") return std::nullopt;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return relative;
}

// Whether `path` is the Maildir's own path followed by plain names, all there and none of
// them a link: such a path resolves inside the Maildir, and a look at each name (two for a
// message file) says so more cheaply than resolving both paths, link by link. The last look's
// mode goes to `*mode`.
bool PlainAndFreeOfLinks(std::string_view maildir, std::string_view path, mode_t* mode) {
  const std::optional<std::string_view> relative = PlainlyBelow(maildir, path);
  if (!relative || relative->find_first_not_of('/') == std::string_view::npos) return false;
  for (std::size_t end = path.size() - relative->size(); end < path.size();) {
    end = path.find('/', end + 1);
    if (end == std::string_view::npos) end = path.size();
    if (path[end - 1] == '/') continue;  // an empty name between two slashes
    struct stat info;
    if (::lstat(std::string(path.substr(0, end)).c_str(), &info) != 0 || S_ISLNK(info.st_mode)) {
      return false;
    }
    *mode = info.st_mode;
  }
  return true;
}

// Opens `path` in one call when no name on it is a symbolic link (the kernel refuses the path
// otherwise, or does not know the call): -1 then, and the caller takes the longer way.
int OpenFreeOfLinks(std::string_view path, int flags) {
  open_how how{};
  how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC | O_NOFOLLOW);
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(
      ::syscall(SYS_openat2, AT_FDCWD, std::string(path).c_str(), &how, sizeof how));
}

}  // namespace

PathPlace PlaceOf(std::string_view maildir, std::string_view path) {
  mode_t mode = 0;
  if (PlainAndFreeOfLinks(maildir, path, &mode)) return PathPlace::kInside;
  return PlaceOfResolved(maildir, Resolved(std::string(path)));
}

bool IsPlainFileInside(std::string_view maildir, std::string_view path) {
  mode_t mode = 0;
  return PlainAndFreeOfLinks(maildir, path, &mode) && S_ISREG(mode);
}

int OpenInsideMaildir(std::string_view maildir, std::string_view path, int flags) {
  // Most paths are the Maildir's own followed by plain names with no link among them. With no
  // link anywhere on the path they open in one call; else, walked down from the Maildir
  // without following anything below it, they open without resolving either path. Anything
  // else (a link below the Maildir, a missing file) takes the full way below.
  if (const std::optional<std::string_view> relative = PlainlyBelow(maildir, path)) {
    if (const int fd = OpenFreeOfLinks(path, flags); fd >= 0) return fd;
    const int top = ::open(std::string(maildir).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (top >= 0) {
      const int fd = OpenBelow(top, *relative, flags);
      if (fd >= 0) return fd;
    }
  }
  const std::optional<std::string> target = Resolved(std::string(path));
  if (!target) return -1;  // errno from realpath
  const std::optional<std::string> root = Resolved(std::string(maildir));
  if (!root) return -1;
  if (!IsWithin(*root, *target)) {
    errno = EXDEV;
    return -1;
  }
  const int top = ::open(root->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return -1;
  return OpenBelow(top, std::string_view(*target).substr(*root == "/" ? 0 : root->size()), flags);
}

void WarnLinkLeadsOutside(std::string_view path) {
  static std::mutex mutex;  // guards warned
  static std::set<std::string, std::less<>> warned;
  {
    const std::lock_guard lock(mutex);
    if (!warned.emplace(path).second) return;
  }
  const std::string text =
      "skipped " + std::string(path) + ": a symbolic link that leads outside the Maildir";
  const HEVENTSOURCE log = RegisterEventSource(nullptr, kEventSource);
  LPCSTR strings[] = {text.c_str()};
  ReportEvent(log, EVENTLOG_WARNING_TYPE, 0, kLinkLeadsOutsideEvent, nullptr, 1, 0, strings,
              nullptr);
  DeregisterEventSource(log);
}

bool CheckInside(std::string_view maildir, std::string_view path) {
  const PathPlace place = PlaceOf(maildir, path);
  if (place == PathPlace::kOutside) WarnLinkLeadsOutside(path);
  return place == PathPlace::kInside;
}

}  // namespace mapi
