// An IMAP account: where the server is, how the connection is secured, and who logs in.
//
// An account is given as an address and options:
//   imaps://USER@HOST[:PORT]  TLS from the first byte, port 993 by default;
//   imap://USER@HOST[:PORT]   port 143 by default, and STARTTLS before the login; a server
//                             that does not offer STARTTLS is refused;
//   imap:// with the insecure-plaintext option: no TLS at all, allowed only to a loopback
//                             address (localhost, 127.0.0.0/8, ::1).
// USER may be percent-encoded ("me%40example.org"); the last '@' ends it. HOST is a name, an
// IPv4 address or an IPv6 address in brackets.
//
// The password is never part of an account: the password command is run (RunPasswordCommand)
// when a connection is opened, and what it prints is used for that login only; or the OAuth2
// token command gives a bearer token (RunTokenCommand); with neither, the password comes from
// the desktop's keyring or the user (log_in.h).
#ifndef PLATFORM_IMAP_ACCOUNT_H
#define PLATFORM_IMAP_ACCOUNT_H

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace imap {

enum class Transport {
  kTls,        // imaps://
  kStartTls,   // imap://
  kPlaintext,  // imap:// with insecure-plaintext, loopback only
};

struct AccountOptions {
  std::string password_command;      // run through /bin/sh -c; its first line is the password
  std::string oauth2_token_command;  // likewise, a bearer token for OAUTHBEARER or XOAUTH2
  std::string ca_file;               // PEM file of the authorities to trust instead of the system's
  std::string fingerprint;  // SHA-256 of the one server certificate to accept (hex, ':' optional)
  bool insecure_plaintext = false;
  std::chrono::seconds connect_timeout{30};
  std::chrono::seconds command_timeout{30};  // for each answer the server owes
};

struct Account {
  std::string name;  // the profile's name, in every error sentence
  Transport transport = Transport::kTls;
  std::string user;
  std::string host;  // without brackets for IPv6
  uint16_t port = 993;
  std::string password_command;
  std::string oauth2_token_command;
  std::string ca_file;
  std::string fingerprint;  // empty, or 32 upper-case hex pairs joined by ':'
  std::chrono::seconds connect_timeout{30};
  std::chrono::seconds command_timeout{30};
};

// The account `name` at `address` with `options`. Throws Error(kInvalidAccount) naming the
// account when the address is not one of the forms above, the port is not 1..65535, the user
// or host is empty, the fingerprint is not 64 hex digits, a time-out is not positive,
// insecure-plaintext is asked for with imaps:// or to a host that is not a loopback address, or
// both a password command and a token command are given.
Account ParseAccount(std::string_view name, std::string_view address,
                     const AccountOptions& options);

// The account's address as ParseAccount takes it (USER percent-encoded where needed).
std::string AccountAddress(const Account& account);

// Whether `host` is a loopback address written as such: "localhost", an IPv4 address in
// 127.0.0.0/8 or "::1".
bool IsLoopbackHost(std::string_view host);

// `fingerprint` (64 hex digits in any case, pairs optionally separated by ':') as 32
// upper-case pairs joined by ':', or empty when it is not such a fingerprint.
std::string NormalizeFingerprint(std::string_view fingerprint);

}  // namespace imap

#endif  // PLATFORM_IMAP_ACCOUNT_H
