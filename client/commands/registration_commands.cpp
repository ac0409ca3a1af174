/*
 * Registers and unregisters the add-in for the command line. Both commands first settle on a
 * library through AddinLibrary, then pass it with the same kCorvaneAddin description to the
 * registration functions, and return 0 or 1.
 */
#include <filesystem>
#include <optional>

#include "addin_registration.h"
#include "commands.h"
#include "console.h"

namespace {

// The library the command line names, or the one beside the program.
std::optional<std::filesystem::path> AddinLibrary(const CommandLine& line) {
  if (line.library) return std::filesystem::path(*line.library);
  std::string error;
  std::optional<std::filesystem::path> library = LibraryBesideProgram(kCorvaneLibraryName, &error);
  // Reports the failure itself, so callers that get nothing return 1 without a second message.
  if (!library) Report(error + "; name the add-in library with --library");
  return library;
}

}  // namespace

int RunRegister(const CommandLine& line) {
  const std::optional<std::filesystem::path> library = AddinLibrary(line);
  if (!library) return 1;
  std::string error;
  if (!RegisterAddin(*library, kCorvaneAddin, &error)) {
    Report(WithDatabaseError(error));
    return 1;
  }
  Report("registered the add-in " + kCorvaneAddin.progId + " from " + library->string());
  return 0;
}

int RunUnregister(const CommandLine& line) {
  // Unregistering needs the library too, so it fails when none is named or found.
  const std::optional<std::filesystem::path> library = AddinLibrary(line);
  if (!library) return 1;
  std::string error;
  if (!UnregisterAddin(*library, kCorvaneAddin, &error)) {
    Report(WithDatabaseError(error));
    return 1;
  }
  Report("unregistered the add-in " + kCorvaneAddin.progId);
  return 0;
}
