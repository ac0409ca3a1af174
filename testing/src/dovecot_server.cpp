/*
 * Runs a private Dovecot on loopback ports for tests, with its configuration, certificates, mail
 * and logs in one temporary directory. Construction makes the certificates, picks ports, writes
 * the configuration and starts the server, in that order, because each step uses files or numbers
 * from the ones before. The helper programs append their output to a common log, which becomes
 * part of the exception's text when a step fails. Tokens for OAuth2 logins are signed here with
 * the same key that the server reads from its key directory. Destruction stops the server while
 * the directory still exists.
 */
#include "testing/dovecot_server.h"

#include <fcntl.h>
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <thread>
#include <vector>

#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Looks in fixed system directories rather than PATH, since an ordinary user's PATH may lack the
// sbin ones where daemons live. The result is empty when no directory has the program.
std::string FindProgram(const std::string& name) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
    fs::path candidate = fs::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// Runs `argv` with standard input from /dev/null and its output appended to `log`; its exit
// status, or -1 when it did not exit.
int Run(const std::vector<std::string>& argv, const std::string& log) {
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    // execv needs the null at the end to know where the arguments stop. It returns only on
    // failure, and the child then leaves with status 127.
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  // A signal handled in this process can interrupt the wait; the child is still running then, so
  // wait again.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Port 0 in the zeroed address makes the kernel choose a free port, and getsockname tells which.
// The socket is closed before returning so that Dovecot can bind the number, which leaves a short
// time in which another process can take it.
uint16_t FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no free loopback port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

bool Accepts(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return accepted;
}

// The digest covers the DER bytes, not the PEM text. It is written as upper-case hex pairs with
// colons between them: 32 bytes give 64 digits and 31 colons, 95 characters.
std::string Sha256Fingerprint(const std::string& pem_file) {
  std::string pem = ReadTextFile(pem_file);
  gnutls_datum_t text{reinterpret_cast<unsigned char*>(pem.data()),
                      static_cast<unsigned>(pem.size())};
  gnutls_datum_t der{};
  if (gnutls_pem_base64_decode2("CERTIFICATE", &text, &der) != 0)
    throw std::runtime_error("unreadable " + pem_file);
  unsigned char digest[32];
  std::size_t size = sizeof digest;
  int result = gnutls_fingerprint(GNUTLS_DIG_SHA256, &der, digest, &size);
  // Freed before the result is looked at, so that the throw below does not leak it.
  gnutls_free(der.data);
  if (result != 0) throw std::runtime_error("no fingerprint of " + pem_file);
  static const char kHex[] = "0123456789ABCDEF";
  std::string fingerprint;
  for (unsigned char byte : digest) {
    if (!fingerprint.empty()) fingerprint += ':';
    fingerprint += kHex[byte >> 4];
    fingerprint += kHex[byte & 15];
  }
  return fingerprint;
}

// The key the server checks tokens with, and the one a refused token is signed with.
constexpr const char* kTokenKey = "corvane test key for HS256 tokens";
// This one is not written to the server's key directory, so a signature made with it does not
// match there.
constexpr const char* kOtherTokenKey = "some other key";

// Takes three bytes at a time as a 24-bit group and writes it as four 6-bit digits. The single
// byte "M", 0x4D, becomes the group 0x4D0000, whose first two digits are 19 and 16: "TQ", and
// "TQ==" when padded. With `url` the last two digits of the alphabet differ and the padding is
// left out, as JWT requires.
std::string Base64(const std::string& bytes, bool url) {
  const char* digits = url ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                           : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The cast to unsigned char keeps bytes of 0x80 and above from being sign-extended over the
    // rest of the group.
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    const std::size_t left = bytes.size() - i;
    text += digits[(group >> 18) & 63];
    text += digits[(group >> 12) & 63];
    if (left > 1) text += digits[(group >> 6) & 63];
    if (left > 2) text += digits[group & 63];
    // One byte left needs two signs, two bytes need one, and a full group none.
    if (!url) text.append(left > 2 ? 0 : 3 - left, '=');
  }
  return text;
}

// Dovecot's capabilities after a login, as this version announces them, less MOVE.
constexpr const char* kCapabilitiesWithoutMove =
    "IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE IDLE SORT SORT=DISPLAY THREAD=REFERENCES "
    "THREAD=REFS "
    "THREAD=ORDEREDSUBJECT MULTIAPPEND URL-PARTIAL CATENATE UNSELECT CHILDREN NAMESPACE UIDPLUS "
    "LIST-EXTENDED "
    "I18NLEVEL=1 CONDSTORE QRESYNC ESEARCH ESORT SEARCHRES WITHIN CONTEXT=SEARCH LIST-STATUS "
    "BINARY "
    "SNIPPET=FUZZY PREVIEW=FUZZY PREVIEW STATUS=SIZE SAVEDATE LITERAL+ NOTIFY SPECIAL-USE";

}  // namespace

// certtool counts as well because the certificates are made anew for each server that uses TLS.
bool DovecotServer::Installed() {
  return !FindProgram("dovecot").empty() && !FindProgram("doveadm").empty() &&
         !FindProgram("certtool").empty();
}

DovecotServer::DovecotServer(const DovecotOptions& options) : dir_(std::make_unique<TempDir>()) {
  // Dovecot's unprivileged processes must be able to enter the directory.
  fs::permissions(dir_->path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  configuration_ = dir_->File("dovecot.conf");
  if (!options.without_tls) MakeCertificates();
  // A port another process takes between our look and Dovecot's bind makes it fail: try again.
  for (int attempt = 0;; ++attempt) {
    // Both ports are chosen again on each attempt, before the configuration that names them is
    // written. 0 stands for no TLS port.
    imaps_port_ = options.without_tls ? 0 : FreeLoopbackPort();
    imap_port_ = FreeLoopbackPort();
    WriteConfiguration(options);
    if (Run({FindProgram("dovecot"), "-c", configuration_}, dir_->File("commands.log")) == 0) {
      // The master listens before it goes to the background; this only makes sure of it.
      for (int wait = 0; wait < 500 && !Accepts(imap_port_); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (Accepts(imap_port_)) return;
      // A master that started but does not answer must be stopped here: the next attempt uses the
      // same directories, and after a throw no destructor would run to stop it.
      Run({FindProgram("doveadm"), "-c", configuration_, "stop"}, dir_->File("commands.log"));
    }
    // Attempts count from 0, so the third failure is the last.
    if (attempt == 2) {
      throw std::runtime_error(
          "Dovecot did not start: " + ReadTextFile(dir_->File("commands.log")) + Log());
    }
  }
}

// The body runs before the members are destroyed, so doveadm still finds the configuration in
// `dir_`. The result is ignored, as a destructor has nobody to report it to.
DovecotServer::~DovecotServer() {
  Run({FindProgram("doveadm"), "-c", configuration_, "stop"}, dir_->File("commands.log"));
}

// Builds a JWT: header, claims and signature, each in unpadded URL Base64, joined by dots. A token
// that is to be refused differs only in its signing key; its claims are as valid as those of an
// accepted one, so the signature alone decides.
std::string DovecotServer::Token(bool accepted) const {
  const long now = static_cast<long>(std::time(nullptr));
  const std::string header = Base64(R"({"alg":"HS256","typ":"JWT"})", true);
  // `nbf` lies a minute back, so a small difference in time does not make the token too early; it
  // expires after an hour. The user name goes in unescaped and must hold no quotes or backslashes.
  const std::string claims = Base64("{\"sub\":\"" + user_ + "\",\"iat\":" + std::to_string(now) +
                                        ",\"nbf\":" + std::to_string(now - 60) +
                                        ",\"exp\":" + std::to_string(now + 3600) + "}",
                                    true);
  const std::string signed_part = header + "." + claims;
  const std::string key = accepted ? kTokenKey : kOtherTokenKey;
  unsigned char digest[32];
  if (gnutls_hmac_fast(GNUTLS_MAC_SHA256, key.data(), key.size(), signed_part.data(),
                       signed_part.size(), digest) != 0) {
    throw std::runtime_error("no HMAC");
  }
  return signed_part + "." +
         Base64(std::string(reinterpret_cast<const char*>(digest), sizeof digest), true);
}

// Lets Dovecot check tokens by itself, without asking an authorization server. The key file holds
// the key in padded Base64, and `sub` is the claim that Token() fills with the user name.
void DovecotServer::WriteOAuth2Key() {
  // Dovecot looks a JWT's key up as <azp>/<alg>/<kid>, "default" where the token names none.
  WriteTextFile(dir_->path() / "oauth2-keys" / "default" / "HS256" / "default",
                Base64(kTokenKey, false));
  WriteTextFile(dir_->path() / "oauth2.conf",
                "introspection_mode = local\nlocal_validation_key_dict = fs:posix:prefix=" +
                    (dir_->path() / "oauth2-keys").string() + "/\nusername_attribute = sub\n");
}

std::string DovecotServer::ca_file() const { return dir_->File("ca.pem"); }
std::string DovecotServer::other_ca_file() const { return dir_->File("other-ca.pem"); }
fs::path DovecotServer::directory() const { return dir_->path(); }
std::string DovecotServer::Log() const { return ReadTextFile(dir_->File("dovecot.log")); }

void DovecotServer::MakeCertificates() {
  const std::string certtool = FindProgram("certtool");
  const std::string log = dir_->File("commands.log");
  auto run = [&](const std::vector<std::string>& argv) {
    if (Run(argv, log) != 0) throw std::runtime_error("certtool failed: " + ReadTextFile(log));
  };
  WriteTextFile(dir_->File("ca.tmpl"),
                "cn = Corvane Test CA\nca\ncert_signing_key\nexpiration_days = 2\n");
  WriteTextFile(dir_->File("server.tmpl"),
                "cn = localhost\ndns_name = localhost\nip_address = 127.0.0.1\ntls_www_server\n"
                "signing_key\nencryption_key\nexpiration_days = 2\n");
  // Both authorities come from one template and so carry the same name, but each has its own key.
  // The server's certificate is signed by "ca" alone, so a client given other-ca.pem cannot verify
  // it.
  for (const std::string ca : {"ca", "other-ca"}) {
    run({certtool, "--generate-privkey", "--key-type=ecdsa", "--outfile", dir_->File(ca + ".key")});
    run({certtool, "--generate-self-signed", "--load-privkey", dir_->File(ca + ".key"),
         "--template", dir_->File("ca.tmpl"), "--outfile", dir_->File(ca + ".pem")});
  }
  run({certtool, "--generate-privkey", "--key-type=ecdsa", "--outfile", dir_->File("server.key")});
  run({certtool, "--generate-certificate", "--load-privkey", dir_->File("server.key"),
       "--load-ca-certificate", ca_file(), "--load-ca-privkey", dir_->File("ca.key"), "--template",
       dir_->File("server.tmpl"), "--outfile", dir_->File("server.pem")});
  // Last, because it reads the finished server.pem.
  fingerprint_ = Sha256Fingerprint(dir_->File("server.pem"));
}

void DovecotServer::WriteConfiguration(const DovecotOptions& options) {
  const fs::path& dir = dir_->path();
  const std::string d = dir.string();
  fs::create_directories(dir / "run");
  fs::create_directories(dir / "state");
  fs::create_directories(dir / "mail");

  uid_t mail_uid = ::getuid();
  gid_t mail_gid = ::getgid();
  std::string own_users;
  // As root, the mail belongs to nobody, and the mail directory must be handed over so that user
  // can create the Maildir in it. Otherwise Dovecot cannot switch users, so its internal and login
  // users are set to the one running the test.
  if (::geteuid() == 0) {
    // Dovecot refuses mail access as root.
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) throw std::runtime_error("no user nobody for the mail");
    mail_uid = nobody->pw_uid;
    mail_gid = nobody->pw_gid;
    if (::chown((dir / "mail").c_str(), mail_uid, mail_gid) != 0)
      throw std::runtime_error("cannot chown the mail");
  } else {
    const passwd* me = ::getpwuid(::getuid());
    if (me == nullptr) throw std::runtime_error("no name for this user");
    own_users = std::string("default_internal_user = ") + me->pw_name +
                "\ndefault_login_user = " + me->pw_name +
                "\ndefault_internal_group = " + std::to_string(mail_gid) + "\n";
  }
  const std::string uid = std::to_string(mail_uid);
  const std::string gid = std::to_string(mail_gid);
  // The fields are user, password, uid, gid, an empty comment, home and an empty shell. The same
  // file serves as passdb and userdb below.
  WriteTextFile(dir / "passwd",
                user_ + ":{PLAIN}" + password_ + ":" + uid + ":" + gid + "::" + d + "/mail::\n");

  // With the dot, personal folders sit below INBOX: Junk appears to clients as "INBOX.Junk". With
  // the slash there is no prefix and it is plain "Junk".
  const std::string separator = options.dot_separator ? "." : "/";
  const std::string prefix = options.dot_separator ? "INBOX." : "";
  std::string conf;
  conf += "base_dir = " + d + "/run\n";
  conf += "state_dir = " + d + "/state\n";
  conf += "log_path = " + d + "/dovecot.log\n";
  conf += own_users;
  conf += "protocols = imap\n";
  conf += "listen = 127.0.0.1\n";
  if (options.without_tls) {
    conf += "ssl = no\n";
  } else {
    // The "<" makes Dovecot read the value from the named file.
    conf += "ssl = yes\nssl_cert = <" + d + "/server.pem\nssl_key = <" + d + "/server.key\n";
  }
  conf += "disable_plaintext_auth = no\n";
  conf +=
      std::string("auth_mechanisms = plain login") +
      (options.oauth2_mechanisms != nullptr ? std::string(" ") + options.oauth2_mechanisms : "") +
      "\n";
  conf += "auth_failure_delay = 0\n";  // a wrong password is one of the tests
  // A range of exactly one id, in place of Dovecot's default minimum, which could refuse the uid
  // chosen above.
  conf += "first_valid_uid = " + uid + "\nlast_valid_uid = " + uid + "\n";
  conf += "first_valid_gid = " + gid + "\nlast_valid_gid = " + gid + "\n";
  conf += "mail_location = maildir:" + d + "/mail/Maildir\n";
  // The setting replaces the whole announced list, so the constant has to repeat everything but
  // MOVE.
  if (options.hide_move)
    conf += std::string("imap_capability = ") + kCapabilitiesWithoutMove + "\n";
  if (options.oauth2_mechanisms != nullptr) {
    WriteOAuth2Key();
    conf += std::string("passdb {\n  driver = oauth2\n  mechanisms = ") +
            options.oauth2_mechanisms + "\n  args = " + d + "/oauth2.conf\n}\n";
    // Limited to the password mechanisms, so that a token goes to the oauth2 passdb alone.
    conf += "passdb {\n  driver = passwd-file\n  mechanisms = plain login\n  args = scheme=PLAIN " +
            d + "/passwd\n}\n";
  } else {
    conf += "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " + d + "/passwd\n}\n";
  }
  conf += "userdb {\n  driver = passwd-file\n  args = " + d + "/passwd\n}\n";
  conf += "namespace inbox {\n  inbox = yes\n  separator = " + separator +
          "\n  prefix = " + prefix + "\n";
  conf += "  mailbox Junk {\n    special_use = \\Junk\n    auto = subscribe\n  }\n}\n";
  // An empty chroot turns it off for the login processes, since changing the root needs privileges
  // that an ordinary user's Dovecot lacks. The anvil service below gets the same.
  conf += "service imap-login {\n  chroot =\n";
  conf += "  inet_listener imap {\n    port = " + std::to_string(imap_port_) + "\n  }\n";
  // Without TLS the port is 0, and Dovecot then opens no listener here.
  conf += "  inet_listener imaps {\n    port = " + std::to_string(imaps_port_) +
          "\n    ssl = yes\n  }\n}\n";
  conf += "service anvil {\n  chroot =\n}\n";
  WriteTextFile(configuration_, conf);
}
