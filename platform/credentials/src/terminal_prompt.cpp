#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <csignal>
#include <cstring>

#include "platform/credentials/password_prompt.h"

namespace credentials {
namespace {

// The signals that end a wait at the prompt; each puts the terminal back first.
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// What a signal handler needs: the terminal and its settings before echo went off.
volatile sig_atomic_t restore_fd = -1;
struct termios saved_settings;
struct sigaction previous_actions[NSIG];

void RestoreTerminal() {
  if (restore_fd >= 0) ::tcsetattr(restore_fd, TCSAFLUSH, &saved_settings);
}

// Puts the terminal back, then lets the signal do what it did before: the caller's handler
// (after which the read ends with EINTR) or the default (the end of the process).
void OnSignal(int signal) {
  const int saved_errno = errno;
  RestoreTerminal();
  restore_fd = -1;
  const struct sigaction& previous = previous_actions[signal];
  if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL) {
    ::sigaction(signal, &previous, nullptr);
    ::raise(signal);
  } else if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
  } else if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, nullptr, nullptr);
  }
  errno = saved_errno;
}

class Terminal {
 public:
  Terminal() : fd_(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)) {}
  ~Terminal() {
    if (fd_ >= 0) ::close(fd_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool Open() const { return fd_ >= 0; }

  void Write(const std::string& text) const {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t wrote = ::write(fd_, text.data() + done, text.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return;
      done += static_cast<std::size_t>(wrote);
    }
  }

  // One line, without its end; nothing at the end of input, on a signal or on an error.
  std::optional<std::string> ReadLine() const {
    std::string line;
    for (;;) {
      char c = 0;
      const ssize_t got = ::read(fd_, &c, 1);
      if (got == 1 && c == '\n') return line;
      if (got == 1) {
        line += c;
        continue;
      }
      std::fill(line.begin(), line.end(), '\0');
      return std::nullopt;  // EOF, or EINTR from a signal whose handler returned
    }
  }

  // ReadLine with echo off, the settings put back afterwards and on any ending signal.
  std::optional<std::string> ReadSecretLine() const {
    struct termios settings {};
    if (::tcgetattr(fd_, &settings) != 0) return std::nullopt;
    saved_settings = settings;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the read ends with EINTR
    for (int signal : kEndingSignals) ::sigaction(signal, &action, &previous_actions[signal]);
    restore_fd = fd_;
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
    settings.c_lflag |= ECHONL;
    std::optional<std::string> line;
    if (::tcsetattr(fd_, TCSAFLUSH, &settings) == 0) line = ReadLine();
    RestoreTerminal();
    restore_fd = -1;
    for (int signal : kEndingSignals) ::sigaction(signal, &previous_actions[signal], nullptr);
    if (!line) Write("\n");
    return line;
  }

 private:
  int fd_;
};

class Tty : public PasswordPrompt {
 public:
  bool CanAsk() override { return Terminal().Open(); }

  std::optional<std::string> AskPassword(const std::string& question) override {
    Terminal terminal;
    if (!terminal.Open()) return std::nullopt;
    terminal.Write(question);
    std::optional<std::string> password = terminal.ReadSecretLine();
    if (password && !password->empty() && password->back() == '\r') password->pop_back();
    if (password && password->empty()) return std::nullopt;
    return password;
  }

  bool Confirm(const std::string& question) override {
    Terminal terminal;
    if (!terminal.Open()) return false;
    terminal.Write(question);
    std::optional<std::string> answer = terminal.ReadLine();
    if (!answer) return false;
    std::string word;
    for (char c : *answer) {
      if (!std::isspace(static_cast<unsigned char>(c)))
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return word == "y" || word == "yes";
  }

  void Tell(const std::string& line) override {
    Terminal terminal;
    if (terminal.Open()) terminal.Write(line + "\n");
  }
};

std::atomic<PasswordPrompt*> current_prompt{nullptr};

}  // namespace

PasswordPrompt& TerminalPrompt() {
  static Tty terminal;
  return terminal;
}

void SetPasswordPrompt(PasswordPrompt* prompt) { current_prompt = prompt; }

PasswordPrompt& CurrentPasswordPrompt() {
  PasswordPrompt* prompt = current_prompt;
  return prompt != nullptr ? *prompt : TerminalPrompt();
}

}  // namespace credentials
