// The client's own messages, on standard error: standard output belongs to the filter.
#ifndef CLIENT_COMMANDS_CONSOLE_H
#define CLIENT_COMMANDS_CONSOLE_H

#include <string>

// "corvane: <sentence>" on a line of standard error.
void Report(const std::string& sentence);

// `sentence` followed by what the registry database says went wrong with it, if anything.
std::string WithDatabaseError(const std::string& sentence);

#endif  // CLIENT_COMMANDS_CONSOLE_H
