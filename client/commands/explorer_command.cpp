#include <dlfcn.h>

#include <cstring>
#include <string>

#include "commands.h"
#include "console.h"
#include "explorer_entry.h"

int RunExplorer() {
  // Found like the libraries corvane links: beside it in the build, by its RUNPATH installed.
  void* library = dlopen(kExplorerLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    Report(std::string("cannot open the explorer window: ") +
           (why != nullptr ? why : kExplorerLibrary));
    return 1;
  }
  // dlsym gives an object pointer; the entry point is a function, converted through its bits.
  void* address = dlsym(library, kRunExplorerSymbol);
  RunExplorerFn run = nullptr;
  static_assert(sizeof run == sizeof address);
  std::memcpy(&run, &address, sizeof run);
  if (run == nullptr) {
    Report(std::string("cannot open the explorer window: ") + kExplorerLibrary + " has no " +
           kRunExplorerSymbol);
    dlclose(library);
    return 1;
  }
  const int status = run();
  // Qt is not made to be unloaded from a running process; the library stays until exit.
  return status;
}
