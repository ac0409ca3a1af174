/*
 * Runs an account's password or token command with /bin/sh and returns the first line it prints,
 * without its line end. The child writes into a pipe that the parent reads to the end before it
 * waits for the child. A command that is not set, cannot start, fails or prints nothing ends in an
 * Error of kind kPasswordCommand that names the account and not the output.
 */
#include "platform/imap/password_command.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "account_text.h"
#include "platform/imap/error.h"

namespace imap {

namespace {

// `what` names the command and what it prints in the sentences: "password", "token".
std::string RunSecretCommand(const Account& account, const std::string& command,
                             const std::string& what) {
  auto failed = [&](const std::string& why) {
    return Error(ErrorKind::kPasswordCommand,
                 AccountPrefix(account.name) + "the " + what + " command " + why);
  };
  if (command.empty()) {
    throw Error(ErrorKind::kPasswordCommand,
                AccountPrefix(account.name) + "no " + what + " command is set.");
  }
  int pipe_ends[2];
  // The flag closes both ends when the shell starts; the copy that dup2 makes on standard output
  // does not inherit it and stays open.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
    throw failed(std::string("could not be started (") + std::strerror(errno) + ").");
  pid_t pid = ::fork();
  if (pid < 0) {
    // Saved because close may change errno.
    int error = errno;
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    throw failed(std::string("could not be started (") + std::strerror(error) + ").");
  }
  if (pid == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);

  // Read all of it, so that the command never blocks on a full pipe, but keep the first line.
  std::string output;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // The block with the newline is kept whole, so the text behind the line is cut off further
    // down.
    if (output.find('\n') == std::string::npos)
      output.append(buffer, static_cast<std::size_t>(got));
  }
  std::memset(buffer, 0, sizeof buffer);
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  std::string password = output.substr(0, output.find('\n'));
  std::fill(output.begin(), output.end(), '\0');
  // A line that ended in CR LF must not leave the CR in the secret.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (WIFSIGNALED(status))
    throw failed("was ended by signal " + std::to_string(WTERMSIG(status)) + ".");
  // Checked even when something was printed, so that the output of a failed command is never used
  // as a secret.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw failed("failed with exit status " + std::to_string(WEXITSTATUS(status)) + ".");
  }
  if (password.empty()) throw failed("printed no " + what + ".");
  return password;
}

}  // namespace

std::string RunPasswordCommand(const Account& account) {
  return RunSecretCommand(account, account.password_command, "password");
}

std::string RunTokenCommand(const Account& account) {
  return RunSecretCommand(account, account.oauth2_token_command, "token");
}

}  // namespace imap
