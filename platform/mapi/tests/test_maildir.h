// Fixtures for the store's tests: a Maildir in a temporary directory (testing/temp_dir.h), and
// small helpers for messages and MAPI values.
#ifndef PLATFORM_MAPI_TESTS_TEST_MAILDIR_H
#define PLATFORM_MAPI_TESTS_TEST_MAILDIR_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/mapi.h"
#include "platform/mapi_memory.h"
#include "testing/temp_dir.h"

namespace mapi_test {

namespace fs = std::filesystem;

inline void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A Maildir with cur/, new/ and tmp/ at `path`, and its Maildir++ folders.
class TestMaildir {
 public:
  explicit TestMaildir(fs::path path) : path_(std::move(path)) { MakeFolder(""); }

  const fs::path& path() const { return path_; }

  // The directory of the folder `name` ("" for the Inbox).
  fs::path FolderPath(const std::string& name) const {
    return name.empty() ? path_ : path_ / ("." + name);
  }

  // Makes the folder's directories (the Inbox has them from the start).
  void MakeFolder(const std::string& name) const {
    for (const char* part : {"cur", "new", "tmp"}) fs::create_directories(FolderPath(name) / part);
  }

  // Writes a message file `folder`/`subdirectory`/`fileName`.
  void Deliver(const std::string& folder, const std::string& subdirectory,
               const std::string& fileName,
               std::string_view content = "Subject: hi\n\nbody\n") const {
    WriteFile((FolderPath(folder) / subdirectory / fileName).string(), content);
  }

  // The file names in `folder`/`subdirectory`, sorted.
  std::vector<std::string> Files(const std::string& folder, const std::string& subdirectory) const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(FolderPath(folder) / subdirectory, error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

inline std::string BinaryOf(const SPropValue& value) {
  return std::string(reinterpret_cast<const char*>(value.Value.bin.lpb), value.Value.bin.cb);
}

// The string value of `tag` of `object`, or nothing when HrGetOneProp fails.
inline std::optional<std::string> StringProp(IMAPIProp* object, ULONG tag) {
  PropertyValue value;
  if (FAILED(HrGetOneProp(object, tag, value.Put()))) return std::nullopt;
  return std::string(value->Value.lpszA);
}

inline std::optional<std::string> BinaryProp(IMAPIProp* object, ULONG tag) {
  PropertyValue value;
  if (FAILED(HrGetOneProp(object, tag, value.Put()))) return std::nullopt;
  return BinaryOf(*value.Get());
}

inline std::optional<LONG> LongProp(IMAPIProp* object, ULONG tag) {
  PropertyValue value;
  if (FAILED(HrGetOneProp(object, tag, value.Put()))) return std::nullopt;
  return value->Value.l;
}

inline LPENTRYID EntryBytes(std::string& id) { return reinterpret_cast<LPENTRYID>(id.data()); }
inline ULONG EntrySize(const std::string& id) { return static_cast<ULONG>(id.size()); }

}  // namespace mapi_test

#endif  // PLATFORM_MAPI_TESTS_TEST_MAILDIR_H
