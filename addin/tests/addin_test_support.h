// What the add-in's tests share: every message box recorded instead of shown, and a home
// directory of the test's own.
#ifndef ADDIN_TESTS_ADDIN_TEST_SUPPORT_H
#define ADDIN_TESTS_ADDIN_TEST_SUPPORT_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "platform/toolkit_testing.h"
#include "testing/scoped_environment.h"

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
      : made_(std::filesystem::create_directories(home)),
        home_("HOME", home.string()),
        config_("XDG_CONFIG_HOME", (home / ".config").string()) {}

 private:
  bool made_;
  ScopedEnvironment home_;
  ScopedEnvironment config_;
};

#endif  // ADDIN_TESTS_ADDIN_TEST_SUPPORT_H
