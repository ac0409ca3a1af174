// A logged-in connection to an account, with the credential the account's settings lead to.
//
// - An OAuth2 token command: its bearer token. A token the server refuses is asked for once
//   more (run again: a token may have expired), and a second refusal is the error.
// - A password command: its password.
// - Neither: the password from this process's earlier login, the desktop's Secret Service
//   or the user (credentials::PasswordSource); a remembered or kept password that is refused
//   leads to asking the user. Without a Secret Service that keeps one and with nobody to ask,
//   Error(kPasswordCommand) says how to give a password.
#ifndef PLATFORM_IMAP_LOG_IN_H
#define PLATFORM_IMAP_LOG_IN_H

#include <memory>

#include "platform/imap/account.h"
#include "platform/imap/connection.h"

namespace credentials {
class PasswordSource;
}

namespace imap {

// Throws what Connection::Open and the commands throw (kPasswordCommand, kLoginRefused, ...).
std::unique_ptr<Connection> LogIn(const Account& account);
// The same with `passwords` in place of the process's one source (for tests).
std::unique_ptr<Connection> LogIn(const Account& account, credentials::PasswordSource& passwords);

}  // namespace imap

#endif  // PLATFORM_IMAP_LOG_IN_H
