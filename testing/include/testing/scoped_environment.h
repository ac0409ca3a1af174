// Sets an environment variable (or removes it, given nothing) for the lifetime of the object,
// then puts back the old value.
#ifndef TESTING_SCOPED_ENVIRONMENT_H
#define TESTING_SCOPED_ENVIRONMENT_H

#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(name_, value);
  }
  ScopedEnvironment(const char* name, const char* value)
      : ScopedEnvironment(name,
                          value == nullptr ? std::nullopt : std::optional<std::string>(value)) {}
  ~ScopedEnvironment() { Set(name_, old_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  const char* name_;
  std::optional<std::string> old_;
};

#endif  // TESTING_SCOPED_ENVIRONMENT_H
