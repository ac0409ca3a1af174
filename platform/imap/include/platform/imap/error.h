// The failures of an IMAP account, each one sentence that names the account.
//
// Every function of this library reports a failure by throwing imap::Error. Its what() is a
// sentence a user understands as it stands ("IMAP account "work": the server refused the user
// name or password."); kind() lets the caller choose what to do. No message ever holds a
// password: the sentences are made here, from the account's name, host and port and from what
// the server said about a command other than LOGIN.
#ifndef PLATFORM_IMAP_ERROR_H
#define PLATFORM_IMAP_ERROR_H

#include <stdexcept>
#include <string>

namespace imap {

enum class ErrorKind {
  kInvalidAccount,     // the account's address or options cannot be used
  kPasswordCommand,    // no password or token: its command failed or printed nothing, or
                       // nothing else gave one (no keyring kept one, nobody could be asked)
  kUnreachable,        // the host is unknown or does not accept a connection
  kTimedOut,           // the host stopped answering within the time-out
  kCertificate,        // the server's certificate cannot be verified or does not match
  kLoginRefused,       // the server refused the user name or the password or token
  kMissingCapability,  // the server lacks what a command needs
  kCommandRefused,     // the server answered NO or BAD to a command
  kConnectionLost,     // the connection broke, or the server's answer made no sense
};

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& sentence) : std::runtime_error(sentence), kind_(kind) {}

  ErrorKind kind() const { return kind_; }
  // For kCertificate: the SHA-256 fingerprint of the certificate the server showed, in the
  // form that the fingerprint option accepts; empty otherwise.
  const std::string& fingerprint() const { return fingerprint_; }

  static Error Certificate(const std::string& sentence, const std::string& fingerprint) {
    Error error(ErrorKind::kCertificate, sentence);
    error.fingerprint_ = fingerprint;
    return error;
  }

 private:
  ErrorKind kind_;
  std::string fingerprint_;
};

}  // namespace imap

#endif  // PLATFORM_IMAP_ERROR_H
