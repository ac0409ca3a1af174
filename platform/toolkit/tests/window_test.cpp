// Windows: handles, enabled and visible states, text, destruction, focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "toolkit_test_support.h"

namespace {

// Exercises the window functions on windows made by CreateMessageWindow, which hands their
// messages to a callback. MakeWindow supplies one that answers 0 to everything, for tests
// concerned only with a window's state. Other tests pass their own callback to record which
// messages arrive and in what order. A destroyed handle serves as an invalid one, which works
// because handles are not given out again.
HWND MakeWindow() {
  return CreateMessageWindow([](UINT, WPARAM, LPARAM) { return LRESULT{0}; });
}

TEST(WindowTest, EnableWindowReturnsWhetherTheWindowWasDisabled) {
  const HWND window = MakeWindow();
  EXPECT_TRUE(IsWindowEnabled(window));
  struct Step {
    BOOL enable;
    BOOL returned;  // nonzero: it was disabled before
    BOOL enabledAfter;
  };
  // The steps make both requests in both states. From enabled, the first disable returns FALSE,
  // the second returns TRUE because the window is already disabled, and the two enables mirror
  // that.
  const Step steps[] = {
      {FALSE, FALSE, FALSE}, {FALSE, TRUE, FALSE}, {TRUE, TRUE, TRUE}, {TRUE, FALSE, TRUE}};
  for (const Step& step : steps) {
    EXPECT_EQ(EnableWindow(window, step.enable), step.returned);
    EXPECT_EQ(IsWindowEnabled(window), step.enabledAfter);
  }
  DestroyWindow(window);
}

TEST(WindowTest, ShowWindowReturnsWhetherTheWindowWasVisible) {
  const HWND window = MakeWindow();
  EXPECT_FALSE(IsWindowVisible(window));
  // The result is the visibility before the call and not success, so the first show returns false
  // although it works.
  EXPECT_FALSE(ShowWindow(window, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(ShowWindow(window, SW_SHOWNORMAL));
  EXPECT_TRUE(ShowWindow(window, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(window));
  DestroyWindow(window);
}

TEST(WindowTest, TextIsKeptAndCopiedWithinTheBuffer) {
  const HWND window = MakeWindow();
  EXPECT_TRUE(SetWindowText(window, "Training Filter"));
  EXPECT_EQ(GetWindowTextLength(window), 15);

  char buffer[9] = "xxxxxxxx";
  // Nine bytes hold 8 characters of the 15 and the terminator, which the returned count leaves
  // out.
  EXPECT_EQ(GetWindowText(window, buffer, sizeof buffer), 8);
  EXPECT_STREQ(buffer, "Training");
  // One byte has room for the terminator alone, so the text becomes empty; a size of 0 also
  // returns 0.
  EXPECT_EQ(GetWindowText(window, buffer, 1), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(GetWindowText(window, buffer, 0), 0);

  // Null text is accepted and leaves the window with an empty title.
  EXPECT_TRUE(SetWindowText(window, nullptr));
  EXPECT_EQ(GetWindowTextLength(window), 0);
  DestroyWindow(window);
}

TEST(WindowTest, SendMessageCallsTheProcedureAtOnce) {
  std::vector<UINT> received;
  const HWND window = CreateMessageWindow([&received](UINT message, WPARAM wParam, LPARAM) {
    received.push_back(message);
    return static_cast<LRESULT>(wParam * 2);
  });
  // The callback doubles 21 to 42, and its record is already filled when the call returns, with no
  // message loop run.
  EXPECT_EQ(SendMessage(window, WM_APP, 21, 0), 42);
  EXPECT_EQ(received, std::vector<UINT>{WM_APP});
  DestroyWindow(window);
  EXPECT_EQ(CreateMessageWindow(nullptr), nullptr);
}

TEST(WindowTest, DestroyingAWindowDestroysTheOnesItOwnsFirst) {
  std::vector<std::string> events;
  const HWND owner = CreateMessageWindow([&events](UINT message, WPARAM, LPARAM) {
    if (message == WM_DESTROY) events.push_back("owner destroyed");
    if (message == WM_NCDESTROY) events.push_back("owner gone");
    return LRESULT{0};
  });
  // Declared before the dialog, so it is destroyed after it.
  toolkit_test::ScopedFakeBackend backend;
  static const DialogTemplate dialogTemplate{1, 0, 0, 100, 50, WS_POPUP, "Owned", "", 8, {}};
  class Owned : public CDialog {
   public:
    explicit Owned(std::vector<std::string>* events) : events_(events) {}

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      // Records the message and still passes it on, so that CDialog does its own handling.
      if (message == WM_DESTROY) events_->push_back("owned destroyed");
      return CDialog::WindowProc(message, wParam, lParam);
    }

   private:
    std::vector<std::string>* events_;
  } owned(&events);
  ASSERT_TRUE(owned.Create(dialogTemplate, owner));

  EXPECT_TRUE(DestroyWindow(owner));
  EXPECT_EQ(events, (std::vector<std::string>{"owned destroyed", "owner destroyed", "owner gone"}));
  EXPECT_FALSE(IsWindow(owner));
  // The CDialog object outlives its window, and its handle must be null by then.
  EXPECT_EQ(owned.m_hWnd, nullptr);
  EXPECT_FALSE(DestroyWindow(owner));
}

TEST(WindowTest, HandlesAreNeverReused) {
  const HWND first = MakeWindow();
  DestroyWindow(first);
  // Created after the first is destroyed, when a scheme that recycles handles could give the same
  // value again.
  const HWND second = MakeWindow();
  EXPECT_NE(first, second);
  EXPECT_FALSE(IsWindow(first));
  DestroyWindow(second);
}

TEST(WindowTest, AHandleThatNamesNoWindowFailsEverywhere) {
  const HWND stale = MakeWindow();
  DestroyWindow(stale);
  // A null handle and one whose window is gone must fail alike.
  for (const HWND window : {HWND{nullptr}, stale}) {
    char buffer[4] = "abc";
    RECT rect{};
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(EnableWindow(window, FALSE));
    EXPECT_FALSE(IsWindowEnabled(window));
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_FALSE(SetWindowText(window, "x"));
    EXPECT_EQ(GetWindowText(window, buffer, sizeof buffer), 0);
    EXPECT_FALSE(GetWindowRect(window, &rect));
    EXPECT_FALSE(MoveWindow(window, 0, 0, 1, 1, TRUE));
    EXPECT_EQ(SendMessage(window, WM_APP, 0, 0), 0);
    EXPECT_EQ(GetParent(window), nullptr);
  }
}

TEST(WindowTest, MoveWindowSetsTheRectangle) {
  const HWND window = MakeWindow();
  RECT rect{};
  ASSERT_TRUE(MoveWindow(window, 10, 20, 300, 200, TRUE));
  ASSERT_TRUE(GetWindowRect(window, &rect));
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  // The call takes a width and a height but the rectangle holds edges: 10 + 300 = 310 and 20 + 200
  // = 220.
  EXPECT_EQ(rect.right, 310);
  EXPECT_EQ(rect.bottom, 220);
  DestroyWindow(window);
}

TEST(WindowTest, FocusIsKeptUntilTheWindowGoes) {
  const HWND first = MakeWindow();
  const HWND second = MakeWindow();
  SetFocus(first);
  EXPECT_EQ(SetFocus(second), first);
  EXPECT_EQ(GetFocus(), second);
  DestroyWindow(second);
  // Focus does not fall back to the window that had it before.
  EXPECT_EQ(GetFocus(), nullptr);
  DestroyWindow(first);
}

}  // namespace
