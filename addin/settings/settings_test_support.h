// SettingsValues: the add-in's settings key and its values, as tests set and check them.
#ifndef ADDIN_SETTINGS_TEST_SUPPORT_H
#define ADDIN_SETTINGS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"

// The settings key and its values, as the tests set and check them.
class SettingsValues {
 public:
  static constexpr const char* kPath = "Software\\Orlenby\\Corvane";

  static std::string Path(const char* subkey) {
    return subkey == nullptr ? kPath : std::string(kPath) + "\\" + subkey;
  }

  // The value's type and bytes, or nothing.
  static std::optional<std::pair<DWORD, std::string>> Get(const char* name,
                                                          const char* subkey = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, Path(subkey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    char data[8192];  // room for the longest values the tests store
    DWORD size = sizeof data;
    DWORD type = REG_NONE;
    const LONG result =
        RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return std::nullopt;
    return std::make_pair(type, std::string(data, size));
  }

  static void Set(const char* name, DWORD type, const std::string& bytes,
                  const char* subkey = nullptr) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, Path(subkey).c_str(), 0, nullptr, 0,
                             KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                  static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
  }

  // The names of the values of the key, in the registry's order, with their data.
  static std::vector<std::pair<std::string, std::string>> All(const char* subkey) {
    std::vector<std::pair<std::string, std::string>> values;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, Path(subkey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return values;
    }
    for (DWORD index = 0;; ++index) {
      char name[512];
      DWORD nameLength = sizeof name;
      char data[8192];  // room for the longest values the tests store
      DWORD size = sizeof data;
      if (RegEnumValue(key, index, name, &nameLength, nullptr, nullptr,
                       reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) {
        break;
      }
      values.emplace_back(std::string(name, nameLength), std::string(data, size));
    }
    RegCloseKey(key);
    return values;
  }

  static bool KeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  static std::string Sz(const std::string& text) { return text + '\0'; }

  template <typename T>
  static std::string Bytes(T number) {
    std::string bytes(sizeof number, '\0');
    std::memcpy(bytes.data(), &number, sizeof number);
    return bytes;
  }
};

#endif  // ADDIN_SETTINGS_TEST_SUPPORT_H
