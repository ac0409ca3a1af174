// The settings key: "Software\Orlenby\Corvane" under HKEY_CURRENT_USER (string resource 101),
// its values and the numbers the options pages accept for them.
#ifndef ADDIN_SETTINGS_KEY_H
#define ADDIN_SETTINGS_KEY_H

#include <functional>
#include <limits>
#include <string>

#include "platform/registry.h"
#include "resources.h"

namespace settings {

// Value names.
inline constexpr const char* kTrainingFile = "Training File";
inline constexpr const char* kTableReadSize = "Table Read Size";
inline constexpr const char* kNonSpamBias = "NonSpam Bias";
inline constexpr const char* kCombinationMax = "Combination Max";
inline constexpr const char* kSpamThreshold = "Spam Threshold";
inline constexpr const char* kMapiProfile = "MAPI Profile";
inline constexpr const char* kSpamFolder = "Spam Folder";
// The subkey listing the nonspam folders: one REG_SZ value per folder holding the full path.
// Readers use only the data; a name only has to be unique in the subkey: the path's last
// component, made unique with " (2)", " (3)", ... when another folder has it already.
inline constexpr const char* kNonSpamFolders = "NonSpam Folders";

inline constexpr DWORD kDefaultTableReadSize = 100;
inline constexpr float kDefaultSpamThreshold = 0.9f;
inline constexpr const char* kDefaultSpamFolderName = "Corvane";

// The numbers that the options pages accept, bounds included; a stored number outside them
// cannot be used. The bias may be any finite number.
inline constexpr DWORD kLowestTableReadSize = 50;
inline constexpr DWORD kHighestTableReadSize = 2000000000;
inline constexpr DWORD kLowestCombinationMax = 1;
inline constexpr DWORD kHighestCombinationMax = std::numeric_limits<DWORD>::max();
inline constexpr float kLowestSpamThreshold = 0.5f;
inline constexpr float kHighestSpamThreshold = 1.0f;
inline constexpr float kLowestNonSpamBias = -std::numeric_limits<float>::infinity();
inline constexpr float kHighestNonSpamBias = std::numeric_limits<float>::infinity();

// The system's MAPI profiles key below HKEY_CURRENT_USER, and its value naming the default.
inline constexpr const char* kProfilesKey =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";
inline constexpr const char* kDefaultProfile = "DefaultProfile";

// The settings key path (string resource 101), and the same as a constant for the client.
std::string SettingsKeyPath();
inline constexpr const char* kSettingsKey = kSettingsKeyText;

// The same with its hive, as messages and .reg files name it: "HKEY_CURRENT_USER\Software\...".
std::string SettingsKeyName();

// Opens the settings key for reading and writing, creating it when missing. Opening a key that
// exists only reads the registry.
LONG OpenSettingsKey(HKEY* key);

// Writes `text` as REG_SZ, its terminating NUL included.
LONG WriteString(HKEY key, const char* name, const std::string& text);

// The value name under which a nonspam folder is listed: the text after the path's last "/",
// or the whole path when it holds none.
std::string NonSpamFolderValueName(const std::string& path);

// Whether two value names name one value: the registry compares them without regard to ASCII
// letter case.
bool SameValueName(const std::string& a, const std::string& b);

// The name under which to store a nonspam folder `path` that has no value yet in the open
// "NonSpam Folders" key `folders`: NonSpamFolderValueName(path), or the first of that name
// followed by " (2)", " (3)", ... that no value of `folders` has and `taken` (when given) does
// not hold.
std::string NewNonSpamFolderValueName(HKEY folders, const std::string& path,
                                      const std::function<bool(const std::string&)>& taken = {});

}  // namespace settings

#endif  // ADDIN_SETTINGS_KEY_H
