#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "addin_settings.h"
#include "commands.h"
#include "console.h"
#include "platform/mapi_profiles.h"
#include "platform/registry.h"

namespace {

// What a settings file may change without --all, and what an export writes without it: the
// add-in's settings and the mail profiles. Everything else (the registration of add-ins above
// all, which names the library the next command loads) stays as the programs that own it
// wrote it, and is no one's to edit.
std::vector<std::string> SettingsKeys() {
  const std::string user = "HKEY_CURRENT_USER\\";
  return {user + kCorvaneSettingsKey, user + kMapiProfilesKey};
}

constexpr const char* kStandardOutput = "-";

// Writes all of `text` to standard output; 0 or an errno value.
int WriteToStandardOutput(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// `reg export -`: the settings as text on standard output.
int ExportToStandardOutput(bool allKeys) {
  std::string text;
  const LONG exported = allKeys ? RegExportText(&text) : RegExportTextWithin(SettingsKeys(), &text);
  if (exported != ERROR_SUCCESS) {
    const std::string cause = RegLastDatabaseError();
    Report("cannot export the settings: " +
           (cause.empty() ? "error " + std::to_string(exported) : cause));
    return 1;
  }
  if (const int error = WriteToStandardOutput(text)) {
    Report(std::string("cannot export the settings to standard output: ") + std::strerror(error));
    return 1;
  }
  Report("exported the settings to standard output");
  return 0;
}

}  // namespace

int RunRegCommand(const CommandLine& line) {
  const bool exporting = line.command == Command::kRegExport;
  if (exporting && line.file == kStandardOutput) return ExportToStandardOutput(line.allKeys);
  const LONG error = exporting      ? (line.allKeys ? RegExportFile(line.file)
                                                    : RegExportFileWithin(line.file, SettingsKeys()))
                     : line.allKeys ? RegImportFile(line.file)
                                    : RegImportFileWithin(line.file, SettingsKeys());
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
