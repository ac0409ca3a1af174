/*
 * Opens the TCP connection for an account, lays a GnuTLS client session over it on request, and
 * moves bytes with bounded waits. Connect tries the resolved addresses in turn and returns a
 * Channel that owns the socket; StartTls then fills in tls_, runs the handshake and ends by
 * checking the certificate. Read, Write and HasPendingInput test whether tls_ is null, so one
 * object serves both before and after a STARTTLS upgrade. Setup problems are thrown as Error,
 * while Read and Write return -1 and leave the cause in failure_.
 */
#include "channel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gnutls/x509.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "account_text.h"
#include "platform/imap/error.h"

namespace imap {
namespace {

using Clock = std::chrono::steady_clock;

bool IsLoopbackAddress(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
  }
  return false;
}

// inet_pton returns 1 only for a complete numeric address, so "::1" matches and a DNS name does
// not. The buffer is sized for IPv6 and its contents are dropped.
bool IsAddressLiteral(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

std::string Seconds(std::chrono::seconds seconds) { return std::to_string(seconds.count()) + " s"; }

// Connects `fd` to `address` by `deadline`: 0, or the errno of the failure (ETIMEDOUT when
// the deadline passed).
int ConnectBy(int fd, const addrinfo& address, Clock::time_point deadline) {
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  // EINPROGRESS is the normal answer of a non-blocking socket; any other errno is final for this
  // address.
  if (errno != EINPROGRESS) return errno;
  for (;;) {
    // Worked out afresh on each pass, so that signals interrupting poll cannot stretch the wait.
    // The cast truncates: less than 1 ms left counts as expired.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd waiting{fd, POLLOUT, 0};
    int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    // A writable socket only says that the attempt is over. SO_ERROR holds its outcome, 0 when
    // connected.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
  }
}

// Gives 32 upper-case hex pairs joined by colons, 95 characters in all; byte 0x3F becomes "3F".
// VerifyCertificate compares this text exactly, so the account's fingerprint must be written the
// same way.
std::string FingerprintOf(const gnutls_datum_t& certificate) {
  unsigned char digest[32];
  std::size_t size = sizeof digest;
  if (gnutls_fingerprint(GNUTLS_DIG_SHA256, &certificate, digest, &size) != 0 ||
      size != sizeof digest)
    return {};
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char byte : digest) {
    if (!text.empty()) text += ':';
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

// Several bits may be set at once and the first match wins, so the order of the tests decides what
// the user reads: an expired certificate for another host is reported as made out to another host.
std::string ReasonOf(unsigned status) {
  if (status & GNUTLS_CERT_UNEXPECTED_OWNER) return "it is made out to another host";
  if (status & GNUTLS_CERT_SIGNER_NOT_FOUND)
    return "it is not signed by an authority the account trusts";
  if (status & GNUTLS_CERT_EXPIRED) return "it has expired";
  if (status & GNUTLS_CERT_NOT_ACTIVATED) return "it is not valid yet";
  if (status & GNUTLS_CERT_REVOKED) return "it has been revoked";
  if (status & GNUTLS_CERT_INSECURE_ALGORITHM) return "it is signed with an insecure algorithm";
  return "it is not trusted";
}

}  // namespace

std::unique_ptr<Channel> Channel::Connect(const Account& account) {
  const std::string prefix = AccountPrefix(account.name);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  int resolved =
      ::getaddrinfo(account.host.c_str(), std::to_string(account.port).c_str(), &hints, &addresses);
  if (resolved != 0) {
    throw Error(ErrorKind::kUnreachable, prefix + "the host " + account.host +
                                             " cannot be found (" + gai_strerror(resolved) + ").");
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(addresses, &freeaddrinfo);

  // One deadline covers all addresses, so a host with several of them does not multiply the wait.
  const Clock::time_point deadline = Clock::now() + account.connect_timeout;
  // Stands when no address is tried at all, as when a plaintext account's host resolves only to
  // addresses of other machines.
  int last_error = EADDRNOTAVAIL;
  for (const addrinfo* address = addresses; address != nullptr; address = address->ai_next) {
    // Plain IMAP carries the password in the clear: only to this machine.
    if (account.transport == Transport::kPlaintext && !IsLoopbackAddress(address->ai_addr))
      continue;
    // Non-blocking so that ConnectBy can wait with poll; close-on-exec so that programs started
    // later do not inherit the connection.
    int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                      address->ai_protocol);
    if (fd < 0) {
      last_error = errno;
      continue;
    }
    last_error = ConnectBy(fd, *address, deadline);
    if (last_error != 0) {
      ::close(fd);
      if (last_error == ETIMEDOUT) break;
      continue;
    }
    // Blocking from here on, each read and write bounded by the command time-out.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // When these socket time-outs pass, blocking calls fail with EAGAIN, which GnuTLS reports as
    // GNUTLS_E_AGAIN. StartTls and Write rely on that to recognise a time-out.
    timeval timeout{static_cast<time_t>(account.command_timeout.count()), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // Without this, a short command could be held back until the server acknowledges earlier data.
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return std::unique_ptr<Channel>(new Channel(account, fd));
  }
  std::string where = account.host + " on port " + std::to_string(account.port);
  if (last_error == ETIMEDOUT) {
    throw Error(ErrorKind::kTimedOut, prefix + where + " did not answer within " +
                                          Seconds(account.connect_timeout) + ".");
  }
  throw Error(ErrorKind::kUnreachable,
              prefix + where + " does not answer (" + std::strerror(last_error) + ").");
}

Channel::Channel(const Account& account, int fd) : account_(account), fd_(fd) {}

// The session refers to the credentials, so it goes first. Either may still be null if StartTls
// never ran or threw halfway.
Channel::~Channel() {
  if (tls_ != nullptr) gnutls_deinit(tls_);
  if (credentials_ != nullptr) gnutls_certificate_free_credentials(credentials_);
  ::close(fd_);
}

// Call it once per channel, since it fills credentials_ and tls_ without looking at earlier
// values. After a throw the destructor frees whatever was already allocated.
void Channel::StartTls() {
  const std::string prefix = AccountPrefix(account_.name);
  auto tls_failed = [&](int result) {
    return Error(ErrorKind::kConnectionLost, prefix + "the TLS handshake with " + account_.host +
                                                 " failed (" + gnutls_strerror(result) + ").");
  };
  int result = gnutls_certificate_allocate_credentials(&credentials_);
  if (result < 0) throw tls_failed(result);
  if (!account_.ca_file.empty()) {
    // The call returns the number of certificates loaded, so 0 is as much a failure as a negative
    // code.
    if (gnutls_certificate_set_x509_trust_file(credentials_, account_.ca_file.c_str(),
                                               GNUTLS_X509_FMT_PEM) <= 0) {
      throw Error(ErrorKind::kInvalidAccount, prefix + "the CA file " + account_.ca_file +
                                                  " holds no certificate that can be read.");
    }
  } else if (account_.fingerprint.empty()) {
    // Needed only when neither a CA file nor a fingerprint is given: with a fingerprint,
    // VerifyCertificate decides before any trust store is consulted.
    gnutls_certificate_set_x509_system_trust(credentials_);
  }
  if ((result = gnutls_init(&tls_, GNUTLS_CLIENT)) < 0 ||
      (result = gnutls_set_default_priority(tls_)) < 0 ||
      (result = gnutls_credentials_set(tls_, GNUTLS_CRD_CERTIFICATE, credentials_)) < 0) {
    throw tls_failed(result);
  }
  // Server name indication is defined for DNS names only, so a numeric host sends none.
  if (!IsAddressLiteral(account_.host)) {
    gnutls_server_name_set(tls_, GNUTLS_NAME_DNS, account_.host.data(), account_.host.size());
  }
  gnutls_transport_set_int(tls_, fd_);
  // Interruptions and non-fatal results, such as a warning alert, resume the handshake.
  // GNUTLS_E_AGAIN leaves the loop, because on this blocking socket it means that the command
  // time-out passed.
  do {
    result = gnutls_handshake(tls_);
  } while (result == GNUTLS_E_INTERRUPTED ||
           (result < 0 && result != GNUTLS_E_AGAIN && !gnutls_error_is_fatal(result)));
  if (result == GNUTLS_E_AGAIN) {
    throw Error(ErrorKind::kTimedOut, prefix + account_.host + " did not answer within " +
                                          Seconds(account_.command_timeout) + ".");
  }
  if (result < 0) throw tls_failed(result);
  VerifyCertificate();
}

void Channel::VerifyCertificate() {
  const std::string prefix = AccountPrefix(account_.name) + "the certificate of " + account_.host;
  unsigned count = 0;
  const gnutls_datum_t* chain = gnutls_certificate_get_peers(tls_, &count);
  if (chain == nullptr || count == 0) {
    throw Error::Certificate(prefix + " is missing: the server showed none.", "");
  }
  const std::string fingerprint = FingerprintOf(chain[0]);
  // A fingerprint in the account is the sole test: issuer, dates and host name are not examined,
  // and a mismatch throws even if an authority signed the certificate.
  if (!account_.fingerprint.empty()) {
    if (fingerprint == account_.fingerprint) return;
    throw Error::Certificate(
        prefix + " does not have the fingerprint the account accepts: its SHA-256 fingerprint is " +
            fingerprint + ", which --fingerprint " + fingerprint +
            " accepts if the server's certificate was replaced on purpose.",
        fingerprint);
  }
  unsigned status = 0;
  // Checks the chain and the host name together. A negative result means that the check itself
  // failed, so a status is forced that cannot pass for verified.
  int result = gnutls_certificate_verify_peers3(tls_, account_.host.c_str(), &status);
  if (result < 0) status = GNUTLS_CERT_INVALID;
  if (status == 0) return;
  throw Error::Certificate(
      prefix + " cannot be verified (" + ReasonOf(status) + "); its SHA-256 fingerprint is " +
          fingerprint + ", and --fingerprint " + fingerprint + " accepts exactly this certificate.",
      fingerprint);
}

// Returns as soon as some bytes arrive, perhaps fewer than `size`. The deadline spans the whole
// call, so records without data do not prolong it.
ssize_t Channel::Read(void* buffer, std::size_t size) {
  const Clock::time_point deadline = Clock::now() + account_.command_timeout;
  for (;;) {
    // Wait ourselves: TLS may also answer "again" for a record that held no data (a session
    // ticket), which is no time-out.
    if (!HasPendingInput()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || !WaitForInput(left)) {
        failure_ = Failure::kTimedOut;
        return -1;
      }
    }
    ssize_t got =
        tls_ != nullptr ? gnutls_record_recv(tls_, buffer, size) : ::recv(fd_, buffer, size, 0);
    if (got > 0) return got;
    if (tls_ != nullptr) {
      if (got == GNUTLS_E_INTERRUPTED || got == GNUTLS_E_AGAIN) continue;
      if (got < 0 && !gnutls_error_is_fatal(static_cast<int>(got))) continue;
      // Zero is an orderly end; a premature termination is a peer that dropped TCP without closing
      // TLS. Both count as closed.
      failure_ =
          got == 0 || got == GNUTLS_E_PREMATURE_TERMINATION ? Failure::kClosed : Failure::kBroken;
    } else {
      if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      failure_ = got == 0 ? Failure::kClosed : Failure::kBroken;
    }
    return -1;
  }
}

// Sends everything or fails: after an error the result is -1 even if part has gone out. The
// time-out bounds each send, not the whole call.
ssize_t Channel::Write(const void* buffer, std::size_t size) {
  const char* bytes = static_cast<const char*>(buffer);
  std::size_t written = 0;
  while (written < size) {
    ssize_t sent = tls_ != nullptr ? gnutls_record_send(tls_, bytes + written, size - written)
                                   : ::send(fd_, bytes + written, size - written, MSG_NOSIGNAL);
    if (sent > 0) {
      written += static_cast<std::size_t>(sent);
      continue;
    }
    // `written` is unchanged here, so the retry passes the same data again, as GnuTLS requires
    // after an interruption.
    if (tls_ != nullptr ? sent == GNUTLS_E_INTERRUPTED : (sent < 0 && errno == EINTR)) continue;
    bool timed_out =
        tls_ != nullptr ? sent == GNUTLS_E_AGAIN : (errno == EAGAIN || errno == EWOULDBLOCK);
    failure_ = timed_out ? Failure::kTimedOut : Failure::kBroken;
    return -1;
  }
  return static_cast<ssize_t>(written);
}

bool Channel::HasPendingInput() const {
  return tls_ != nullptr && gnutls_record_check_pending(tls_) > 0;
}

bool Channel::WaitForInput(std::chrono::milliseconds timeout) const {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd waiting{fd_, POLLIN, 0};
    // A negative time-out would make poll wait forever, hence the floor of 0, which still checks
    // the socket once.
    int ready = ::poll(&waiting, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    return ready != 0;  // an error shows as input, for the read that follows to report
  }
}

}  // namespace imap
