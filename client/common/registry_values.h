// Small conveniences over the registry calls: typed reads and writes of values, and keys
// opened into a ScopedKey (platform/registry.h).
#ifndef CLIENT_COMMON_REGISTRY_VALUES_H
#define CLIENT_COMMON_REGISTRY_VALUES_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"

// Opens `path` below `root` for reading; ERROR_FILE_NOT_FOUND when it does not exist.
LONG OpenKeyForReading(HKEY root, const std::string& path, ScopedKey* key);
// Opens `path` below `root` for reading and writing, creating what is missing.
LONG CreateKeyForWriting(HKEY root, const std::string& path, ScopedKey* key);

// A REG_SZ or REG_EXPAND_SZ value (the latter unexpanded) up to its first NUL, of any
// length; nothing when it is missing or of another type.
std::optional<std::string> ReadStringValue(HKEY key, const char* name);
// A REG_DWORD value of four bytes; nothing when it is missing or of another form.
std::optional<DWORD> ReadDwordValue(HKEY key, const char* name);

// Writes `text` as REG_SZ with its terminating NUL.
LONG WriteStringValue(HKEY key, const char* name, const std::string& text);
LONG WriteDwordValue(HKEY key, const char* name, DWORD value);

// The names of the subkeys of `key`, in the registry's order.
std::vector<std::string> SubkeyNames(HKEY key);
// The string values of `key` as (name, text), in the registry's order; values of other
// types are left out.
std::vector<std::pair<std::string, std::string>> StringValues(HKEY key);

#endif  // CLIENT_COMMON_REGISTRY_VALUES_H
