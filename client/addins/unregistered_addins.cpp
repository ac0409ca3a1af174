/*
 * Keeps one registry value per add-in that the user unregistered: written as 1 to remember it,
 * deleted to forget it.
 */
#include "unregistered_addins.h"

#include "registry_values.h"

bool WasUnregistered(const std::string& progId) {
  ScopedKey key;
  if (OpenKeyForReading(HKEY_CURRENT_USER, kUnregisteredAddinsKey, &key) != ERROR_SUCCESS) {
    return false;
  }
  // A missing value counts as 0, that is, as not unregistered.
  return ReadDwordValue(key.Get(), progId.c_str()).value_or(0) != 0;
}

LONG RememberUnregistered(const std::string& progId) {
  ScopedKey key;
  const LONG error = CreateKeyForWriting(HKEY_CURRENT_USER, kUnregisteredAddinsKey, &key);
  return error != ERROR_SUCCESS ? error : WriteDwordValue(key.Get(), progId.c_str(), 1);
}

LONG ForgetUnregistered(const std::string& progId) {
  ScopedKey key;
  // Opening for reading first avoids creating the key only to delete a value from it; without the
  // key there is nothing to forget.
  LONG error = OpenKeyForReading(HKEY_CURRENT_USER, kUnregisteredAddinsKey, &key);
  if (error == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (error != ERROR_SUCCESS) return error;
  key.Close();
  error = CreateKeyForWriting(HKEY_CURRENT_USER, kUnregisteredAddinsKey, &key);
  if (error == ERROR_SUCCESS) error = RegDeleteValue(key.Get(), progId.c_str());
  return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}
