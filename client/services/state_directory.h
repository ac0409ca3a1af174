// The directory where corvane keeps what is neither settings nor mail (the last scans, the
// run locks): $XDG_STATE_HOME/corvane, or ~/.local/state/corvane.
#ifndef CLIENT_COMMANDS_STATE_DIRECTORY_H
#define CLIENT_COMMANDS_STATE_DIRECTORY_H

#include <optional>
#include <string>

// Its path; nothing when neither XDG_STATE_HOME (absolute) nor HOME is set.
std::optional<std::string> StateDirectory();

// Makes `path` and its missing parents, each with mode 0700. False, with errno, when it cannot.
bool MakeDirectories(const std::string& path);

#endif  // CLIENT_COMMANDS_STATE_DIRECTORY_H
