// The password or the OAuth2 bearer token of an account, from the command the user gave for it.
#ifndef PLATFORM_IMAP_PASSWORD_COMMAND_H
#define PLATFORM_IMAP_PASSWORD_COMMAND_H

#include <string>

#include "platform/imap/account.h"

namespace imap {

// Runs the account's password command through /bin/sh -c, with the caller's standard input
// and standard error (so that it may ask the user), and gives the first line of its standard
// output without the line end. Throws Error(kPasswordCommand) naming the account, never the
// output, when there is no command, it cannot be run, it exits with a failure or a signal, or
// its first line is empty. The caller keeps the result no longer than a login.
std::string RunPasswordCommand(const Account& account);

// The same for the account's OAuth2 token command: its first line is a bearer token.
std::string RunTokenCommand(const Account& account);

}  // namespace imap

#endif  // PLATFORM_IMAP_PASSWORD_COMMAND_H
