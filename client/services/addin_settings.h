// The Corvane add-in's settings, as the client reads them for its summaries and retraining: the
// folders, the training data file and the retrain delay, under
// HKEY_CURRENT_USER\Software\Orlenby\Corvane.
#ifndef CLIENT_COMMANDS_ADDIN_SETTINGS_H
#define CLIENT_COMMANDS_ADDIN_SETTINGS_H

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "settings_key.h"

// The add-in's names, which the client's own code and tests use.
inline constexpr const char* kCorvaneSettingsKey = settings::kSettingsKey;
inline constexpr const char* kSpamFolderValue = settings::kSpamFolder;
// The client's own value; the add-in does not read it.
inline constexpr const char* kRetrainDelayValue = "Retrain Delay";
inline constexpr std::chrono::seconds kDefaultRetrainDelay{60};

struct AddinSettings {
  std::optional<std::string> spamFolder;    // "Spam Folder"
  std::vector<std::string> nonSpamFolders;  // the values of the subkey "NonSpam Folders"
  std::optional<std::string> trainingFile;  // "Training File"
  // "Retrain Delay" (REG_DWORD seconds; missing: the default); zero: no retraining.
  std::chrono::seconds retrainDelay = kDefaultRetrainDelay;
};

// What the registry holds now; missing values stay empty. Nothing, with `*error` a sentence
// ending in the registry's own reason, when the registry database cannot be read (locked,
// damaged, ...).
std::optional<AddinSettings> ReadAddinSettings(std::string* error);

#endif  // CLIENT_COMMANDS_ADDIN_SETTINGS_H
