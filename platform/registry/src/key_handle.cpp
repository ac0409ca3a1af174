/*
 * Keeps the table of open key handles, in which each heap object's address serves as its handle.
 * One mutex guards the table, and lookups return copies made under it, so that a close on another
 * thread cannot free what a caller is reading. The two static hive handles bypass both table and
 * lock.
 */
#include "key_handle.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

RegistryKey classesRoot{registry::kClassesRoot.key, KEY_ALL_ACCESS};
RegistryKey currentUser{registry::kCurrentUser.key, KEY_ALL_ACCESS};

}  // namespace

const HKEY HKEY_CLASSES_ROOT = &classesRoot;
const HKEY HKEY_CURRENT_USER = &currentUser;

namespace registry {
namespace {

bool IsPredefined(HKEY handle) {
  return handle == HKEY_CLASSES_ROOT || handle == HKEY_CURRENT_USER;
}

struct OpenHandles {
  std::mutex mutex;
  std::unordered_map<HKEY, std::unique_ptr<RegistryKey>> handles;
};

// Never destroyed, so that handles may still be closed while the program exits.
OpenHandles& Table() {
  static auto* table = new OpenHandles;
  return *table;
}

}  // namespace

std::optional<RegistryKey> ResolveHandle(HKEY handle) {
  if (IsPredefined(handle)) return *handle;
  OpenHandles& table = Table();
  const std::lock_guard lock(table.mutex);
  const auto found = table.handles.find(handle);
  if (found == table.handles.end()) return std::nullopt;
  return *found->second;
}

HKEY OpenHandle(KeyId key, REGSAM access) {
  auto object = std::make_unique<RegistryKey>(RegistryKey{key, access});
  // Taken before the move below empties `object`; the address stays the same when the table
  // becomes the owner.
  const HKEY handle = object.get();
  OpenHandles& table = Table();
  const std::lock_guard lock(table.mutex);
  table.handles.emplace(handle, std::move(object));
  return handle;
}

bool CloseHandle(HKEY handle) {
  if (IsPredefined(handle)) return true;
  OpenHandles& table = Table();
  const std::lock_guard lock(table.mutex);
  // Erasing the entry destroys its unique_ptr, which frees the key object.
  return table.handles.erase(handle) == 1;
}

}  // namespace registry
