// RegExportFile and RegImportFile: the whole database as a .reg file and back.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/registry.h"
#include "process_database.h"
#include "reg_file_format.h"

namespace registry {
namespace {

// Every key of every hive, depth first in creation order, so that importing the text creates
// the keys and values in the same order. A hive gets a [line] only when it has values.
std::string ExportText(const KeyStore& keys) {
  std::string text = std::string(kRegFileHeader) + "\n\n";
  for (const Hive& hive : kHives) {
    std::vector<std::pair<KeyId, std::string>> pending = {{hive.key, std::string(hive.name)}};
    while (!pending.empty()) {
      const auto [key, path] = std::move(pending.back());
      pending.pop_back();
      const std::vector<StoredValue> values = keys.Values(key);
      if (key != hive.key || !values.empty()) {
        text += FormatKeyLine(path);
        for (const StoredValue& value : values) {
          text += FormatValueLine(value.name, value.type, value.data);
        }
        text += "\n";
      }
      const std::vector<Subkey> subkeys = keys.Subkeys(key);
      for (auto subkey = subkeys.rbegin(); subkey != subkeys.rend(); ++subkey) {
        pending.emplace_back(subkey->id, path + "\\" + subkey->name);
      }
    }
  }
  return text;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes a rename in the directory of `path` durable.
void SyncDirectory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Writes `text` to a new file beside `path`, flushes it to the disk, and only then puts it in
// the place of `path`: a crash leaves the old file or the new one, never a part.
bool ReplaceFile(const std::string& path, const std::string& text, std::string* error) {
  const auto fail = [&](int cause) {
    *error = "Cannot write " + path + ": " + std::strerror(cause) + ".";
    return false;
  };
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return fail(errno);
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  const int writeError = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int cause = written ? errno : writeError;
    ::unlink(temporary.c_str());
    return fail(cause);
  }
  SyncDirectory(path);
  return true;
}

LONG ApplyChanges(const KeyStore& keys, const std::vector<RegFileChange>& changes) {
  KeyId current = 0;
  for (const RegFileChange& change : changes) {
    const std::vector<std::string_view> path(change.path.begin(), change.path.end());
    switch (change.kind) {
      case RegFileChange::Kind::kCreateKey: {
        bool created = false;
        current = keys.Create(change.hive, path, &created);
        break;
      }
      case RegFileChange::Kind::kDeleteKey:
        if (const auto key = keys.Find(change.hive, path)) keys.DeleteTree(*key, false);
        break;
      case RegFileChange::Kind::kSetValue:
        keys.SetValue(current, change.valueName, change.type, change.data.data(),
                      change.data.size());
        break;
      case RegFileChange::Kind::kDeleteValue:
        keys.DeleteValue(current, change.valueName);
        break;
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace registry

LONG RegExportFile(const std::string& path) {
  std::string text;
  const LONG result = registry::RunRead([&](const registry::KeyStore& keys) {
    text = registry::ExportText(keys);
    return ERROR_SUCCESS;
  });
  if (result != ERROR_SUCCESS) return result;
  std::string error;
  if (!registry::ReplaceFile(path, text, &error)) {
    registry::SetLastDatabaseError(std::move(error));
    return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

LONG RegImportFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int cause = errno;
    registry::SetLastDatabaseError("Cannot read " + path + ": " + std::strerror(cause) + ".");
    return cause == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_CANTREAD;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    registry::SetLastDatabaseError("Cannot read " + path + ".");
    return ERROR_CANTREAD;
  }
  std::vector<registry::RegFileChange> changes;
  std::string error;
  if (!registry::ParseRegFile(text, &changes, &error)) {
    registry::SetLastDatabaseError("Cannot import " + path + ", nothing was changed: " + error +
                                   ".");
    return ERROR_INVALID_DATA;
  }
  return registry::RunWrite(
      [&](const registry::KeyStore& keys) { return registry::ApplyChanges(keys, changes); });
}
