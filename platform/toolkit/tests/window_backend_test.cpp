// The choice of back end: the console, or the desktop back end's library loaded when a
// display is there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "backend_choice.h"
#include "platform/toolkit.h"
#include "platform/toolkit_testing.h"

namespace {

constexpr const char* kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// Sets the display's variables for the test and puts them back afterwards, with the choice
// of back end forgotten both ways.
class WindowBackendTest : public ::testing::Test {
 protected:
  // Every test starts without a display, whatever the machine running it has set.
  WindowBackendTest() {
    for (const char* name : kDisplayVariables) {
      const char* value = std::getenv(name);
      // Copied before unsetenv, which may invalidate the pointer from getenv. nullopt keeps an
      // unset variable apart from one set to an empty value, so the destructor can restore either.
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
    // The choice lasts for the whole process, so one made by an earlier test would otherwise hold
    // here.
    toolkit::ResetBackendChoiceForTesting();
  }
  ~WindowBackendTest() override {
    // saved_ has one entry for each name in kDisplayVariables, in the same order, so one index
    // serves both.
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        ::setenv(kDisplayVariables[i], saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(kDisplayVariables[i]);
      }
    }
    ::unsetenv("FAKE_DESKTOP_FAILS");
    toolkit::SetDesktopBackendPathForTesting("");
    toolkit::ResetBackendChoiceForTesting();
  }

  std::vector<std::optional<std::string>> saved_;
  // Catches the line the toolkit writes when it falls back to the console, so tests can read it.
  ScopedConsoleCapture console_;
};

TEST_F(WindowBackendTest, ADisplayIsOneOfTheVariablesSetAndNotEmpty) {
  struct Case {
    const char* name;
    const char* value;
    bool present;
  };
  EXPECT_FALSE(toolkit::DisplayPresent());
  // Each variable is set alone and removed again, so a result depends on that one. DISPLAY with an
  // empty value counts as no display.
  for (const Case& c : std::vector<Case>{{"DISPLAY", ":0", true},
                                         {"DISPLAY", "", false},
                                         {"WAYLAND_DISPLAY", "wayland-0", true},
                                         {"QT_QPA_PLATFORM", "offscreen", true}}) {
    ::setenv(c.name, c.value, 1);
    EXPECT_EQ(toolkit::DisplayPresent(), c.present) << c.name << "=" << c.value;
    ::unsetenv(c.name);
  }
}

TEST_F(WindowBackendTest, TheLibraryIsLookedForBesideTheToolkit) {
  const std::string path = toolkit::DesktopBackendPath();
  // The path must be longer than the file name, so a directory comes before it. It is an ASSERT
  // because the checks below index into the path.
  ASSERT_GT(path.size(), std::string("/libcorvane-toolkit-qt.so").size());
  EXPECT_EQ(path.substr(path.rfind('/')), "/libcorvane-toolkit-qt.so");
  EXPECT_EQ(path[0], '/');
}

TEST_F(WindowBackendTest, LoadingFailsWithAReason) {
  struct Case {
    std::string path;
    const char* fails;  // the reason contains it; null: loaded
  };
  // Three outcomes: a library that loads, a file that does not exist, and a real library without
  // the needed entry point, where the reason names the missing symbol.
  for (const Case& c : std::vector<Case>{{FAKE_DESKTOP_LIBRARY, nullptr},
                                         {"/nonexistent/libcorvane-toolkit-qt.so", "nonexistent"},
                                         {"libc.so.6", "CorvaneCreateDesktopBackend"}}) {
    std::string why;
    const auto backend = toolkit::LoadDesktopBackend(c.path, &why);
    if (c.fails == nullptr) {
      ASSERT_NE(backend, nullptr) << why;
      // The height of 18 shows that the call reaches the back end made by the loaded library.
      EXPECT_EQ(backend->MeasureFont("MS Shell Dlg", 8).height, 18);
    } else {
      EXPECT_EQ(backend, nullptr) << c.path;
      EXPECT_NE(why.find(c.fails), std::string::npos) << why;
    }
  }
  ::setenv("FAKE_DESKTOP_FAILS", "1", 1);
  std::string why;
  // The library is the one that loaded above, but now its back end refuses to start: the result is
  // null again, with a reason of its own.
  EXPECT_EQ(toolkit::LoadDesktopBackend(FAKE_DESKTOP_LIBRARY, &why), nullptr);
  EXPECT_NE(why.find("did not start"), std::string::npos) << why;
}

TEST_F(WindowBackendTest, TheDesktopIsTakenWhenInstalledAndADisplayIsThere) {
  struct Case {
    const char* name;
    WindowBackend asked;
    const char* display;  // null: none
    bool installed;
    bool fails;
    WindowBackend chosen;
    const char* says;  // the console's line contains it; null: nothing said
  };
  // An automatic choice falls back silently when there is no display or no library, and speaks
  // only when the library is there but fails. A desktop that was asked for explains the fallback
  // in both of its cases.
  const std::vector<Case> cases = {
      {"automatic, no display", WindowBackend::kAutomatic, nullptr, true, false,
       WindowBackend::kConsole, nullptr},
      {"automatic, not installed", WindowBackend::kAutomatic, ":0", false, false,
       WindowBackend::kConsole, nullptr},
      {"automatic", WindowBackend::kAutomatic, ":0", true, false, WindowBackend::kDesktop, nullptr},
      {"automatic, fails to start", WindowBackend::kAutomatic, ":0", true, true,
       WindowBackend::kConsole, "did not start"},
      {"console asked", WindowBackend::kConsole, ":0", true, false, WindowBackend::kConsole,
       nullptr},
      {"desktop asked, no display", WindowBackend::kDesktop, nullptr, true, false,
       WindowBackend::kConsole, "no display"},
      {"desktop asked, not installed", WindowBackend::kDesktop, ":0", false, false,
       WindowBackend::kConsole, "libcorvane-toolkit-qt.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The captured output grows from case to case, so the text so far is kept and cut off below.
    const std::string before = console_.Output();
    toolkit::ResetBackendChoiceForTesting();
    toolkit::SetDesktopBackendPathForTesting(c.installed ? FAKE_DESKTOP_LIBRARY
                                                         : "/nonexistent/libcorvane-toolkit-qt.so");
    if (c.display != nullptr) {
      ::setenv("DISPLAY", c.display, 1);
    } else {
      ::unsetenv("DISPLAY");
    }
    if (c.fails) {
      ::setenv("FAKE_DESKTOP_FAILS", "1", 1);
    } else {
      ::unsetenv("FAKE_DESKTOP_FAILS");
    }
    // Only records the wish. Loading, and any message about a fallback, waits for the
    // CurrentWindowBackend call two lines down, so the output must be read after that.
    EXPECT_TRUE(ChooseWindowBackend(c.asked));
    EXPECT_EQ(toolkit::ChosenBackend(), nullptr) << "nothing is loaded before it is needed";
    EXPECT_EQ(CurrentWindowBackend(), c.chosen);
    if (c.chosen == WindowBackend::kDesktop) {
      EXPECT_EQ(toolkit::CurrentBackend().MeasureFont("", 8).height, 18);
    }
    const std::string said = console_.Output().substr(before.size());
    if (c.says == nullptr) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
      EXPECT_NE(said.find("using the console"), std::string::npos) << said;
      // The first newline is also the last character, so exactly one complete line was written.
      EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    }
    // The back end was settled by the calls above, so a later wish is refused, even one for the
    // back end in use.
    EXPECT_FALSE(ChooseWindowBackend(WindowBackend::kConsole)) << "chosen already";
  }
}

TEST_F(WindowBackendTest, AMessageBoxChoosesTheBackEndAndAQuietProgramChoosesNone) {
  ::setenv("DISPLAY", ":0", 1);
  toolkit::SetDesktopBackendPathForTesting(FAKE_DESKTOP_LIBRARY);
  EXPECT_EQ(toolkit::ChosenBackend(), nullptr);
  // The first call that needs a back end; until then none is loaded, even with a display and the
  // library present.
  MessageBox(nullptr, "hello", "Caption", MB_OK);
  ASSERT_NE(toolkit::ChosenBackend(), nullptr);
  EXPECT_EQ(CurrentWindowBackend(), WindowBackend::kDesktop);
  EXPECT_FALSE(SaveWindowImageForTesting(nullptr, "/tmp/x.png"));
}

}  // namespace
