// The hives: the fixed root rows of the key table and the names they go by.
#ifndef PLATFORM_REGISTRY_HIVES_H
#define PLATFORM_REGISTRY_HIVES_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace registry {

// A key is a row of the key table, named by its row id. Ids are never reused, so a handle
// to a deleted key can tell that its key is gone.
using KeyId = std::int64_t;

struct Hive {
  KeyId key;
  std::string_view name;
};

inline constexpr Hive kClassesRoot{1, "HKEY_CLASSES_ROOT"};
inline constexpr Hive kCurrentUser{2, "HKEY_CURRENT_USER"};
inline constexpr Hive kHives[] = {kClassesRoot, kCurrentUser};

inline bool IsHive(KeyId key) { return key == kClassesRoot.key || key == kCurrentUser.key; }

}  // namespace registry

#endif  // PLATFORM_REGISTRY_HIVES_H
