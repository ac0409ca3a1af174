/*
 * Matches the two exact forms of the filter command line and replaces the process by execv,
 * returning in each other case.
 */
#include "filter_entry.h"

#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "addin_registration.h"

void ExecFilterEntryFor(int argc, char** argv) {
  const bool filterLine = (argc == 2 || argc == 3) && std::strcmp(argv[1], "filter") == 0 &&
                          (argc == 2 || std::strcmp(argv[2], "--score-only") == 0);
  if (!filterLine) return;
  std::string ignored;
  const std::optional<std::filesystem::path> entry = LibraryBesideProgram(kFilterEntryName, &ignored);
  if (!entry) return;
  const std::string path = entry->string();
  // Without --score-only the second slot is already null and ends the list.
  char* arguments[] = {const_cast<char*>(path.c_str()), argc == 3 ? argv[2] : nullptr, nullptr};
  ::execv(path.c_str(), arguments);
}
