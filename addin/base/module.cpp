/*
 * Keeps the lock count in one atomic, so threads may lock and unlock concurrently, and finds the
 * library's path from the address of a function inside it.
 */
#include "module.h"

#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <cstdlib>

namespace module {

namespace {
std::atomic<LONG> lockCount{0};
}  // namespace

void Lock() { ++lockCount; }
void Unlock() { --lockCount; }
LONG LockCount() { return lockCount.load(); }

std::string LibraryPath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&LibraryPath), &info) == 0 || info.dli_fname == nullptr) {
    return std::string();
  }
  char resolved[PATH_MAX];
  if (::realpath(info.dli_fname, resolved) == nullptr) return info.dli_fname;
  return resolved;
}

}  // namespace module
