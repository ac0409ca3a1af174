// The rules for key paths and value names.
#ifndef PLATFORM_REGISTRY_NAMES_H
#define PLATFORM_REGISTRY_NAMES_H

#include <string_view>
#include <vector>

namespace registry {

// Splits the key path "Name\Name\..." into its key names; null or "" is the empty path, and a
// single trailing '\' is allowed. False when a name is empty (a leading or doubled '\') or
// holds a line break, which no key name may hold.
bool SplitKeyPath(const char* path, std::vector<std::string_view>* names);

// A value name is anything without a line break ("" is the default value).
bool IsValidValueName(std::string_view name);

}  // namespace registry

#endif  // PLATFORM_REGISTRY_NAMES_H
