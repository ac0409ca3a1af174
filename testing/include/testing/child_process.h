// Running a program under test as a child process of its own: an environment that keeps it
// away from the user's home and desktop, its standard streams in files, its exit status, and
// waiting for what it does to show.
#ifndef TESTING_CHILD_PROCESS_H
#define TESTING_CHILD_PROCESS_H

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// This process's environment ("NAME=value" each) without the variables that lead a program to
// the user's things (HOME, XDG_*, CORVANE_*, MAILDIR) or desktop (DISPLAY, WAYLAND_DISPLAY),
// nor those named in `alsoLeftOut`; then `places`, in the map's order, each "NAME=path".
std::vector<std::string> IsolatedEnvironment(
    const std::map<std::string, std::filesystem::path>& places,
    std::initializer_list<std::string_view> alsoLeftOut = {});

// The places of a home of its own below `dir` ("home", "config", "data", "state", "cache",
// "documents", "registry.db"), by the variables that name them; MAILDIR names "no-maildir",
// which is not there.
std::map<std::string, std::filesystem::path> HomePlacesIn(const std::filesystem::path& dir);

// Where a child's standard streams go, and whether it runs in a session of its own (with no
// controlling terminal, so that nothing is ever asked on the one the tests run from).
struct ChildStreams {
  std::filesystem::path input = "/dev/null";
  int output = -1;                             // a descriptor for standard output; -1: /dev/null
  std::filesystem::path errors = "/dev/null";  // made or emptied
  bool ownSession = false;
};

// Starts `argv` (argv[0] the program's path) with exactly `environment`: its pid, or -1 when
// it cannot be started.
pid_t StartChild(std::vector<std::string> argv, std::vector<std::string> environment,
                 const ChildStreams& streams);

// Starts `argv` with exactly `environment` on a new pseudo-terminal, its controlling terminal
// and standard streams: its pid with `*terminal` the terminal's master side (the caller's to
// close), or -1.
pid_t StartChildInTerminal(std::vector<std::string> argv, std::vector<std::string> environment,
                           int* terminal);

// The exit status of the child `pid` (128 + the signal when killed), or -1 when it does not
// end within `timeout` (it is killed then).
int WaitForChild(pid_t pid, std::chrono::milliseconds timeout = std::chrono::minutes(2));

// Waits until `done` holds, looking every `interval`; false when `timeout` passed first.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::minutes(2),
               std::chrono::milliseconds interval = std::chrono::milliseconds(20));

#endif  // TESTING_CHILD_PROCESS_H
