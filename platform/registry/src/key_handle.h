// Key handles: what an HKEY names, and the table of handles that are open.
//
// An HKEY points at a RegistryKey on the heap, made when a key is opened and freed when it is
// closed. Every use looks the handle up in the table of open handles first, so that a null,
// closed or made-up handle gives ERROR_INVALID_HANDLE instead of touching freed memory. The
// predefined hive handles are static objects, always open.
#ifndef PLATFORM_REGISTRY_KEY_HANDLE_H
#define PLATFORM_REGISTRY_KEY_HANDLE_H

#include <optional>

#include "hives.h"
#include "platform/registry.h"

struct RegistryKey {
  registry::KeyId key;  // the key's row; it may have been deleted since
  REGSAM access;        // the rights the key was opened with
};

namespace registry {

// A copy of what `handle` names, or nothing when it is not an open handle.
std::optional<RegistryKey> ResolveHandle(HKEY handle);

// A new open handle to `key` (throws std::bad_alloc).
HKEY OpenHandle(KeyId key, REGSAM access);

// Frees an open handle; predefined handles stay open. False when `handle` was not open.
bool CloseHandle(HKEY handle);

}  // namespace registry

#endif  // PLATFORM_REGISTRY_KEY_HANDLE_H
