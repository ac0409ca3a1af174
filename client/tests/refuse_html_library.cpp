// Preloaded into a process by the end-to-end tests: dlopen of the HTML reader's library fails,
// as it does where that library is not installed; every other dlopen is the C library's.
#include <dlfcn.h>

#include <cstring>

extern "C" __attribute__((visibility("default"))) void* dlopen(const char* file, int mode) noexcept {
  if (file != nullptr && std::strcmp(file, "libxml2.so.2") == 0) return nullptr;
  using Open = void* (*)(const char*, int);
  static const auto open = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "dlopen"));
  return open(file, mode);
}
