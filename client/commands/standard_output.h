// Where the process's standard output goes: the classifier writes its trace lines there, and
// the user chooses whether to see them, keep them in a file or drop them.
#ifndef CLIENT_COMMANDS_STANDARD_OUTPUT_H
#define CLIENT_COMMANDS_STANDARD_OUTPUT_H

#include <string>

#include "command_line.h"

// Points file descriptor 1 where `choice` says; kCommandDefault means `commandDefault`. A file
// is opened for appending (created with mode 0600 when missing). False, with `*error` a
// sentence, when it cannot be opened; standard output is then left as it was. Discarded output
// also leaves std::cout failed, so that nothing is formatted for it; a file clears that state.
bool RouteStandardOutput(const OutputChoice& choice, OutputChoice::Destination commandDefault,
                         std::string* error);

#endif  // CLIENT_COMMANDS_STANDARD_OUTPUT_H
