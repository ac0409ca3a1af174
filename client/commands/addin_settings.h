// The Corvane add-in's settings, as the client reads them for its summaries: the folders and
// the training data file under HKEY_CURRENT_USER\Software\Orlenby\Corvane.
#ifndef CLIENT_COMMANDS_ADDIN_SETTINGS_H
#define CLIENT_COMMANDS_ADDIN_SETTINGS_H

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kCorvaneSettingsKey = "Software\\Orlenby\\Corvane";
inline constexpr const char* kSpamFolderValue = "Spam Folder";

struct AddinSettings {
  std::optional<std::string> spamFolder;    // "Spam Folder"
  std::vector<std::string> nonSpamFolders;  // the values of the subkey "NonSpam Folders"
  std::optional<std::string> trainingFile;  // "Training File"
};

// What the registry holds now; missing values stay empty. Nothing, with `*error` a sentence
// ending in the registry's own reason, when the registry database cannot be read (locked,
// damaged, ...).
std::optional<AddinSettings> ReadAddinSettings(std::string* error);

#endif  // CLIENT_COMMANDS_ADDIN_SETTINGS_H
