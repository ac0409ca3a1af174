#include "commands.h"
#include "console.h"
#include "platform/registry.h"

int RunRegCommand(const CommandLine& line) {
  const bool exporting = line.command == Command::kRegExport;
  const LONG error = exporting ? RegExportFile(line.file) : RegImportFile(line.file);
  if (error != ERROR_SUCCESS) {
    std::string cause = RegLastDatabaseError();
    if (cause.empty()) cause = "error " + std::to_string(error);
    Report((exporting ? "cannot export the settings to " : "cannot import the settings from ") +
           line.file + ": " + cause);
    return 1;
  }
  Report((exporting ? "exported the settings to " : "imported the settings from ") + line.file);
  return 0;
}
