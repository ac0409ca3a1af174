// What the add-in's tests share: every message box recorded instead of shown, and a home
// directory of the test's own.
#ifndef ADDIN_TESTS_ADDIN_TEST_SUPPORT_H
#define ADDIN_TESTS_ADDIN_TEST_SUPPORT_H

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "platform/toolkit_testing.h"

struct RecordedBox {
  std::string text;
  std::string caption;
  UINT type;
};

// Records every message box, answering OK, while it lives.
class RecordedMessageBoxes {
 public:
  RecordedMessageBoxes() {
    SetMessageBoxHandlerForTesting(
        [this](HWND, const std::string& text, const std::string& caption, UINT type) {
          boxes_.push_back({text, caption, type});
          return IDOK;
        });
  }
  ~RecordedMessageBoxes() { SetMessageBoxHandlerForTesting(nullptr); }
  RecordedMessageBoxes(const RecordedMessageBoxes&) = delete;
  RecordedMessageBoxes& operator=(const RecordedMessageBoxes&) = delete;

  const std::vector<RecordedBox>& boxes() const { return boxes_; }

 private:
  std::vector<RecordedBox> boxes_;
};

// HOME and XDG_CONFIG_HOME point into `home` (made if missing) while it lives.
class ScopedHome {
 public:
  explicit ScopedHome(const std::filesystem::path& home)
      : savedHome_(Get("HOME")), savedConfig_(Get("XDG_CONFIG_HOME")) {
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  }
  ~ScopedHome() {
    Restore("HOME", savedHome_);
    Restore("XDG_CONFIG_HOME", savedConfig_);
  }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  static std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  std::optional<std::string> savedHome_;
  std::optional<std::string> savedConfig_;
};

#endif  // ADDIN_TESTS_ADDIN_TEST_SUPPORT_H
