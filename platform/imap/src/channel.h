// The byte stream under an IMAP session: a TCP connection, made secure by our own GnuTLS
// session (at once, or later for STARTTLS) whose server certificate we verify ourselves.
//
// Each read and write waits at most the account's command time-out; a read or write that
// fails says why in failure(), for the error sentence.
#ifndef PLATFORM_IMAP_CHANNEL_H
#define PLATFORM_IMAP_CHANNEL_H

#include <gnutls/gnutls.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/imap/account.h"

namespace imap {

class Channel {
 public:
  enum class Failure { kNone, kTimedOut, kClosed, kBroken };

  // Connects to the account's host and port within its connect time-out, to a loopback
  // address only for a plaintext account. Throws Error(kUnreachable) or Error(kTimedOut).
  static std::unique_ptr<Channel> Connect(const Account& account);

  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // The TLS handshake on the connection, then the verification of the server's certificate
  // (see connection.h), before anything else is sent. Throws Error(kInvalidAccount) for an
  // unusable CA file, Error(kCertificate), Error(kTimedOut) or Error(kConnectionLost).
  void StartTls();

  // Like read(2) and write(2): the bytes moved, else -1 with failure() set.
  ssize_t Read(void* buffer, std::size_t size);
  ssize_t Write(const void* buffer, std::size_t size);

  // Whether bytes are waiting already decrypted, which the socket's readiness does not show.
  bool HasPendingInput() const;
  // Waits until the socket has input or `timeout` passes; true when it has input.
  bool WaitForInput(std::chrono::milliseconds timeout) const;

  Failure failure() const { return failure_; }
  int fd() const { return fd_; }

 private:
  Channel(const Account& account, int fd);
  void VerifyCertificate();

  const Account account_;  // a copy: the channel may outlive the caller's
  int fd_;
  gnutls_certificate_credentials_t credentials_ = nullptr;
  gnutls_session_t tls_ = nullptr;
  Failure failure_ = Failure::kNone;
};

}  // namespace imap

#endif  // PLATFORM_IMAP_CHANNEL_H
