// The settings key: "Software\Orlenby\Corvane" under HKEY_CURRENT_USER (string resource 101),
// its values and the rule by which every string value is read.
#ifndef ADDIN_SETTINGS_KEY_H
#define ADDIN_SETTINGS_KEY_H

#include <optional>
#include <string>

#include "platform/registry.h"

namespace settings {

// Value names.
inline constexpr const char* kTrainingFile = "Training File";
inline constexpr const char* kTableReadSize = "Table Read Size";
inline constexpr const char* kNonSpamBias = "NonSpam Bias";
inline constexpr const char* kCombinationMax = "Combination Max";
inline constexpr const char* kSpamThreshold = "Spam Threshold";
inline constexpr const char* kMapiProfile = "MAPI Profile";
inline constexpr const char* kSpamFolder = "Spam Folder";
// The subkey listing the nonspam folders: one REG_SZ value per folder, named after the path's
// last component, holding the full path.
inline constexpr const char* kNonSpamFolders = "NonSpam Folders";

inline constexpr DWORD kDefaultTableReadSize = 100;
inline constexpr float kDefaultSpamThreshold = 0.9f;
inline constexpr const char* kDefaultSpamFolderName = "Corvane";

// The system's MAPI profiles key below HKEY_CURRENT_USER, and its value naming the default.
inline constexpr const char* kProfilesKey =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";
inline constexpr const char* kDefaultProfile = "DefaultProfile";

// Every string value is read into a buffer of this many bytes.
inline constexpr DWORD kStringBufferSize = 260;

// The settings key path (string resource 101).
std::string SettingsKeyPath();

// Opens the settings key, creating it when missing, for reading and writing.
LONG OpenSettingsKey(HKEY* key);

// The string value `name` of `key` under the reading rule: the read into a 260-byte buffer
// succeeds, the type is REG_SZ or REG_EXPAND_SZ (used unexpanded) and the last stored byte is
// NUL. Anything else counts as absent, so a present string holds at most 259 characters.
std::optional<std::string> ReadString(HKEY key, const char* name);

// Writes `text` as REG_SZ, its terminating NUL included.
LONG WriteString(HKEY key, const char* name, const std::string& text);

// The value name under which a nonspam folder is listed: the text after the path's last "/",
// or the whole path when it holds none.
std::string NonSpamFolderValueName(const std::string& path);

}  // namespace settings

#endif  // ADDIN_SETTINGS_KEY_H
