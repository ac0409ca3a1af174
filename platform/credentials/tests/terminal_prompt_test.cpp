// The terminal prompt in a child process whose controlling terminal is a pseudo-terminal that
// the test types into and reads from.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/credentials/password_prompt.h"

namespace credentials {
namespace {

// Each test forks a child that runs the prompt on the slave end, while the test plays the user at
// the master end. Calls go in the order StartChild, ReadUntil, Type, then Result or WaitForChild.
// The prompt's answer comes back through a separate pipe, so it can't be confused with what the
// terminal displayed.
class TerminalPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(::pipe(result_), 0);
  }
  void TearDown() override {
    for (int fd : {master_, slave_, result_[0], result_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }

  // Runs `ask` in a child whose terminal is the pseudo-terminal; what it returns goes to the
  // result pipe.
  void StartChild(const std::function<std::string()>& ask) {
    child_ = ::fork();
    ASSERT_GE(child_, 0);
    // The child must lead a new session before it can take the slave as its controlling terminal.
    // It leaves through _exit, so it never returns into the test framework it was forked with.
    if (child_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      const std::string answer = ask();
      (void)!::write(result_[1], answer.data(), answer.size());
      ::_exit(0);
    }
    ::close(result_[1]);
    // The write end is closed here because Result() reads until end of file, which can't come
    // while this process holds a writer. The -1 keeps TearDown() from closing the number a second
    // time.
    result_[1] = -1;
  }

  // What the terminal showed, until `text` appears in it (or the child's side closes).
  std::string ReadUntil(const std::string& text) {
    // The search runs over everything gathered so far, since a prompt may arrive split across
    // several reads.
    while (shown_.find(text) == std::string::npos) {
      char buffer[256];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      shown_.append(buffer, static_cast<std::size_t>(got));
    }
    return shown_;
  }

  // The slave descriptor refers to the same terminal the child uses, so a change the child makes
  // to its settings is visible here.
  bool Echoes() const {
    termios settings{};
    ::tcgetattr(slave_, &settings);
    return (settings.c_lflag & ECHO) != 0;
  }

  // Waits for the prompt to turn echo off: it asks first, then reads.
  void AwaitEchoOff() {
    // Keys typed while echo is still on would be shown by the terminal. The wait is bounded at
    // 1000 sleeps of 5 ms, about five seconds, so a prompt that never turns echo off fails the
    // test.
    for (int i = 0; i < 1000 && Echoes(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(Echoes());
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  std::string Result() {
    std::string result;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(result_[0], buffer, sizeof buffer)) > 0)
      result.append(buffer, static_cast<std::size_t>(got));
    return result;
  }

  int WaitForChild() {
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }

  int master_ = -1;
  int slave_ = -1;
  int result_[2] = {-1, -1};
  pid_t child_ = -1;
  std::string shown_;
};

TEST_F(TerminalPromptTest, ReadsThePasswordWithoutEchoAndPutsEchoBack) {
  StartChild([] {
    return TerminalPrompt().AskPassword("Password for alice@example.org: ").value_or("<none>");
  });
  EXPECT_NE(ReadUntil("Password for alice@example.org: ").find("Password for alice@example.org: "),
            std::string::npos);
  AwaitEchoOff();
  Type("s3cret word\n");
  EXPECT_EQ(Result(), "s3cret word");
  EXPECT_EQ(WaitForChild(), 0);
  EXPECT_TRUE(Echoes());
  // Nothing of it was shown.
  char buffer[256];
  ::fcntl(master_, F_SETFL, O_NONBLOCK);
  // The master is non-blocking by now, so this loop ends once the pending output is drained. A
  // blocking read would hang, because the test itself still holds the slave open.
  for (ssize_t got; (got = ::read(master_, buffer, sizeof buffer)) > 0;)
    shown_.append(buffer, static_cast<std::size_t>(got));
  EXPECT_EQ(shown_.find("s3cret"), std::string::npos) << shown_;
}

TEST_F(TerminalPromptTest, CtrlCEndsTheWaitWithEchoBackOn) {
  StartChild([] {
    TerminalPrompt().AskPassword("Password for alice@example.org: ");
    return std::string("returned");
  });
  ReadUntil("Password for alice@example.org: ");
  AwaitEchoOff();
  // There is no newline, so the child is still waiting for the rest of the line when the interrupt
  // arrives.
  Type("half");
  Type("\x03");  // the terminal's interrupt character
  const int status = WaitForChild();
  // Death by SIGINT is required: had the prompt swallowed the interrupt and returned, the child
  // would have exited normally.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_TRUE(Echoes());
}

TEST_F(TerminalPromptTest, ConfirmsOnlyAYes) {
  for (const auto& [typed, yes] : {std::pair{"y\n", true},
                                   {"YES\n", true},
                                   {"n\n", false},
                                   {"\n", false},
                                   {"yess\n", false}}) {
    SCOPED_TRACE(typed);
    // Each round needs a fresh terminal and pipe, because StartChild() gave up the pipe's write
    // end. The old descriptors are closed before SetUp() overwrites them, and shown_ is cleared so
    // that ReadUntil() can't match the previous round's prompt.
    TearDown();
    SetUp();
    shown_.clear();
    StartChild(
        [] { return std::string(TerminalPrompt().Confirm("Keep it? [y/N] ") ? "yes" : "no"); });
    ReadUntil("Keep it? [y/N] ");
    Type(typed);
    EXPECT_EQ(Result(), yes ? "yes" : "no");
    WaitForChild();
  }
}

TEST(TerminalPromptWithoutTerminalTest, CannotAsk) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // A newly forked child is not a process group leader, so setsid() can detach it even when the
  // tests are run from a terminal. The exit status is 0 only if the prompt both says it cannot ask
  // and gives no password.
  if (child == 0) {
    ::setsid();  // no controlling terminal
    PasswordPrompt& prompt = TerminalPrompt();
    ::_exit(!prompt.CanAsk() && !prompt.AskPassword("Password: ") ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace credentials
