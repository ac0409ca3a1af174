// A fresh registry database in a temporary directory for every test, and small helpers that
// drive the registry through its calls.
#ifndef PLATFORM_REGISTRY_TESTS_REGISTRY_FIXTURE_H
#define PLATFORM_REGISTRY_TESTS_REGISTRY_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_testing.h"
#include "testing/scoped_environment.h"
#include "testing/temp_dir.h"

namespace registry_test {

// Gives each test a registry database of its own and wraps the registry calls in helpers that
// check status codes. The fixture points an environment variable at a file in its temporary
// directory, then resets the registry before and after the test body. Tests obtain a key from
// Create, write through Set or SetText, and read back through Get, ValueNames, SubkeyNames or
// Dump.
inline std::vector<BYTE> Bytes(std::string_view text) {
  return std::vector<BYTE>(text.begin(), text.end());
}

// The registry database of each test is `registry.db` in its own temporary directory.
class RegistryTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so directory_ must stay declared above database_: its
  // File() is called here. The reset in the body runs once the variable is set.
  RegistryTest() : database_("CORVANE_REGISTRY", directory_.File("registry.db").c_str()) {
    RegResetForTesting();
  }
  // The body runs before the members are destroyed, so the reset happens while the variable and
  // the directory are still in place.
  ~RegistryTest() override { RegResetForTesting(); }

  std::string DatabasePath() const { return directory_.File("registry.db"); }

  // Creates (or opens) `path` below `parent` with all rights.
  static HKEY Create(HKEY parent, const char* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                             &key, nullptr),
              ERROR_SUCCESS)
        << path;
    // The caller owns the handle and must close it. A failed expectation above does not return
    // early, so this line is reached then too.
    return key;
  }

  static void MakeKey(HKEY parent, const char* path) {
    EXPECT_EQ(RegCloseKey(Create(parent, path)), ERROR_SUCCESS);
  }

  static void Set(HKEY key, const char* name, DWORD type, const std::vector<BYTE>& data) {
    // ASSERT_EQ leaves only this helper on failure; the calling test carries on.
    ASSERT_EQ(RegSetValueEx(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())),
              ERROR_SUCCESS)
        << name;
  }

  // A REG_SZ value with its NUL.
  static void SetText(HKEY key, const char* name, std::string_view text) {
    std::vector<BYTE> data = Bytes(text);
    data.push_back(0);
    Set(key, name, REG_SZ, data);
  }

  // The value's data, when it is there.
  static std::optional<std::vector<BYTE>> Get(HKEY key, const char* name, DWORD* type = nullptr) {
    DWORD size = 0;
    // With a null buffer this call only fetches the size, which the second call needs. A missing
    // value gives nullopt, while an empty one gives an empty vector.
    if (RegQueryValueEx(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    std::vector<BYTE> data(size);
    if (RegQueryValueEx(key, name, nullptr, type, data.data(), &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return data;
  }

  static std::vector<std::string> ValueNames(HKEY key) {
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
      char name[256];
      // The call reads this as the buffer's capacity and overwrites it with the name's length, so
      // it is set afresh in each round.
      DWORD length = sizeof name;
      const LONG status = RegEnumValue(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(status, ERROR_SUCCESS);
      // The loop has no condition of its own, so an error that persisted would otherwise repeat
      // forever.
      if (status != ERROR_SUCCESS) break;
      names.emplace_back(name, length);
    }
    return names;
  }

  static std::vector<std::string> SubkeyNames(HKEY key) {
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
      char name[256];
      DWORD length = sizeof name;
      const LONG status = RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(status, ERROR_SUCCESS);
      if (status != ERROR_SUCCESS) break;
      names.emplace_back(name, length);
    }
    return names;
  }

  // Everything below `key` in enumeration order, one line per key and per value (with its
  // type and bytes), to compare whole registries.
  static std::vector<std::string> Dump(HKEY key, const std::string& path = "") {
    // The starting key is "[]" by default, and a subkey A below it is "[\A]".
    std::vector<std::string> lines{"[" + path + "]"};
    for (DWORD i = 0;; ++i) {
      char name[1024];
      DWORD length = sizeof name;
      DWORD type = 0;
      BYTE data[4096];
      DWORD size = sizeof data;
      const LONG status = RegEnumValue(key, i, name, &length, nullptr, &type, data, &size);
      if (status != ERROR_SUCCESS) {
        EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
        break;
      }
      // A REG_DWORD named N holding 7 becomes "N type 4: 7 0 0 0".
      std::string line = std::string(name, length) + " type " + std::to_string(type) + ":";
      for (DWORD b = 0; b < size; ++b) line += " " + std::to_string(data[b]);
      lines.push_back(line);
    }
    // A key's values come before its subkeys, and each subkey's whole subtree before the next
    // subkey.
    for (const std::string& subkey : SubkeyNames(key)) {
      ScopedKey child;
      EXPECT_EQ(RegOpenKeyEx(key, subkey.c_str(), 0, KEY_READ, child.Put()), ERROR_SUCCESS);
      const std::vector<std::string> below = Dump(child.Get(), path + "\\" + subkey);
      lines.insert(lines.end(), below.begin(), below.end());
    }
    return lines;
  }

  TempDir directory_;

 private:
  ScopedEnvironment database_;
};

}  // namespace registry_test

#endif  // PLATFORM_REGISTRY_TESTS_REGISTRY_FIXTURE_H
