// Asking the user for a password: on the terminal, or through a prompt a window installs.
#ifndef PLATFORM_CREDENTIALS_PASSWORD_PROMPT_H
#define PLATFORM_CREDENTIALS_PASSWORD_PROMPT_H

#include <optional>
#include <string>

#include "platform/types.h"

namespace credentials {

class PLATFORM_API PasswordPrompt {
 public:
  virtual ~PasswordPrompt() = default;

  // Whether there is a user to ask: a terminal, an open window.
  virtual bool CanAsk() = 0;
  // `question`, then what the user types without showing it; nothing when nobody can be
  // asked, the user cancels or gives an empty answer.
  virtual std::optional<std::string> AskPassword(const std::string& question) = 0;
  // `question`, then true only for an answer of yes.
  virtual bool Confirm(const std::string& question) = 0;
  // Tells the user `line` (one line, without its end).
  virtual void Tell(const std::string& line) = 0;
};

// The controlling terminal (/dev/tty, whatever standard input and output are): the password
// is read with echo off, and the terminal's settings are put back after it, also when a
// signal (Ctrl-C) ends the wait. A yes is "y" or "yes" in any case.
PLATFORM_API PasswordPrompt& TerminalPrompt();

// The prompt the log-ins of this process use: `prompt` (a window's dialog) from now on,
// or the terminal again for nullptr. The caller keeps `prompt` alive while it is set.
PLATFORM_API void SetPasswordPrompt(PasswordPrompt* prompt);
PLATFORM_API PasswordPrompt& CurrentPasswordPrompt();

}  // namespace credentials

#endif  // PLATFORM_CREDENTIALS_PASSWORD_PROMPT_H
