/*
 * Opens a logged-in connection with a secret whose source the account decides: a token command
 * comes before a password command, and the PasswordSource is used only when both are empty. Each
 * path overwrites its own copy of the secret when it is done. Only a refused login can lead to
 * another try; other errors go straight to the caller.
 */
#include "platform/imap/log_in.h"

#include <algorithm>
#include <string>

#include "account_text.h"
#include "platform/credentials/password_source.h"
#include "platform/imap/error.h"
#include "platform/imap/password_command.h"

namespace imap {
namespace {

// Clears a secret when it goes out of scope, however the login ends.
struct Secret {
  std::string text;
  ~Secret() { std::fill(text.begin(), text.end(), '\0'); }
};

std::unique_ptr<Connection> LogInWithToken(const Account& account) {
  // The command runs anew on each attempt, as a refused token may merely have expired. A second
  // refusal is thrown, so it runs at most twice.
  for (int attempt = 1;; ++attempt) {
    Secret token{RunTokenCommand(account)};
    try {
      return Connection::Open(account, Credential{Credential::Kind::kBearerToken, token.text});
    } catch (const Error& error) {
      if (error.kind() != ErrorKind::kLoginRefused || attempt == 2) throw;
    }
  }
}

std::unique_ptr<Connection> LogInWithOwnPassword(const Account& account,
                                                 credentials::PasswordSource& passwords) {
  const credentials::AccountId id{account.user, account.host, account.port};
  // Tells the source that its last candidate failed, and picks the message when none is left: on
  // the first pass no password was found, later the server refused what was tried.
  for (bool after_refusal = false;; after_refusal = true) {
    std::optional<credentials::PasswordSource::Candidate> candidate =
        passwords.Next(id, after_refusal);
    if (!candidate) {
      if (after_refusal)
        throw Error(ErrorKind::kLoginRefused,
                    AccountPrefix(account.name) + "the server refused the user name or password.");
      if (passwords.CanAsk()) {
        throw Error(
            ErrorKind::kPasswordCommand,
            AccountPrefix(account.name) + "no password was given, so corvane did not log in.");
      }
      throw Error(ErrorKind::kPasswordCommand,
                  AccountPrefix(account.name) +
                      "no password: there is no terminal to ask for it on and no desktop keyring "
                      "(Secret Service) that keeps it; give a command that prints it with "
                      "corvane profile add " +
                      account.name + " " + AccountAddress(account) + " --password-command CMD.");
    }
    // Declared after the candidate it refers to, so that it is destroyed first; it clears the
    // password on return, on throw and before the next pass.
    struct Wiper {
      std::string& text;
      ~Wiper() { std::fill(text.begin(), text.end(), '\0'); }
    } wiper{candidate->password};
    try {
      std::unique_ptr<Connection> connection = Connection::Open(account, candidate->password);
      // Told only after the login worked, and before the wiper clears the password.
      passwords.Accepted(id, *candidate);
      return connection;
    } catch (const Error& error) {
      if (error.kind() != ErrorKind::kLoginRefused) throw;
      passwords.Refused(id);
      // A typed password that is refused is the user's mistake to hear of, not to be asked again.
      if (candidate->origin == credentials::PasswordSource::Origin::kAsked) throw;
    }
  }
}

}  // namespace

std::unique_ptr<Connection> LogIn(const Account& account, credentials::PasswordSource& passwords) {
  if (!account.oauth2_token_command.empty()) return LogInWithToken(account);
  if (!account.password_command.empty()) {
    Secret password{RunPasswordCommand(account)};
    return Connection::Open(account, password.text);
  }
  return LogInWithOwnPassword(account, passwords);
}

std::unique_ptr<Connection> LogIn(const Account& account) {
  return LogIn(account, credentials::ProcessPasswordSource());
}

}  // namespace imap
