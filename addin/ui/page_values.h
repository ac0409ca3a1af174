// What the option pages share: reading and writing their values under the settings key.
//
// The pages read the key when they are first displayed (without creating it) and write it
// when the sheet commits (creating it when missing). They read through the settings load's
// reader (settings_reading.h), so a value reads the same everywhere: strings whole, whatever
// their length. A value that is not there, or is of the wrong type or size, reads as nothing,
// and the page shows its built-in value instead.
#ifndef ADDIN_UI_PAGE_VALUES_H
#define ADDIN_UI_PAGE_VALUES_H

#include <cstdint>
#include <optional>
#include <string>

#include "platform/registry.h"

namespace pages {

// Opens an existing key below HKEY_CURRENT_USER for reading and writing; false when it is not
// there or cannot be opened.
bool OpenExisting(const std::string& path, ScopedKey& key);
// Opens the key, creating it when missing; false when that fails.
bool OpenOrCreate(const std::string& path, ScopedKey& key);

// A string: REG_SZ or REG_EXPAND_SZ (unexpanded) of any length, its last byte NUL; taken up to
// its first NUL.
std::optional<std::string> ReadString(HKEY key, const char* name);
// A REG_DWORD of exactly 4 bytes, any number (a page shows what it will refuse).
std::optional<std::uint32_t> ReadDword(HKEY key, const char* name);
// A finite float stored as REG_BINARY of exactly 4 bytes, little-endian.
std::optional<float> ReadFloat(HKEY key, const char* name);

// Writers: the string with its terminating NUL counted; the number as REG_DWORD; the float's
// 4 bytes, little-endian, as REG_BINARY.
LONG WriteString(HKEY key, const char* name, const std::string& text);
LONG WriteDword(HKEY key, const char* name, std::uint32_t number);
LONG WriteFloat(HKEY key, const char* name, float number);

// The product name (string resource 100) and the settings key path (string resource 101).
std::string ProductName();
std::string SettingsKeyPath();

}  // namespace pages

#endif  // ADDIN_UI_PAGE_VALUES_H
