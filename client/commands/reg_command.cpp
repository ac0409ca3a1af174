#include <string>
#include <vector>

#include "addin_settings.h"
#include "commands.h"
#include "console.h"
#include "platform/mapi_profiles.h"
#include "platform/registry.h"

namespace {

// What a settings file may change without --all: the add-in's settings and the mail
// profiles. Everything else (the registration of add-ins above all, which names the library
// the next command loads) stays as the programs that own it wrote it.
std::vector<std::string> KeysSettingsMayChange() {
  const std::string user = "HKEY_CURRENT_USER\\";
  return {user + kCorvaneSettingsKey, user + kMapiProfilesKey};
}

}  // namespace

int RunRegCommand(const CommandLine& line) {
  const bool exporting = line.command == Command::kRegExport;
  const LONG error = exporting      ? RegExportFile(line.file)
                     : line.allKeys ? RegImportFile(line.file)
                                    : RegImportFileWithin(line.file, KeysSettingsMayChange());
  if (error != ERROR_SUCCESS) {
    std::string cause = RegLastDatabaseError();
    if (cause.empty()) cause = "error " + std::to_string(error);
    std::string sentence =
        (exporting ? "cannot export the settings to " : "cannot import the settings from ") +
        line.file + ": " + cause;
    if (error == ERROR_ACCESS_DENIED && !exporting) {
      sentence += " Only the add-in's settings (HKEY_CURRENT_USER\\" +
                  std::string(kCorvaneSettingsKey) + ") and the mail profiles are imported; " +
                  "import with --all to change other keys too";
    }
    Report(sentence);
    return 1;
  }
  Report((exporting ? "exported the settings to " : "imported the settings from ") + line.file);
  return 0;
}
