/*
 * Finds the running program's directory through /proc/self/exe; an unreadable link gives an empty
 * path.
 */
#include "executable_location.h"

#include <system_error>

std::filesystem::path ExecutableDirectory() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : executable.parent_path();
}
