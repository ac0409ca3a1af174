/*
 * Starts child processes for tests, in a pseudo-terminal or with redirected streams, and waits for
 * them with a time limit. A caller prepares the environment first, starts the child, then hands
 * the pid to the wait, which also reaps it. Both ways of starting build exec's pointer arrays
 * before the child exists, and neither searches PATH, so `argv[0]` must be a path. The wait for a
 * child's exit is one condition given to the general polling loop.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

extern char** environ;

namespace {

// The NULL-ended pointers that exec takes, into `strings`.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  // These pointers borrow the strings' own buffers, so `strings` must outlive the result and stay
  // unchanged until the child has started.
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::vector<std::string> IsolatedEnvironment(
    const std::map<std::string, std::filesystem::path>& places,
    std::initializer_list<std::string_view> alsoLeftOut) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('='));
    if (name == "HOME" || name.starts_with("XDG_") || name.starts_with("CORVANE_") ||
        name == "MAILDIR" || name == "DISPLAY" || name == "WAYLAND_DISPLAY" ||
        std::find(alsoLeftOut.begin(), alsoLeftOut.end(), name) != alsoLeftOut.end()) {
      continue;
    }
    environment.push_back(variable);
  }
  // Added after the filter, which would otherwise drop the new HOME and XDG_ entries along with
  // the inherited ones.
  for (const auto& [name, value] : places) environment.push_back(name + "=" + value.string());
  return environment;
}

std::map<std::string, std::filesystem::path> HomePlacesIn(const std::filesystem::path& dir) {
  return {{"HOME", dir / "home"},
          {"XDG_CONFIG_HOME", dir / "config"},
          {"XDG_DATA_HOME", dir / "data"},
          {"XDG_STATE_HOME", dir / "state"},
          {"XDG_CACHE_HOME", dir / "cache"},
          {"XDG_DOCUMENTS_DIR", dir / "documents"},
          {"CORVANE_REGISTRY", dir / "registry.db"},
          {"MAILDIR", dir / "no-maildir"}};
}

pid_t StartChild(std::vector<std::string> argv, std::vector<std::string> environment,
                 const ChildStreams& streams) {
  const std::vector<char*> args = Pointers(argv);
  const std::vector<char*> env = Pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, streams.input.c_str(), O_RDONLY, 0);
  if (streams.output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, streams.output, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, streams.errors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (streams.ownSession) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  // posix_spawn returns the error itself instead of setting errno, and `pid` is meaningful only
  // when that is 0.
  const int error = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), env.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

pid_t StartChildInTerminal(std::vector<std::string> argv, std::vector<std::string> environment,
                           int* terminal) {
  const std::vector<char*> args = Pointers(argv);
  const std::vector<char*> env = Pointers(environment);
  // The parent gets the terminal's master side in `*terminal` and has to close it. A failed exec
  // shows up later as exit status 127, not as a pid of -1.
  const pid_t pid = ::forkpty(terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
  }
  return pid;
}

int WaitForChild(pid_t pid, std::chrono::milliseconds timeout) {
  int status = 0;
  if (!WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  // A death by signal is reported as shells do: SIGTERM, 15, gives 143. A timeout gives -1 above,
  // so the two stay distinct.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so it gets one try even with a timeout of zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}
