// RegExportFile and RegImportFile: the whole database as a .reg file and back.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "names.h"
#include "platform/registry.h"
#include "process_database.h"
#include "reg_file_format.h"
#include "util/file_io.h"
#include "util/pending_file.h"

namespace registry {
namespace {

// The key `top` at `path` and every key below it, depth first in creation order, so that
// importing the text creates the keys and values in the same order. A hive gets a [line] only
// when it has values.
void AppendKeys(const KeyStore& keys, KeyId top, const std::string& path, std::string* text) {
  std::vector<std::pair<KeyId, std::string>> pending = {{top, path}};
  while (!pending.empty()) {
    const std::pair<KeyId, std::string> entry = std::move(pending.back());
    pending.pop_back();
    const KeyId key = entry.first;  // a plain name: clang 14 lambdas capture no bindings
    const std::string& keyPath = entry.second;
    const std::vector<StoredValue> values = keys.Values(key);
    const bool isHive = std::any_of(std::begin(kHives), std::end(kHives),
                                    [key](const Hive& hive) { return hive.key == key; });
    if (!isHive || !values.empty()) {
      *text += FormatKeyLine(keyPath);
      for (const StoredValue& value : values) {
        *text += FormatValueLine(value.name, value.type, value.data);
      }
      *text += "\n";
    }
    const std::vector<Subkey> subkeys = keys.Subkeys(key);
    for (auto subkey = subkeys.rbegin(); subkey != subkeys.rend(); ++subkey) {
      pending.emplace_back(subkey->id, keyPath + "\\" + subkey->name);
    }
  }
}

// Every key of every hive.
std::string ExportText(const KeyStore& keys) {
  std::string text = std::string(kRegFileHeader) + "\n\n";
  for (const Hive& hive : kHives) AppendKeys(keys, hive.key, std::string(hive.name), &text);
  return text;
}

// What a file that is not a regular one is, for people.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Writes `text` to a new file beside the file that `path` names (through its symbolic links),
// flushes it to the disk, and only then puts it in that file's place: a crash leaves the old
// file or the new one, never a part. Only a regular file is replaced, keeping its permissions;
// a new one is private to the user.
bool ReplaceFile(const std::string& path, const std::string& text, std::string* error) {
  const auto fail = [&](int cause) {
    *error = "Cannot write " + path + ": " + std::strerror(cause) + ".";
    return false;
  };
  std::string target;
  const int followed = util::ResolveLinks(path, &target);
  struct stat existing;
  mode_t permissions = 0600;
  // The kernel follows every link, also those that name no path (/dev/stdout to a pipe).
  if (::stat(path.c_str(), &existing) == 0) {
    if (!S_ISREG(existing.st_mode)) {
      struct stat named;
      const bool shown = followed == 0 && target != path && ::lstat(target.c_str(), &named) == 0;
      *error = "Cannot write " + path + (shown ? " (a link to " + target + ")" : "") + ": it is " +
               KindOf(existing.st_mode) +
               ", and only a regular file is replaced by an export (- writes to standard output).";
      return false;
    }
    struct stat final;
    if (followed != 0 || ::lstat(target.c_str(), &final) != 0 || final.st_dev != existing.st_dev ||
        final.st_ino != existing.st_ino) {
      *error = "Cannot write " + path + ": its links lead to no file name that can be replaced.";
      return false;
    }
    permissions = existing.st_mode & 07777;
  } else if (errno != ENOENT) {
    return fail(errno);
  }
  if (followed != 0) return fail(followed);
  util::PendingFile file;
  int cause = util::PendingFile::CreateUnique(target + ".", &file);
  if (cause == 0) cause = file.SetMode(permissions);
  if (cause == 0) cause = file.Write(text);
  if (cause == 0) cause = file.Commit(target);
  return cause == 0 || fail(cause);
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

// A key as an import names it: its hive and the names below it.
struct KeyPath {
  KeyId hive = 0;
  std::vector<std::string> names;
};

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Whether `names` begins with every name of `prefix`.
bool StartsWith(const std::vector<std::string>& names, const std::vector<std::string>& prefix) {
  return names.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), names.begin(), SameName);
}

// "HKEY_...\Name\..." as a key path; nothing when it names no hive.
std::optional<KeyPath> ParseKeyPath(const std::string& text) {
  std::vector<std::string_view> names;
  if (!SplitKeyPath(text.c_str(), &names) || names.empty()) return std::nullopt;
  for (const Hive& hive : kHives) {
    if (SameName(hive.name, names[0])) {
      return KeyPath{hive.key, std::vector<std::string>(names.begin() + 1, names.end())};
    }
  }
  return std::nullopt;
}

std::string KeyPathText(KeyId hive, const std::vector<std::string>& names) {
  std::string text;
  for (const Hive& each : kHives) {
    if (each.key == hive) text = each.name;
  }
  for (const std::string& name : names) text += "\\" + name;
  return text;
}

// The first change of `changes` that would alter a key outside `allowed`, as the path of that
// key; nothing when there is none. Read against the database as it is before the import: the
// changes inside `allowed` cannot make a key outside appear or go.
std::optional<std::string> FirstChangeOutside(const KeyStore& keys,
                                              const std::vector<RegFileChange>& changes,
                                              const std::vector<KeyPath>& allowed) {
  const auto inside = [&](const RegFileChange& change) {
    return std::any_of(allowed.begin(), allowed.end(), [&](const KeyPath& key) {
      return key.hive == change.hive && StartsWith(change.path, key.names);
    });
  };
  const auto onTheWay = [&](const RegFileChange& change) {
    return std::any_of(allowed.begin(), allowed.end(), [&](const KeyPath& key) {
      return key.hive == change.hive && StartsWith(key.names, change.path);
    });
  };
  const auto find = [&](const RegFileChange& change) {
    const std::vector<std::string_view> path(change.path.begin(), change.path.end());
    return keys.Find(change.hive, path);
  };
  const RegFileChange* currentKey = nullptr;  // the [key] that values belong to
  for (const RegFileChange& change : changes) {
    const bool isKey = change.kind == RegFileChange::Kind::kCreateKey ||
                       change.kind == RegFileChange::Kind::kDeleteKey;
    if (change.kind == RegFileChange::Kind::kCreateKey) currentKey = &change;
    const RegFileChange& key = isKey ? change : *currentKey;
    if (inside(key)) continue;
    const std::optional<KeyId> existing = find(key);
    bool unchanged = false;
    switch (change.kind) {
      case RegFileChange::Kind::kCreateKey:
        unchanged = existing.has_value() || onTheWay(change);
        break;
      case RegFileChange::Kind::kDeleteKey:
        unchanged = !existing.has_value();
        break;
      case RegFileChange::Kind::kSetValue: {
        const std::optional<StoredValue> value =
            existing ? keys.FindValue(*existing, change.valueName) : std::nullopt;
        unchanged = value && value->type == change.type && value->data == change.data;
        break;
      }
      case RegFileChange::Kind::kDeleteValue:
        unchanged = !existing || !keys.FindValue(*existing, change.valueName);
        break;
    }
    if (!unchanged) return KeyPathText(key.hive, key.path);
  }
  return std::nullopt;
}

// The keys `tops` (existing ones, in that order) with everything below them.
std::string ExportTextWithin(const KeyStore& keys, const std::vector<KeyPath>& tops) {
  std::string text = std::string(kRegFileHeader) + "\n\n";
  for (const KeyPath& top : tops) {
    const std::vector<std::string_view> names(top.names.begin(), top.names.end());
    if (const std::optional<KeyId> key = keys.Find(top.hive, names)) {
      AppendKeys(keys, *key, KeyPathText(top.hive, top.names), &text);
    }
  }
  return text;
}

// `keys` as key paths; false when one names no hive.
bool ParseKeyPaths(const std::vector<std::string>& keys, std::vector<KeyPath>* paths) {
  for (const std::string& key : keys) {
    std::optional<KeyPath> parsed = ParseKeyPath(key);
    if (!parsed) return false;
    paths->push_back(std::move(*parsed));
  }
  return true;
}

// The text of the file `path`, unless it holds more than `limit` bytes: then `*tooLarge`, with
// no more than `limit` + 1 bytes read. 0 or an errno value.
int ReadAtMost(const std::string& path, std::size_t limit, std::string* text, bool* tooLarge) {
  text->clear();
  *tooLarge = false;
  util::FileDescriptor file;
  if (const int error = util::OpenFile(path, O_RDONLY, util::Links::kFollow, &file)) return error;
  struct stat info;
  if (::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uintmax_t>(info.st_size) > limit) {
    *tooLarge = true;  // said without reading it
  }
  char buffer[65536];
  int error = 0;
  while (!*tooLarge) {
    const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    *tooLarge = text->size() + static_cast<std::size_t>(got) > limit;
    if (!*tooLarge) text->append(buffer, static_cast<std::size_t>(got));
  }
  if (*tooLarge) text->clear();
  return error;
}

// Reads and parses the .reg file `path`; on failure, the registry's result with its sentence
// kept for RegLastDatabaseError().
LONG ReadRegFile(const std::string& path, std::vector<RegFileChange>* changes) {
  std::string text;
  bool tooLarge = false;
  if (const int cause = ReadAtMost(path, kMaxRegFileSize, &text, &tooLarge)) {
    SetLastDatabaseError("Cannot read " + path + ": " + std::strerror(cause) + ".");
    return cause == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_CANTREAD;
  }
  if (tooLarge) {
    SetLastDatabaseError("Cannot import " + path + ", nothing was changed: it is larger than " +
                         std::to_string(kMaxRegFileSize >> 20) +
                         " MiB, the most a .reg file may hold.");
    return ERROR_INVALID_DATA;
  }
  std::string error;
  if (!ParseRegFile(text, changes, &error)) {
    SetLastDatabaseError("Cannot import " + path + ", nothing was changed: " + error + ".");
    return ERROR_INVALID_DATA;
  }
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace registry

LONG RegExportText(std::string* text) {
  return registry::RunRead([&](const registry::KeyStore& keys) {
    *text = registry::ExportText(keys);
    return ERROR_SUCCESS;
  });
}

LONG RegExportTextWithin(const std::vector<std::string>& keys, std::string* text) {
  std::vector<registry::KeyPath> tops;
  if (!registry::ParseKeyPaths(keys, &tops)) return ERROR_INVALID_PARAMETER;
  return registry::RunRead([&](const registry::KeyStore& store) {
    *text = registry::ExportTextWithin(store, tops);
    return ERROR_SUCCESS;
  });
}

namespace registry {
namespace {

LONG WriteExport(const std::string& path, const std::string& text) {
  std::string error;
  if (!ReplaceFile(path, text, &error)) {
    SetLastDatabaseError(std::move(error));
    return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace registry

LONG RegExportFileWithin(const std::string& path, const std::vector<std::string>& keys) {
  std::string text;
  if (const LONG result = RegExportTextWithin(keys, &text); result != ERROR_SUCCESS) return result;
  return registry::WriteExport(path, text);
}

LONG RegExportFile(const std::string& path) {
  std::string text;
  if (const LONG result = RegExportText(&text); result != ERROR_SUCCESS) return result;
  return registry::WriteExport(path, text);
}

LONG RegImportFile(const std::string& path) {
  std::vector<registry::RegFileChange> changes;
  const LONG read = registry::ReadRegFile(path, &changes);
  if (read != ERROR_SUCCESS) return read;
  return registry::RunWrite(
      [&](const registry::KeyStore& keys) { return registry::ApplyChanges(keys, changes); });
}

LONG RegImportFileWithin(const std::string& path, const std::vector<std::string>& allowedKeys) {
  std::vector<registry::KeyPath> allowed;
  if (!registry::ParseKeyPaths(allowedKeys, &allowed)) return ERROR_INVALID_PARAMETER;
  std::vector<registry::RegFileChange> changes;
  const LONG read = registry::ReadRegFile(path, &changes);
  if (read != ERROR_SUCCESS) return read;
  std::optional<std::string> outside;
  const LONG result = registry::RunWrite([&](const registry::KeyStore& keys) {
    outside = registry::FirstChangeOutside(keys, changes, allowed);
    return outside ? ERROR_ACCESS_DENIED : registry::ApplyChanges(keys, changes);
  });
  // After the transaction: the database's lock is let go, and its success no longer clears
  // the sentence.
  if (result == ERROR_ACCESS_DENIED && outside) {
    registry::SetLastDatabaseError("Cannot import " + path + ", nothing was changed: it changes " +
                                   *outside + ", which it may not change.");
  }
  return result;
}
