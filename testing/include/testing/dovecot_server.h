// A real Dovecot IMAP server for one test fixture, started from Debian's packages on free
// loopback ports, with everything it needs in a temporary directory of its own: its
// configuration, a test CA and a server certificate for localhost and 127.0.0.1, a
// passwd-file with one user and a plain password, that user's Maildir, its runtime and state
// directories and its log. No system service is used and nothing outside that directory is
// written. The server is stopped (doveadm -c CONF stop) when the object is destroyed.
//
// Run as root, Dovecot gives the mail to the uid of "nobody" (its directory enterable by
// Dovecot's own users: mode 0755 up the path); run as another user, everything is that
// user's. The daemon keeps its standard streams, so they are /dev/null, never a pipe.
#ifndef TESTING_DOVECOT_SERVER_H
#define TESTING_DOVECOT_SERVER_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class TempDir;

struct DovecotOptions {
  bool hide_move = false;  // announce every capability but MOVE
  bool dot_separator =
      false;                 // hierarchy delimiter "." and the personal namespace's prefix "INBOX."
  bool without_tls = false;  // no TLS at all: no imaps port, no STARTTLS
  // The OAuth2 mechanisms offered besides LOGIN ("oauthbearer xoauth2", "xoauth2"), their
  // bearer tokens checked by Dovecot itself as JWTs signed with a key of the test's (Token()).
  const char* oauth2_mechanisms = nullptr;
};

class DovecotServer {
 public:
  // Whether dovecot, doveadm and certtool are installed; tests skip themselves without them.
  static bool Installed();

  // Starts the server; throws std::runtime_error with the log's end when it does not start.
  explicit DovecotServer(const DovecotOptions& options = {});
  ~DovecotServer();
  DovecotServer(const DovecotServer&) = delete;
  DovecotServer& operator=(const DovecotServer&) = delete;

  uint16_t imaps_port() const { return imaps_port_; }  // TLS from the start
  uint16_t imap_port() const { return imap_port_; }    // STARTTLS (or none, without_tls)
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  // A bearer token for user() that the server takes (valid for an hour), or one it refuses
  // (signed with another key).
  std::string Token(bool accepted = true) const;
  // The CA that signed the server's certificate, an unrelated CA, and the SHA-256 fingerprint
  // of the server's certificate (upper-case pairs joined by ':').
  std::string ca_file() const;
  std::string other_ca_file() const;
  const std::string& fingerprint() const { return fingerprint_; }
  std::filesystem::path directory() const;
  std::string Log() const;

 private:
  void MakeCertificates();
  void WriteConfiguration(const DovecotOptions& options);
  void WriteOAuth2Key();

  std::unique_ptr<TempDir> dir_;
  std::string configuration_;
  uint16_t imaps_port_ = 0;
  uint16_t imap_port_ = 0;
  std::string user_ = "alice";
  std::string password_ = "correct horse battery staple";
  std::string fingerprint_;
};

#endif  // TESTING_DOVECOT_SERVER_H
