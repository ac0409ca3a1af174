/*
 * Finds the settings key through the string table, opens it and writes text values; a key opened
 * here belongs to the caller, who must close it.
 */
#include "settings_key.h"

#include "resources.h"

namespace settings {

std::string SettingsKeyPath() { return LoadResourceString(IDS_SETTINGS_KEY).value_or(""); }

std::string SettingsKeyName() { return "HKEY_CURRENT_USER\\" + SettingsKeyPath(); }

LONG OpenSettingsKey(HKEY* key) {
  return RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath().c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, key, nullptr);
}

LONG WriteString(HKEY key, const char* name, const std::string& text) {
  // The size counts the terminating NUL: "abc" is stored as 4 bytes.
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

// "Mailbox/Lists" gives "Lists", and "Inbox" stays "Inbox".
std::string NonSpamFolderValueName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace settings
