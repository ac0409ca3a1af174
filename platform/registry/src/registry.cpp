// The registry calls: their argument conventions and result codes, over KeyStore.
#include "platform/registry.h"

#include <algorithm>
#include <functional>
#include <new>

#include "key_handle.h"
#include "key_store.h"
#include "names.h"
#include "process_database.h"

namespace registry {
namespace {

// Picks the transaction that WithKey opens, RunRead or RunWrite. It is separate from the rights
// check: OpenKey's creating pass is a kWrite with rights 0, because it tests the handle's rights
// itself.
enum class Access { kRead, kWrite };

// Rights for a write: writing values, or making and removing keys.
constexpr REGSAM kAnyWrite = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

using KeyWork = std::function<LONG(const KeyStore&, const RegistryKey&)>;

// Runs `work` in one transaction on the key that `handle` names: ERROR_INVALID_HANDLE for a
// handle that is not open, ERROR_ACCESS_DENIED when the handle has none of the `rights`,
// ERROR_KEY_DELETED when its key is gone.
LONG WithKey(HKEY handle, Access access, REGSAM rights, const KeyWork& work) {
  // The handle and its rights are checked before any transaction starts, so a call refused for
  // either never waits for the database.
  const auto key = ResolveHandle(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  // One matching bit is enough: with kAnyWrite, a handle holding just KEY_SET_VALUE passes. Rights
  // of 0 skip the test, as the reads do.
  if (rights != 0 && (key->access & rights) == 0) return ERROR_ACCESS_DENIED;
  const auto run = [&](const KeyStore& keys) {
    // A handle can outlive its key. The check shares the transaction with `work`, so the key
    // cannot vanish between the two.
    return keys.Exists(key->key) ? work(keys, *key) : ERROR_KEY_DELETED;
  };
  return access == Access::kWrite ? RunWrite(run) : RunRead(run);
}

// Copies `name` and its NUL into a buffer of `*length` characters, if it fits; `*length`
// becomes the name's length.
bool ReturnName(const std::string& name, LPSTR buffer, LPDWORD length) {
  // Strictly less, to leave room for the NUL: a name of 5 characters needs `*length` of 6. With 5
  // nothing is copied, and `*length` becomes 5 either way, the NUL not counted.
  const bool fits = name.size() < *length;
  if (fits) std::copy(name.c_str(), name.c_str() + name.size() + 1, buffer);
  *length = static_cast<DWORD>(name.size());
  return fits;
}

// Reports a value's type and size, and copies its data when there is a buffer large enough.
LONG ReturnValue(const StoredValue& value, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type != nullptr) *type = value.type;
  const auto needed = static_cast<DWORD>(value.data.size());
  // Null `data` asks just for the size and succeeds whatever `*size` holds. With a buffer, `size`
  // must not be null, which the callers check first. For 4 bytes of data and a `*size` of 3,
  // nothing is copied, `*size` becomes 4 and the result is ERROR_MORE_DATA.
  const bool fits = data == nullptr || *size >= needed;
  if (data != nullptr && fits) std::copy(value.data.begin(), value.data.end(), data);
  if (size != nullptr) *size = needed;
  return fits ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

// Serves both RegOpenKeyEx and RegCreateKeyEx. `*result` is nulled before anything else can fail,
// so a failed call leaves no stale handle there. The transaction's work hands its findings back
// through `opened` and `created`.
LONG OpenKey(HKEY key, LPCSTR subKey, REGSAM access, bool create, HKEY* result,
             LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<std::string_view> path;
  if (!SplitKeyPath(subKey, &path)) return ERROR_BAD_PATHNAME;
  KeyId opened = 0;
  bool created = false;
  const auto findOrCreate = [&](bool mayCreate) {
    // `mayCreate` is captured by value because the parameter is gone by the time the returned
    // function runs; the other captures live in OpenKey and outlast it.
    return [&, mayCreate](const KeyStore& keys, const RegistryKey& parent) {
      if (const auto found = keys.Find(parent.key, path)) {
        opened = *found;
        return ERROR_SUCCESS;
      }
      if (!mayCreate) return ERROR_FILE_NOT_FOUND;
      // Tested after the lookup, so a parent handle without KEY_CREATE_SUB_KEY can still open an
      // existing key through RegCreateKeyEx and is refused only when one would have to be made.
      if ((parent.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
      opened = keys.Create(parent.key, path, &created);
      return ERROR_SUCCESS;
    };
  };
  // An existing key is only opened, and that is a read: a write transaction would wait for
  // another process's writer, and fail on a database that can only be read. The write looks
  // again, as another process may have made the key in between.
  LONG status = WithKey(key, Access::kRead, 0, findOrCreate(false));
  // Just a missing key leads to the second pass; any other failure is final. If the key has
  // appeared meanwhile, that pass finds it, `created` stays false and the disposition says it was
  // opened.
  if (status == ERROR_FILE_NOT_FOUND && create) {
    status = WithKey(key, Access::kWrite, 0, findOrCreate(true));
  }
  if (status != ERROR_SUCCESS) return status;
  try {
    *result = OpenHandle(opened, access);
  } catch (const std::bad_alloc&) {
    // The exception becomes a result code here, and `*result` keeps the null set at the start.
    return ERROR_OUTOFMEMORY;
  }
  if (disposition != nullptr) {
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  }
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace registry

using registry::Access;
using registry::KeyStore;
using registry::WithKey;

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, const void*,
                    HKEY* result, LPDWORD disposition) {
  return registry::OpenKey(key, subKey, access, true, result, disposition);
}

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM access, HKEY* result) {
  return registry::OpenKey(key, subKey, access, false, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
  return registry::CloseHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  // ReturnValue would read through the null `size`.
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  // A null name and "" both mean the default value, here as in RegSetValueEx and RegDeleteValue.
  const std::string_view name = valueName != nullptr ? valueName : "";
  return WithKey(key, Access::kRead, 0, [&](const KeyStore& keys, const RegistryKey& target) {
    const auto value = keys.FindValue(target.key, name);
    return value ? registry::ReturnValue(*value, type, data, size) : ERROR_FILE_NOT_FOUND;
  });
}

LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  // Null data with size 0 is allowed and stores an empty value.
  if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  const std::string_view name = valueName != nullptr ? valueName : "";
  if (!registry::IsValidValueName(name)) return ERROR_INVALID_PARAMETER;
  return WithKey(key, Access::kWrite, KEY_SET_VALUE,
                 [&](const KeyStore& keys, const RegistryKey& target) {
                   keys.SetValue(target.key, name, type, data, size);
                   return ERROR_SUCCESS;
                 });
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, LPDWORD nameLength, LPDWORD, LPDWORD type,
                  LPBYTE data, LPDWORD size) {
  if (valueName == nullptr || nameLength == nullptr || (data != nullptr && size == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  return WithKey(key, Access::kRead, 0, [&](const KeyStore& keys, const RegistryKey& target) {
    // No cursor is kept between calls: each looks its index up anew, so a change made during an
    // enumeration can shift what an index stands for.
    const auto value = keys.ValueAt(target.key, index);
    if (!value) return ERROR_NO_MORE_ITEMS;
    // Both helpers run even if the name does not fit, so the caller learns both sizes from one
    // call. A name that is too long then overrides the value's status.
    const bool nameFits = registry::ReturnName(value->name, valueName, nameLength);
    const LONG status = registry::ReturnValue(*value, type, data, size);
    return nameFits ? status : ERROR_MORE_DATA;
  });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD, LPSTR keyClass,
                  LPDWORD classLength, void*) {
  if (name == nullptr || nameLength == nullptr) return ERROR_INVALID_PARAMETER;
  return WithKey(key, Access::kRead, 0, [&](const KeyStore& keys, const RegistryKey& target) {
    const auto subkey = keys.SubkeyNameAt(target.key, index);
    if (!subkey) return ERROR_NO_MORE_ITEMS;
    // The class is reported as empty. The buffer's size has to be tested before the next line sets
    // it to 0.
    if (keyClass != nullptr && classLength != nullptr && *classLength > 0) keyClass[0] = '\0';
    if (classLength != nullptr) *classLength = 0;
    return registry::ReturnName(*subkey, name, nameLength) ? ERROR_SUCCESS : ERROR_MORE_DATA;
  });
}

LONG RegDeleteValue(HKEY key, LPCSTR valueName) {
  const std::string_view name = valueName != nullptr ? valueName : "";
  return WithKey(key, Access::kWrite, KEY_SET_VALUE,
                 [&](const KeyStore& keys, const RegistryKey& target) {
                   return keys.DeleteValue(target.key, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
                 });
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
  // Null is refused here, whereas RegDeleteTree takes it to mean the handle's own key.
  if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
  std::vector<std::string_view> path;
  if (!registry::SplitKeyPath(subKey, &path)) return ERROR_BAD_PATHNAME;
  return WithKey(key, Access::kWrite, registry::kAnyWrite,
                 [&](const KeyStore& keys, const RegistryKey& parent) {
                   const auto doomed = keys.Find(parent.key, path);
                   if (!doomed) return ERROR_FILE_NOT_FOUND;
                   // Keys with subkeys must be emptied first or go through RegDeleteTree. The test
                   // and the deletion share one write transaction, so no subkey can be added in
                   // between.
                   if (registry::IsHive(*doomed) || keys.HasSubkeys(*doomed)) {
                     return ERROR_ACCESS_DENIED;
                   }
                   keys.DeleteTree(*doomed, false);
                   return ERROR_SUCCESS;
                 });
}

LONG RegDeleteTree(HKEY key, LPCSTR subKey) {
  std::vector<std::string_view> path;
  if (!registry::SplitKeyPath(subKey, &path)) return ERROR_BAD_PATHNAME;
  return WithKey(key, Access::kWrite, registry::kAnyWrite,
                 [&](const KeyStore& keys, const RegistryKey& parent) {
                   const auto doomed = keys.Find(parent.key, path);
                   if (!doomed) return ERROR_FILE_NOT_FOUND;
                   // The second argument is true when `subKey` named nothing below the handle's
                   // key, so that the tree starts at that key itself.
                   keys.DeleteTree(*doomed, path.empty());
                   return ERROR_SUCCESS;
                 });
}
