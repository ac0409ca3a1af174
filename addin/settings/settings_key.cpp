/*
 * Builds the settings key's path from string resource 101, opens the key and writes strings. It
 * also names nonspam folder values, starting from the path's last component and numbering it on a
 * clash. The search stores nothing, so until the caller writes the value, only `taken` can keep a
 * name from being given twice.
 */
#include "settings_key.h"

#include <algorithm>

#include "resources.h"

namespace settings {

std::string SettingsKeyPath() { return LoadResourceString(IDS_SETTINGS_KEY).value_or(""); }

std::string SettingsKeyName() { return "HKEY_CURRENT_USER\\" + SettingsKeyPath(); }

LONG OpenSettingsKey(HKEY* key) {
  return RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath().c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, key, nullptr);
}

LONG WriteString(HKEY key, const char* name, const std::string& text) {
  // The size counts the NUL because KeyReader::String refuses data that does not end in one: "abc"
  // is stored as 4 bytes.
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

std::string NonSpamFolderValueName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameValueName(const std::string& a, const std::string& b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

std::string NewNonSpamFolderValueName(HKEY folders, const std::string& path,
                                      const std::function<bool(const std::string&)>& taken) {
  const std::string base = NonSpamFolderValueName(path);
  std::string name = base;
  for (int number = 2;; ++number) {
    // With null buffers the call only tells whether the name exists.
    const LONG found = RegQueryValueEx(folders, name.c_str(), nullptr, nullptr, nullptr, nullptr);
    if (found == ERROR_FILE_NOT_FOUND && (!taken || !taken(name))) return name;
    // A registry that cannot answer ends the search; the write that follows reports it.
    if (found != ERROR_SUCCESS && found != ERROR_FILE_NOT_FOUND) return name;
    // Built from `base` each time: if "Lists" and "Lists (2)" exist, the next try is "Lists (3)".
    name = base + " (" + std::to_string(number) + ")";
  }
}

}  // namespace settings
