#include "terminal.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>

#include "signals.h"

namespace toolkit {
namespace {

// Read by signal handlers: the terminal in raw mode (-1: none) and its settings from before.
std::atomic<int> raw_terminal{-1};
termios settings_before{};

}  // namespace

bool IsForegroundTerminal(int fd) {
  if (fd < 0 || ::isatty(fd) != 1) return false;
  // Only the controlling terminal has a foreground group; another terminal is ours to use.
  const pid_t foreground = ::tcgetpgrp(fd);
  return foreground < 0 || foreground == ::getpgrp();
}

bool EnterRawMode(int fd) {
  if (raw_terminal.load() >= 0) return raw_terminal.load() == fd;
  termios settings{};
  if (!IsForegroundTerminal(fd) || ::tcgetattr(fd, &settings) != 0) return false;

  InstallTerminalGuard();
  settings_before = settings;
  raw_terminal.store(fd);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
    raw_terminal.store(-1);
    return false;
  }
  return true;
}

void LeaveRawMode() {
  RestoreTerminalNow();
  raw_terminal.store(-1);
}

bool InRawMode() { return raw_terminal.load() >= 0; }

void RestoreTerminalNow() {
  const int fd = raw_terminal.load();
  if (fd >= 0) ::tcsetattr(fd, TCSANOW, &settings_before);
}

}  // namespace toolkit
