/*
 * Maps add-in entries to registry keys below the per-user list key and back. Reading is lenient,
 * skipping keys that do not open and filling in defaults, while writing and removing hand back the
 * first registry error.
 */
#include "addin_list.h"

#include "registry_values.h"

namespace {

std::string EntryPath(const std::string& progId) {
  return std::string(kAddinListKey) + "\\" + progId;
}

}  // namespace

std::vector<AddinListEntry> ReadAddinList() {
  std::vector<AddinListEntry> entries;
  ScopedKey list;
  if (OpenKeyForReading(HKEY_CURRENT_USER, kAddinListKey, &list) != ERROR_SUCCESS) {
    return entries;
  }
  for (const std::string& progId : SubkeyNames(list.Get())) {
    ScopedKey key;
    if (OpenKeyForReading(list.Get(), progId, &key) != ERROR_SUCCESS) continue;
    // A missing value does not drop the entry: a LoadBehavior of 0 merely means it is not
    // connected at startup.
    entries.push_back(AddinListEntry{progId, ReadDwordValue(key.Get(), "LoadBehavior").value_or(0),
                                     ReadStringValue(key.Get(), "FriendlyName").value_or(""),
                                     ReadStringValue(key.Get(), "Description").value_or("")});
  }
  return entries;
}

bool HasAddinListEntry(const std::string& progId) {
  // A ProgID holding '\' would name a deeper key; it is no entry of the list.
  if (progId.empty() || progId.find('\\') != std::string::npos) return false;
  ScopedKey key;
  return OpenKeyForReading(HKEY_CURRENT_USER, EntryPath(progId), &key) == ERROR_SUCCESS;
}

LONG WriteAddinListEntry(const AddinListEntry& entry) {
  if (entry.progId.empty() || entry.progId.find('\\') != std::string::npos) {
    return ERROR_INVALID_PARAMETER;
  }
  ScopedKey key;
  LONG error = CreateKeyForWriting(HKEY_CURRENT_USER, EntryPath(entry.progId), &key);
  // Each write runs only if the one before succeeded, so the first error is the one returned;
  // values written by then stay.
  if (error == ERROR_SUCCESS)
    error = WriteDwordValue(key.Get(), "LoadBehavior", entry.loadBehavior);
  if (error == ERROR_SUCCESS)
    error = WriteStringValue(key.Get(), "FriendlyName", entry.friendlyName);
  if (error == ERROR_SUCCESS) error = WriteStringValue(key.Get(), "Description", entry.description);
  return error;
}

LONG RemoveAddinListEntry(const std::string& progId) {
  // RegDeleteTree removes everything below its path, so a name that is empty or reaches a deeper
  // key must not get that far.
  if (progId.empty() || progId.find('\\') != std::string::npos) return ERROR_INVALID_PARAMETER;
  const LONG error = RegDeleteTree(HKEY_CURRENT_USER, EntryPath(progId).c_str());
  return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}
