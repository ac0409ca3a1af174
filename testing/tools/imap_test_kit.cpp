// imap_test_kit: a test Dovecot and a few mailbox operations, for the scripts that test the
// program over IMAP (scripts/kill-test.sh). Nothing of it is installed.
//
//   imap_test_kit serve [--without-move] [--delay-ms N]
//       Starts a Dovecot without TLS on a free loopback port, its configuration and mail in a
//       temporary directory (dovecot_server.h; TMPDIR chooses where), with a proxy in front that
//       delays each direction by N ms (imap_proxy.h) when N > 0. Prints one line,
//       "PORT DIRECT_PORT USER PASSWORD" (PORT: the proxy's, for the program; DIRECT_PORT: the
//       server's own, for the commands below), and serves until its standard input ends or
//       it is asked to stop (SIGTERM, SIGINT, SIGHUP, or its parent's end).
//   imap_test_kit create  ADDRESS PASSWORD MAILBOX...         creates and subscribes them
//   imap_test_kit append  ADDRESS PASSWORD MAILBOX [--seen] FILE...
//   imap_test_kit empty   ADDRESS PASSWORD MAILBOX [FROM_UID] expunges every message (from UID on)
//   imap_test_kit uidnext ADDRESS PASSWORD MAILBOX
//   imap_test_kit list    ADDRESS PASSWORD MAILBOX...
//       One line per message: the SHA-256 of its text, its mailbox, and "deleted" when it has
//       \Deleted (a move's original not yet expunged), else "-".
//
// ADDRESS is imap://USER@127.0.0.1:PORT. Exit status 0, or 1 with the reason on standard error.
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/imap/connection.h"
#include "platform/imap/error.h"
#include "testing/dovecot_server.h"
#include "testing/imap_proxy.h"

namespace {

int Usage() {
  std::cerr
      << "usage: imap_test_kit serve [--without-move] [--delay-ms N]\n"
         "       imap_test_kit create|append|empty|uidnext|list ADDRESS PASSWORD MAILBOX ...\n";
  return 2;
}

int Serve(const std::vector<std::string>& options) {
  DovecotOptions dovecot;
  dovecot.without_tls = true;
  long delay = 0;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i] == "--without-move") {
      dovecot.hide_move = true;
    } else if (options[i] == "--delay-ms" && i + 1 < options.size()) {
      delay = std::strtol(options[++i].c_str(), nullptr, 10);
    } else {
      return Usage();
    }
  }
  DovecotServer server(dovecot);
  // Taken by sigwait from here on, in every thread, so that the server is stopped on the way
  // out; blocked only now, since the server's processes would keep a blocked SIGTERM too.
  sigset_t stops;
  sigemptyset(&stops);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, signal);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() == 1) return 0;  // the parent ended already
  std::unique_ptr<ImapProxy> proxy;
  if (delay > 0)
    proxy = std::make_unique<ImapProxy>(server.imap_port(), std::chrono::milliseconds(delay));
  std::thread([] {
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    ::kill(::getpid(), SIGTERM);
  }).detach();
  std::cout << (proxy ? proxy->port() : server.imap_port()) << ' ' << server.imap_port() << ' '
            << server.user() << ' ' << server.password() << std::endl;
  int signal = 0;
  sigwait(&stops, &signal);
  return 0;
}

std::string Sha256(const std::string& text) {
  unsigned char digest[32];
  if (gnutls_hash_fast(GNUTLS_DIG_SHA256, text.data(), text.size(), digest) != 0) {
    throw std::runtime_error("no SHA-256");
  }
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The mailbox operations, on a connection of their own.
int Operate(const std::string& command, const std::vector<std::string>& arguments) {
  if (arguments.size() < 3) return Usage();
  imap::AccountOptions options;
  options.insecure_plaintext = true;
  const std::unique_ptr<imap::Connection> connection =
      imap::Connection::Open(imap::ParseAccount("kit", arguments[0], options), arguments[1]);
  const std::vector<std::string> rest(arguments.begin() + 2, arguments.end());
  if (command == "create") {
    for (const std::string& mailbox : rest) connection->CreateAndSubscribe(mailbox);
  } else if (command == "append") {
    std::vector<std::string> flags;
    for (std::size_t i = 1; i < rest.size(); ++i) {
      if (rest[i] == "--seen") {
        flags = {"\\Seen"};
      } else {
        connection->Append(rest[0], ReadFile(rest[i]), flags);
      }
    }
  } else if (command == "empty") {
    const uint32_t from = rest.size() > 1 ? static_cast<uint32_t>(std::stoul(rest[1])) : 0;
    connection->Select(rest[0]);
    for (const uint32_t uid : connection->SearchAll()) {
      if (uid >= from) connection->ExpungeOne(uid);
    }
  } else if (command == "uidnext") {
    std::cout << connection->Status(rest[0]).uid_next << "\n";
  } else if (command == "list") {
    for (const std::string& mailbox : rest) {
      connection->Examine(mailbox);
      for (const imap::FetchedMessage& message :
           connection->Fetch(connection->SearchAll(), std::size_t{64} << 20)) {
        std::cout << Sha256(message.text) << ' ' << mailbox << ' '
                  << (message.HasFlag("\\Deleted") ? "deleted" : "-") << "\n";
      }
    }
  } else {
    return Usage();
  }
  connection->Logout();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  const std::vector<std::string> arguments(argv + 2, argv + argc);
  try {
    return command == "serve" ? Serve(arguments) : Operate(command, arguments);
  } catch (const std::exception& error) {
    std::cerr << "imap_test_kit " << command << ": " << error.what() << "\n";
    return 1;
  }
}
