/*
 * Collects the add-in's folders and training file from the current user's registry settings into
 * one AddinSettings value.
 */
#include "addin_settings.h"

#include <utility>

#include "registry_values.h"

AddinSettings ReadAddinSettings() {
  AddinSettings settings;
  ScopedKey key;
  if (OpenKeyForReading(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key) != ERROR_SUCCESS) {
    return settings;
  }
  settings.spamFolder = ReadStringValue(key.Get(), "Spam Folder");
  settings.trainingFile = ReadStringValue(key.Get(), "Training File");
  ScopedKey folders;
  if (OpenKeyForReading(key.Get(), "NonSpam Folders", &folders) == ERROR_SUCCESS) {
    // Only the second half of each pair is kept, moved out of the temporary list.
    for (auto& value : StringValues(folders.Get())) {
      settings.nonSpamFolders.push_back(std::move(value.second));
    }
  }
  return settings;
}
