// The mail client's list of add-ins, kept in the registry.
//
// Each add-in has a key below HKEY_CURRENT_USER\<kAddinListKey> named after its ProgID, with
// the values "LoadBehavior" (REG_DWORD; bit kLoadAtStartup set: connect when the client
// starts; 3 is the usual value), "FriendlyName" and "Description" (REG_SZ).
#ifndef CLIENT_ADDINS_ADDIN_LIST_H
#define CLIENT_ADDINS_ADDIN_LIST_H

#include <string>
#include <vector>

#include "platform/types.h"

inline constexpr const char* kAddinListKey = "Software\\Microsoft\\Office\\Outlook\\Addins";
inline constexpr DWORD kLoadAtStartup = 1;
inline constexpr DWORD kLoadBehaviorStartup = 3;

struct AddinListEntry {
  std::string progId;
  DWORD loadBehavior = 0;  // 0 when the value is missing or not a REG_DWORD
  std::string friendlyName;
  std::string description;

  bool LoadsAtStartup() const { return (loadBehavior & kLoadAtStartup) != 0; }
  // The friendly name, or the ProgID when there is none.
  const std::string& DisplayName() const { return friendlyName.empty() ? progId : friendlyName; }
};

// Every add-in of the list, in the registry's order; none when the list key is missing.
std::vector<AddinListEntry> ReadAddinList();

// Whether the list has an entry for `progId` (ignoring ASCII case, as key names compare).
bool HasAddinListEntry(const std::string& progId);

// Creates or replaces the entry of `entry.progId` with its three values. ERROR_SUCCESS or the
// registry's error.
LONG WriteAddinListEntry(const AddinListEntry& entry);

// Removes the entry of `progId` with its values; ERROR_SUCCESS also when there was none.
LONG RemoveAddinListEntry(const std::string& progId);

#endif  // CLIENT_ADDINS_ADDIN_LIST_H
