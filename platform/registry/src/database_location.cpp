/*
 * Picks the path of the registry's database file from the environment, falling back from a named
 * file to a per-user configuration directory. Only the fallback touches the disk, to make that
 * directory; the database file itself is not made here. On failure the caller gets an empty path
 * and a sentence, whose cause is read from the errno that the directory step leaves behind.
 */
#include "database_location.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace registry {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string HomeDirectory() {
  std::string home = Environment("HOME");
  if (home.empty()) {
    if (const passwd* user = ::getpwuid(::getuid())) home = user->pw_dir;
  }
  return home;
}

// Makes `directory` and its missing parents with mode 0700.
bool MakeDirectories(const std::string& directory) {
  // For "/home/a/.config" the prefixes are "/home", "/home/a" and the whole path; searching from 1
  // keeps the leading '/' from giving an empty prefix.
  for (std::size_t end = directory.find('/', 1);; end = directory.find('/', end + 1)) {
    const std::string prefix = directory.substr(0, end);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) break;
  }
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0) return false;
  // EEXIST above may have meant a plain file; stat succeeded, so errno must be set for the
  // caller's message.
  if (!S_ISDIR(status.st_mode)) errno = ENOTDIR;
  return S_ISDIR(status.st_mode);
}

}  // namespace

std::string LocateDatabase(std::string* error) {
  const std::string chosen = Environment("CORVANE_REGISTRY");
  if (!chosen.empty()) return chosen;

  // XDG: a relative value is invalid and ignored.
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') {
    const std::string home = HomeDirectory();
    if (home.empty() || home[0] != '/') {
      *error =
          "The registry database has no place: neither XDG_CONFIG_HOME nor HOME names a "
          "directory.";
      return "";
    }
    config = home + "/.config";
  }
  const std::string directory = config + "/corvane";
  if (!MakeDirectories(directory)) {
    *error = "The directory " + directory +
             " for the registry database cannot be made: " + std::strerror(errno) + ".";
    return "";
  }
  return directory + "/registry.db";
}

}  // namespace registry
