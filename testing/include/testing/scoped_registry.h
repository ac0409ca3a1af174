// A registry database of its own for one test: a fresh file in a temporary directory, used
// from construction until destruction.
#ifndef TESTING_SCOPED_REGISTRY_H
#define TESTING_SCOPED_REGISTRY_H

#include <cstdlib>
#include <string>

#include "platform/registry_testing.h"
#include "testing/temp_dir.h"

class ScopedRegistry {
 public:
  ScopedRegistry() {
    ::setenv("CORVANE_REGISTRY", dir_.File("registry.db").c_str(), 1);
    RegResetForTesting();
  }
  ~ScopedRegistry() {
    RegResetForTesting();
    ::unsetenv("CORVANE_REGISTRY");
  }
  ScopedRegistry(const ScopedRegistry&) = delete;
  ScopedRegistry& operator=(const ScopedRegistry&) = delete;

  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
};

#endif  // TESTING_SCOPED_REGISTRY_H
