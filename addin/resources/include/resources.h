// The add-in library's resources: its string table, registration scripts, version and type
// library description, compiled into the library.
#ifndef ADDIN_RESOURCES_H
#define ADDIN_RESOURCES_H

#include <optional>
#include <string>
#include <string_view>

#include "corvane/version.h"
#include "platform/types.h"

// String table.
inline constexpr unsigned IDS_PROJNAME = 100;      // the product name
inline constexpr unsigned IDS_SETTINGS_KEY = 101;  // the settings key path below HKEY_CURRENT_USER

// Registration scripts.
inline constexpr unsigned IDR_APPID = 101;         // the AppID keys
inline constexpr unsigned IDR_CORVANEADDIN = 102;  // the ProgID and CLSID keys

// The text of string 101, which readers of the settings outside the add-in name as it is.
inline constexpr const char* kSettingsKeyText = "Software\\Orlenby\\Corvane";

// The string `id` of the string table, or nothing when there is none.
std::optional<std::string> LoadResourceString(unsigned id);

// The registration script `id` (see registrar.h for its language), or nothing.
std::optional<std::string_view> LoadRegistrationScript(unsigned id);

// Version of the library: the product's.
inline constexpr std::string_view kFileVersion = kCorvaneVersion;
inline constexpr std::string_view kFileDescription = "Corvane Outlook Addin";
inline constexpr std::string_view kProductName = "Corvane";
inline constexpr std::string_view kInternalName = "Pindrel.dll";

#endif  // ADDIN_RESOURCES_H
