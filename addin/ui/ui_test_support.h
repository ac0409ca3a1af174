// What the tests of the add-in's windows share: a scripted user who acts on each modal dialog
// as it is shown, message boxes answered from a list, and a look at windows and the registry.
//
// The toolkit calls the dialog-shown hook once per modal dialog, before its loop waits. A
// script has one step per dialog expected, in the order they open; a step acts through
// user_input.h and calls Settle to have its actions handled before it looks at the result. A
// dialog opened from a step (the folder browser from "Add") runs the next step at once, inside
// the first. A dialog for which no step is left is closed, and the test fails.
#ifndef ADDIN_UI_UI_TEST_SUPPORT_H
#define ADDIN_UI_UI_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "about_page.h"
#include "settings_test_support.h"
#include "platform/registry.h"
#include "platform/toolkit.h"
#include "platform/toolkit_testing.h"

inline std::string WindowText(HWND window) {
  const int length = ::GetWindowTextLength(window);
  std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
  const int got = ::GetWindowText(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

// Handles every message waiting, as the dialog's modal loop would.
inline void Settle(HWND dialog) {
  MSG message{};
  while (::PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (!::IsWindow(dialog) || !::IsDialogMessage(dialog, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessage(&message);
    }
  }
}

// The control `id` of `dialog`, clicked, edited or selected as the user would, and handled.
inline void Click(HWND dialog, int id) {
  ASSERT_TRUE(UserClick(::GetDlgItem(dialog, id))) << "no button " << id;
}
inline void Type(HWND dialog, int id, const std::string& text) {
  ASSERT_TRUE(UserEditText(::GetDlgItem(dialog, id), text)) << "no field " << id;
}

class ScriptedUser {
 public:
  using Step = std::function<void(HWND dialog)>;

  ScriptedUser() {
    SetDialogShownHookForTesting([this](HWND dialog) { Run(dialog); });
  }
  ~ScriptedUser() {
    SetDialogShownHookForTesting(nullptr);
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " dialog(s) expected were never shown";
  }
  ScriptedUser(const ScriptedUser&) = delete;
  ScriptedUser& operator=(const ScriptedUser&) = delete;

  ScriptedUser& Then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
  }
  int shown() const { return shown_; }

 private:
  void Run(HWND dialog) {
    ++shown_;
    if (steps_.empty()) {
      ADD_FAILURE() << "an unexpected dialog was shown: \"" << WindowText(dialog) << "\"";
      UserClose(dialog);
      return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(dialog);
    // A step cut short by a failed assertion would leave the dialog waiting for ever.
    if (::testing::Test::HasFatalFailure() && ::IsWindow(dialog)) UserClose(dialog);
  }

  std::deque<Step> steps_;
  int shown_ = 0;
};

struct ShownBox {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
};

// Records every message box; answers from `answers` in order, then IDOK (or IDNO for a
// question).
class AnsweredBoxes {
 public:
  explicit AnsweredBoxes(std::vector<int> answers = {}) : answers_(answers.begin(), answers.end()) {
    SetMessageBoxHandlerForTesting(
        [this](HWND owner, const std::string& text, const std::string& caption, UINT type) {
          boxes_.push_back({owner, text, caption, type});
          if (!answers_.empty()) {
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
          }
          return (type & 0xF) == MB_YESNO ? IDNO : IDOK;
        });
  }
  ~AnsweredBoxes() { SetMessageBoxHandlerForTesting(nullptr); }
  AnsweredBoxes(const AnsweredBoxes&) = delete;
  AnsweredBoxes& operator=(const AnsweredBoxes&) = delete;

  const std::vector<ShownBox>& boxes() const { return boxes_; }
  std::vector<std::string> texts() const {
    std::vector<std::string> texts;
    for (const ShownBox& box : boxes_) texts.push_back(box.text);
    return texts;
  }

 private:
  std::deque<int> answers_;
  std::vector<ShownBox> boxes_;
};

// Shows a sheet holding `page` (and the About page after it, as every page set does) and runs
// `step` on it with the page's window; returns the sheet's result.
template <typename Page, typename Step>
INT_PTR ShowPage(Page& page, Step step) {
  CAboutPage about;
  CPropertySheet sheet("Corvane Configuration");
  sheet.AddPage(&page);
  sheet.AddPage(&about);
  ScriptedUser user;
  user.Then([&](HWND dialog) { step(dialog, page.m_hWnd); });
  return sheet.DoModal();
}

#endif  // ADDIN_UI_UI_TEST_SUPPORT_H
