// SHGetFolderPath: the user's documents folder from the XDG user directories.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/shell.h"
#include "user_dirs.h"

namespace {

// Gives "" for an unset variable, so callers treat unset and empty alike.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A file that cannot be opened gives an empty string, in which FindUserDirectory finds no
// assignment, so the default folder is used.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The XDG configuration directory; a relative XDG_CONFIG_HOME is invalid and ignored.
std::string ConfigDirectory(const std::string& home) {
  const std::string config = Environment("XDG_CONFIG_HOME");
  return !config.empty() && config.front() == '/' ? config : home + "/.config";
}

std::string DocumentsFolder(const std::string& home, DWORD flags) {
  if (flags == SHGFP_TYPE_CURRENT) {
    const std::string userDirs = ReadFile(ConfigDirectory(home) + "/user-dirs.dirs");
    if (auto configured = shell::FindUserDirectory(userDirs, "XDG_DOCUMENTS_DIR", home)) {
      return *configured;
    }
  }
  // A home of "/" is dropped here, or the result would be "//Documents".
  return (home == "/" ? "" : home) + "/Documents";
}

}  // namespace

HRESULT SHGetFolderPath(HWND /*owner*/, int csidl, void* /*token*/, DWORD flags, LPSTR path) {
  if (path == nullptr || csidl != CSIDL_PERSONAL ||
      (flags != SHGFP_TYPE_CURRENT && flags != SHGFP_TYPE_DEFAULT)) {
    return E_INVALIDARG;
  }
  // From here on a failure leaves an empty string in the buffer; the argument errors above leave
  // it as it was.
  path[0] = '\0';
  const std::string home = shell::WithoutTrailingSlash(Environment("HOME"));
  if (home.empty() || home.front() != '/') return E_FAIL;

  const std::string folder = DocumentsFolder(home, flags);
  // MAX_PATH counts the terminator, so 259 characters fit and 260 fail. A path that is too long is
  // refused, not cut short.
  if (folder.size() >= static_cast<std::size_t>(MAX_PATH)) return E_FAIL;
  std::memcpy(path, folder.c_str(), folder.size() + 1);
  return S_OK;
}
