/*
 * Fills an AddinSettings, which starts out with its defaults, from the add-in's registry key, so a
 * missing value leaves its field as it was. Each value is read on its own, and the first step that
 * RegistryFailure blames on the database ends the read with nothing. An absent key is no failure
 * and gives plain defaults.
 */
#include "addin_settings.h"

#include <utility>

#include "console.h"
#include "registry_values.h"

namespace {

constexpr const char* kCannotRead = "cannot read the add-in's settings";

}  // namespace

std::optional<AddinSettings> ReadAddinSettings(std::string* error) {
  // A database failure looks like a missing key or value to each call: ask the registry
  // after every step that came back empty.
  const auto failed = [error] {
    std::optional<std::string> failure = RegistryFailure(kCannotRead);
    if (failure) *error = std::move(*failure);
    return failure.has_value();
  };
  AddinSettings settings;
  ScopedKey key;
  if (OpenKeyForReading(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key) != ERROR_SUCCESS) {
    if (failed()) return std::nullopt;
    return settings;
  }
  settings.spamFolder = ReadStringValue(key.Get(), kSpamFolderValue);
  if (!settings.spamFolder && failed()) return std::nullopt;
  settings.trainingFile = ReadStringValue(key.Get(), settings::kTrainingFile);
  if (!settings.trainingFile && failed()) return std::nullopt;
  // A stored 0 is a present value and gives zero seconds; a missing one keeps the default of 60.
  if (const std::optional<DWORD> delay = ReadDwordValue(key.Get(), kRetrainDelayValue)) {
    settings.retrainDelay = std::chrono::seconds(*delay);
  } else if (failed()) {
    return std::nullopt;
  }
  ScopedKey folders;
  if (OpenKeyForReading(key.Get(), settings::kNonSpamFolders, &folders) == ERROR_SUCCESS) {
    for (auto& value : StringValues(folders.Get())) {
      settings.nonSpamFolders.push_back(std::move(value.second));
    }
  }
  // Asked even when the subkey opened, since listing its values can fail too.
  if (failed()) return std::nullopt;
  return settings;
}
