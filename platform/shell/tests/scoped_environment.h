// Environment variables set or removed for one test, and put back afterwards.
#ifndef PLATFORM_SHELL_TESTS_SCOPED_ENVIRONMENT_H
#define PLATFORM_SHELL_TESTS_SCOPED_ENVIRONMENT_H

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

// Changes the environment of the whole process, so what it sets is visible to code outside the
// test while it lives.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void Set(const std::string& name, const std::string& value) {
    Save(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    Save(name);
    ::unsetenv(name.c_str());
  }

 private:
  void Save(const std::string& name) {
    // Only the first change saves a value. After Set("A", "1") and Set("A", "2") the destructor
    // still restores what A held before both.
    if (saved_.count(name) != 0) return;
    // The text is copied into the map, because the pointer may not survive the setenv or unsetenv
    // that follows.
    const char* value = std::getenv(name.c_str());
    saved_[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }

  // An empty optional means the variable was not set, which is kept apart from set to "".
  std::map<std::string, std::optional<std::string>> saved_;
};

#endif  // PLATFORM_SHELL_TESTS_SCOPED_ENVIRONMENT_H
