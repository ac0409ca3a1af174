/*
 * Finds the user's state directory from the environment and makes directories together with their
 * parents.
 */
#include "state_directory.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

std::optional<std::string> StateDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/corvane";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/corvane";
  return std::nullopt;
}

bool MakeDirectories(const std::string& path) {
  // Starting at 1 skips the root's slash: "/a/b" makes "/a", then "/a/b". A part that exists
  // already does not stop it.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}
