// Helpers for the toolkit's tests: an empty queue, a back end that shows everything, a
// pseudo-terminal.
#ifndef PLATFORM_TOOLKIT_TESTS_TOOLKIT_TEST_SUPPORT_H
#define PLATFORM_TOOLKIT_TESTS_TOOLKIT_TEST_SUPPORT_H

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend.h"
#include "platform/toolkit.h"

namespace toolkit_test {

// Takes every waiting message (and a quit request) out of the calling thread's queue.
inline void DrainQueue() {
  MSG message{};
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// Runs the messages waiting in the calling thread's queue through `dialog`'s keyboard
// handling, as a modeless dialog's host loop does.
inline void PumpDialog(CWnd& dialog) {
  MSG message{};
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (!dialog.PreTranslateMessage(&message)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }
}

// Steps of a test that run in the queue's order between the user's posted actions: Then(f)
// posts a message whose dispatch runs `f`, so a hook can post actions and checks in turn.
class Script {
 public:
  Script()
      : window_(CreateMessageWindow([this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
          if (message == WM_APP && wParam < steps_.size()) steps_[wParam]();
          return 0;
        })) {}
  ~Script() { DestroyWindow(window_); }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  void Then(std::function<void()> step) {
    steps_.push_back(std::move(step));
    PostMessage(window_, WM_APP, steps_.size() - 1, 0);
  }

 private:
  std::vector<std::function<void()>> steps_;
  HWND window_;
};

// A back end that can show every dialog, and records what its views are told.
class FakeBackend : public toolkit::Backend {
 public:
  struct Record {
    std::vector<std::pair<HWND, toolkit::Change>> changes;
    std::vector<std::string> boxes;
    std::vector<int> cursors;
    std::vector<bool> modal;
  };

  explicit FakeBackend(std::shared_ptr<Record> record) : record_(std::move(record)) {}

  toolkit::FontMetrics MeasureFont(const std::string&, int) override { return {6, 13}; }
  RECT Screen() override { return {0, 0, 1024, 768}; }
  std::unique_ptr<toolkit::DialogView> CreateView(HWND, const DialogTemplate&,
                                                  bool modal) override {
    record_->modal.push_back(modal);
    return std::make_unique<View>(record_);
  }
  int ShowMessageBox(HWND, const std::string& text, const std::string&, UINT) override {
    record_->boxes.push_back(text);
    return IDOK;
  }
  void ShowCursor(int id) override { record_->cursors.push_back(id); }
  HWND InterruptTarget() override { return nullptr; }

 private:
  class View : public toolkit::DialogView {
   public:
    explicit View(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    void Changed(HWND window, toolkit::Change change) override {
      record_->changes.emplace_back(window, change);
    }

   private:
    std::shared_ptr<Record> record_;
  };

  std::shared_ptr<Record> record_;
};

// The fake back end from construction until destruction (then the back end is chosen again).
class ScopedFakeBackend {
 public:
  ScopedFakeBackend() : record_(std::make_shared<FakeBackend::Record>()) {
    toolkit::SetBackendForTesting(std::make_unique<FakeBackend>(record_));
  }
  ~ScopedFakeBackend() { toolkit::SetBackendForTesting(nullptr); }
  ScopedFakeBackend(const ScopedFakeBackend&) = delete;
  ScopedFakeBackend& operator=(const ScopedFakeBackend&) = delete;

  FakeBackend::Record& record() { return *record_; }

 private:
  std::shared_ptr<FakeBackend::Record> record_;
};

// A pseudo-terminal: the program's side (`terminal`, a terminal to it) and the user's side
// (`user`: what is written there is typed, what the program writes can be read there).
// Output passes unchanged (no newline translation).
class PseudoTerminal {
 public:
  PseudoTerminal() {
    user_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (user_ >= 0 && ::grantpt(user_) == 0 && ::unlockpt(user_) == 0) {
      terminal_ = ::open(::ptsname(user_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    termios settings{};
    if (terminal_ >= 0 && ::tcgetattr(terminal_, &settings) == 0) {
      settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      ::tcsetattr(terminal_, TCSANOW, &settings);
    }
  }
  ~PseudoTerminal() {
    if (terminal_ >= 0) ::close(terminal_);
    if (user_ >= 0) ::close(user_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return terminal_ >= 0; }
  int terminal() const { return terminal_; }

  void Type(const std::string& keys) const {
    [[maybe_unused]] const ssize_t written = ::write(user_, keys.data(), keys.size());
  }

  // What the program wrote, read until `end` has been seen (or, as a guard against a hang,
  // nothing came for ten seconds).
  std::string ReadUntil(const std::string& end) const {
    std::string text;
    while (text.find(end) == std::string::npos) {
      pollfd ready{user_, POLLIN, 0};
      if (::poll(&ready, 1, 10000) <= 0) break;
      char buffer[256];
      const ssize_t count = ::read(user_, buffer, sizeof buffer);
      if (count <= 0) break;
      text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
  }

  // Whether the terminal echoes and edits lines (its normal mode).
  bool InNormalMode() const {
    termios settings{};
    ::tcgetattr(terminal_, &settings);
    return (settings.c_lflag & ECHO) != 0 && (settings.c_lflag & ICANON) != 0;
  }

 private:
  int user_ = -1;
  int terminal_ = -1;
};

}  // namespace toolkit_test

#endif  // PLATFORM_TOOLKIT_TESTS_TOOLKIT_TEST_SUPPORT_H
