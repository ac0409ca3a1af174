// The registry's keys and values as rows of the database, read and written within the
// caller's transaction. Names compare without regard to ASCII case; lists follow creation
// order. Failures of the database itself are thrown as DatabaseFailure.
#ifndef PLATFORM_REGISTRY_KEY_STORE_H
#define PLATFORM_REGISTRY_KEY_STORE_H

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database.h"
#include "hives.h"

namespace registry {

struct StoredValue {
  std::string name;  // "" for the key's default value
  DWORD type = 0;
  Bytes data;
};

struct Subkey {
  KeyId id;
  std::string name;
};

class KeyStore {
 public:
  explicit KeyStore(const Database& db) : db_(db) {}

  bool Exists(KeyId key) const;

  // The key at `path` (names below `from`), if every key on the way exists.
  std::optional<KeyId> Find(KeyId from, const std::vector<std::string_view>& path) const;
  // The key at `path` below `from`, created with the missing keys on the way; `*created`
  // tells whether any key was created.
  KeyId Create(KeyId from, const std::vector<std::string_view>& path, bool* created) const;

  std::optional<std::string> SubkeyNameAt(KeyId key, std::int64_t index) const;
  std::vector<Subkey> Subkeys(KeyId key) const;
  bool HasSubkeys(KeyId key) const;

  // Deletes the values and subkeys of `key`, everything below them, and `key` itself unless
  // `keepKey`.
  void DeleteTree(KeyId key, bool keepKey) const;

  std::optional<StoredValue> FindValue(KeyId key, std::string_view name) const;
  std::optional<StoredValue> ValueAt(KeyId key, std::int64_t index) const;
  std::vector<StoredValue> Values(KeyId key) const;
  // Replaces the data of an existing value in place (it keeps its name's case and its place
  // in the order), or adds the value at the end.
  void SetValue(KeyId key, std::string_view name, DWORD type, const BYTE* data,
                std::size_t size) const;
  // False when there was no such value.
  bool DeleteValue(KeyId key, std::string_view name) const;

 private:
  std::optional<KeyId> FindSubkey(KeyId parent, std::string_view name) const;

  const Database& db_;
};

}  // namespace registry

#endif  // PLATFORM_REGISTRY_KEY_STORE_H
