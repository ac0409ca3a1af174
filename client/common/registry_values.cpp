/*
 * Wraps registry calls so that callers get standard strings, optionals and vectors. Opening,
 * creating and writing pass the registry's error code back, while the reads turn a failure into an
 * empty optional and the listings end at the first error other than a name too long for their
 * buffer. String data, whose size isn't known beforehand, is read in two calls: one for the size,
 * one for the bytes.
 */
#include "registry_values.h"

#include <cstring>

namespace {

// A string value's bytes up to the first NUL.
std::string TextOf(const std::vector<BYTE>& data, DWORD size) {
  // The limit keeps the search inside the data when no NUL was stored. The four bytes of "abc"
  // with its NUL give three characters.
  const char* text = reinterpret_cast<const char*>(data.data());
  return std::string(text, strnlen(text, size));
}

}  // namespace

LONG OpenKeyForReading(HKEY root, const std::string& path, ScopedKey* key) {
  return RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, key->Put());
}

LONG CreateKeyForWriting(HKEY root, const std::string& path, ScopedKey* key) {
  return RegCreateKeyEx(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, key->Put(), nullptr);
}

std::optional<std::string> ReadStringValue(HKEY key, const char* name) {
  // The value may change between the size query and the read; try again then.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
      return std::nullopt;
    }
    // The spare zero byte keeps the buffer from being empty for a value of no bytes; `size` still
    // states the count without it.
    std::vector<BYTE> data(size + 1u, 0);
    const LONG error = RegQueryValueEx(key, name, nullptr, &type, data.data(), &size);
    if (error == ERROR_MORE_DATA) continue;
    if (error != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    return TextOf(data, size);
  }
  return std::nullopt;
}

std::optional<DWORD> ReadDwordValue(HKEY key, const char* name) {
  DWORD type = REG_NONE;
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value) {
    return std::nullopt;
  }
  return value;
}

LONG WriteStringValue(HKEY key, const char* name, const std::string& text) {
  // The size passed includes the NUL that c_str() supplies, so "abc" is written as four bytes.
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

LONG WriteDwordValue(HKEY key, const char* name, DWORD value) {
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
}

std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    char name[1024];
    DWORD length = sizeof name;
    const LONG error = RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (error == ERROR_MORE_DATA) continue;  // a name too long to be a ProgID or profile
    if (error != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

std::vector<std::pair<std::string, std::string>> StringValues(HKEY key) {
  std::vector<std::pair<std::string, std::string>> values;
  for (DWORD index = 0;; ++index) {
    char name[1024];
    DWORD nameLength = sizeof name;
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG error = RegEnumValue(key, index, name, &nameLength, nullptr, &type, nullptr, &size);
    if (error == ERROR_MORE_DATA) continue;
    if (error != ERROR_SUCCESS) break;
    if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
    std::vector<BYTE> data(size + 1u, 0);
    // The first call replaced the buffer size with the name's length; without this reset a name
    // would no longer fit with its NUL.
    nameLength = sizeof name;
    error = RegEnumValue(key, index, name, &nameLength, nullptr, &type, data.data(), &size);
    // A value that was removed or grew between the two calls is left out, and the listing goes on.
    if (error != ERROR_SUCCESS) continue;
    values.emplace_back(std::string(name, nameLength), TextOf(data, size));
  }
  return values;
}
