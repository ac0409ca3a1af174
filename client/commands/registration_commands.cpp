/*
 * Registers and unregisters the add-in, and keeps a mark that it was unregistered on purpose in
 * step with that. Both commands first settle which library to use, then change the registration
 * and the mark in opposite orders: registering clears the mark last, unregistering sets it first.
 * Each failure is reported and gives exit status 1.
 */
#include <filesystem>
#include <optional>

#include "addin_registration.h"
#include "commands.h"
#include "console.h"
#include "hresult_text.h"
#include "unregistered_addins.h"

namespace {

// The library the command line names, or the one beside the program.
std::optional<std::filesystem::path> AddinLibrary(const CommandLine& line) {
  // A library named on the command line is taken as given; only the search beside the program can
  // fail here.
  if (line.library) return std::filesystem::path(*line.library);
  std::string error;
  std::optional<std::filesystem::path> library = LibraryBesideProgram(kCorvaneLibraryName, &error);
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
  // Reached only when the registration worked, so a failed one leaves the mark as it was. If
  // clearing fails, the command exits 1 although the add-in is registered.
  if (const LONG forgot = ForgetUnregistered(kCorvaneAddin.progId); forgot != ERROR_SUCCESS) {
    Report(WithDatabaseError("registered the add-in, but cannot forget that it was unregistered: " +
                             HresultText(HRESULT_FROM_WIN32(forgot))));
    return 1;
  }
  Report("registered the add-in " + kCorvaneAddin.progId + " from " + library->string());
  return 0;
}

int RunUnregister(const CommandLine& line) {
  const std::optional<std::filesystem::path> library = AddinLibrary(line);
  if (!library) return 1;
  // Remembered first, so that a command run meanwhile does not register it again.
  if (const LONG remembered = RememberUnregistered(kCorvaneAddin.progId);
      remembered != ERROR_SUCCESS) {
    Report(WithDatabaseError("cannot remember that the add-in is unregistered: " +
                             HresultText(HRESULT_FROM_WIN32(remembered)) +
                             "; nothing was unregistered"));
    return 1;
  }
  std::string error;
  if (!UnregisterAddin(*library, kCorvaneAddin, &error)) {
    Report(WithDatabaseError(error));
    return 1;
  }
  Report("unregistered the add-in " + kCorvaneAddin.progId +
         "; corvane loads it again after `corvane register`");
  return 0;
}
