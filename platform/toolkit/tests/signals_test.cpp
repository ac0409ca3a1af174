// Signals: SIGINT and SIGTERM as messages, and a clean terminal however the program ends.
// Each case runs in a child process, as it changes the process's signal handling.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/toolkit.h"
#include "platform/toolkit_testing.h"
#include "terminal.h"
#include "toolkit_test_support.h"

namespace {

using toolkit_test::PseudoTerminal;

// Runs `child` in a child process, which exits with what it returns; gives the wait status.
int RunInChild(const std::function<int()>& child) {
  // The child inherits a copy of unwritten stdio buffers and would write that text a second time
  // when it exits.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  // std::exit, unlike _exit, runs the exit handlers. The child must end here, or it would go on
  // running the remaining tests.
  if (pid == 0) std::exit(child());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// The exit code means something only if the process exited by itself, so WIFEXITED is tested
// first; KilledBy does the same for the signal.
bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
bool KilledBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

const DialogTemplate kProgressTemplate{
    9,
    0,
    0,
    186,
    74,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
    "Progress",
    "",
    8,
    {{ControlKind::kProgressBar, 202, 7, 28, 172, 14, "", 0},
     {ControlKind::kPushButton, IDCANCEL, 67, 53, 50, 14, "Cancel", WS_TABSTOP}}};

class CancelRecorder : public CDialog {
 public:
  bool cancelled = false;

 protected:
  void OnCancel() override {
    cancelled = true;
    CDialog::OnCancel();
  }
};

void Pump(CDialog& dialog) {
  MSG message{};
  // PeekMessage does not wait, so the loop ends once the queue is empty. The dialog sees each
  // message first, for its keyboard handling.
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (!dialog.PreTranslateMessage(&message)) DispatchMessage(&message);
  }
}

TEST(SignalsTest, SigtermIsAQuitRequest) {
  const int status = RunInChild([] {
    InstallConsoleSignalHandling();
    std::raise(SIGTERM);
    MSG message{};
    // GetMessage waits until there is a message and gives FALSE for WM_QUIT, so the signal must
    // have become a quit request.
    const BOOL result = GetMessage(&message, nullptr, 0, 0);
    return result == FALSE && message.message == WM_QUIT && message.wParam == 0 ? 0 : 1;
  });
  EXPECT_TRUE(ExitedWith(status, 0)) << status;
}

TEST(SignalsTest, SigintWithoutAProgressDialogIsAQuitRequest) {
  const int status = RunInChild([] {
    InstallConsoleSignalHandling();
    std::raise(SIGINT);
    MSG message{};
    return GetMessage(&message, nullptr, 0, 0) == FALSE ? 0 : 1;
  });
  EXPECT_TRUE(ExitedWith(status, 0)) << status;
}

TEST(SignalsTest, SigintCancelsTheProgressDialogShownOnTheConsole) {
  const int status = RunInChild([] {
    ScopedConsoleCapture console;
    InstallConsoleSignalHandling();
    CancelRecorder dialog;
    // Exit code 2 tells a dialog that could not be created from wrong behaviour, which gives 1.
    if (!dialog.Create(kProgressTemplate)) return 2;
    std::raise(SIGINT);
    Pump(dialog);
    MSG message{};
    const bool quit = PeekMessage(&message, nullptr, 0, 0, PM_REMOVE) != FALSE;
    return dialog.cancelled && !dialog.IsWindowVisible() && !quit ? 0 : 1;
  });
  EXPECT_TRUE(ExitedWith(status, 0)) << status;
}

TEST(SignalsTest, ASecondSignalBeforeTheFirstIsTakenEndsTheProgram) {
  const int status = RunInChild([] {
    InstallConsoleSignalHandling();
    std::raise(SIGINT);
    // No message is taken between the two signals, so the first is still pending when this one
    // arrives.
    std::raise(SIGINT);
    return 0;
  });
  EXPECT_TRUE(KilledBy(status, SIGINT)) << status;
}

TEST(SignalsTest, NothingChangesWithoutTheCall) {
  const int status = RunInChild([] {
    // Without the installation the default action of SIGTERM applies and kills the child, so the
    // return below is not reached.
    std::raise(SIGTERM);
    return 0;
  });
  EXPECT_TRUE(KilledBy(status, SIGTERM)) << status;
}

TEST(SignalsTest, TheTerminalIsPutBackHoweverTheProgramEnds) {
  struct Case {
    const char* name;
    void (*end)();
    bool (*expected)(int status);
  };
  const Case cases[] = {
      {"a crash", [] { std::abort(); }, [](int status) { return KilledBy(status, SIGABRT); }},
      {"exit with the dialog up", [] { std::exit(0); },
       [](int status) { return ExitedWith(status, 0); }},
      {"SIGTERM without signal handling", [] { std::raise(SIGTERM); },
       [](int status) { return KilledBy(status, SIGTERM); }},
      {"a second Ctrl-C",
       [] {
         InstallConsoleSignalHandling();
         std::raise(SIGINT);
         std::raise(SIGINT);
       },
       [](int status) { return KilledBy(status, SIGINT); }},
  };
  for (const Case& c : cases) {
    // A new terminal for each case, so one case cannot affect the next. The parent keeps it open
    // and can inspect its mode after the child has died.
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    const int status = RunInChild([&] {
      // Called after the fork, so the parent's console stays as it was.
      SetConsoleForTesting(terminal.terminal(), -1);
      CancelRecorder dialog;
      // Raw mode is required here, as otherwise the final check would pass without the dialog ever
      // having changed the terminal.
      if (!dialog.Create(kProgressTemplate) || !toolkit::InRawMode()) return 2;
      // Ends the process while `dialog` still exists, so its destructor does not run and cannot be
      // what restores the terminal.
      c.end();
      // Reached only if the ending returned; no case expects 3.
      return 3;
    });
    EXPECT_TRUE(c.expected(status)) << c.name << ": status " << status;
    EXPECT_TRUE(terminal.InNormalMode()) << c.name;
  }
}

}  // namespace
