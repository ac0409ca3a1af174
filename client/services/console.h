// The client's own messages, on standard error: standard output belongs to the filter.
#ifndef CLIENT_COMMANDS_CONSOLE_H
#define CLIENT_COMMANDS_CONSOLE_H

#include <optional>
#include <string>

// "corvane: <sentence>" on a line of standard error.
void Report(const std::string& sentence);

// `sentence` followed by what the registry database says went wrong with it, if anything and
// if `sentence` does not say it already.
std::string WithDatabaseError(const std::string& sentence);

// When the registry database itself failed (locked, read-only, damaged) on the last call that
// reached it: `what`, then the registry's own sentence saying why. Nothing otherwise, so that
// a caller tells a value that is missing from a database that cannot be read.
std::optional<std::string> RegistryFailure(const std::string& what);

#endif  // CLIENT_COMMANDS_CONSOLE_H
