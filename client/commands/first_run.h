// What a command that connects the add-in needs in place, made on the first run so that
// `corvane scan` works at once:
//   - a default mail profile: when there is none (or it names no profile), a profile
//     "Default" for $MAILDIR, else ~/Maildir, which must be a Maildir (cur/ and new/), is
//     made (an existing "Default" is kept as it is) and becomes the default;
//   - the Corvane add-in registered: when its class or its entry in the client's add-in list
//     is missing, it is registered from the library beside the program.
#ifndef CLIENT_COMMANDS_FIRST_RUN_H
#define CLIENT_COMMANDS_FIRST_RUN_H

#include <functional>
#include <string>

// Makes what is missing, telling `note` one sentence per thing made. False, with `*error` a
// sentence saying what to do, when something cannot be made.
bool PrepareFirstRun(const std::function<void(const std::string&)>& note, std::string* error);

#endif  // CLIENT_COMMANDS_FIRST_RUN_H
