// A loopback TCP proxy in front of a plaintext IMAP server, for the tests and the bench: it
// listens on a free loopback port, forwards each connection it accepts to the server's port,
// and can
//   - delay each direction by a fixed time (a network's latency, both ways alike);
//   - count the commands clients send (each tagged line; literals are skipped, not read as
//     lines), and keep their names ("UID FETCH", "SELECT", ...);
//   - count round trips: a command that a client sends after the server last spoke on its
//     connection starts one; commands sent together, before an answer came, share it;
//   - at the first (or n-th) command of a chosen name, once: drop that connection before the server
//     sees the command; or let the server do it and drop the connection instead of passing its
//     tagged answer on (the client never learns the outcome); or pass no more answers of the
//     server to any client from then on, on this connection and on every later one, keeping
//     the connections open (a server that stops answering);
//   - rewrite what the server sends (each piece as it arrives: meant for short answers, such
//     as a tagged OK whose response code is to go).
// It reads the stream, so the client must speak IMAP without TLS (an imap:// account with
// insecure-plaintext, allowed to loopback). Everything runs on one thread of the proxy's own,
// stopped when the proxy is destroyed.
#ifndef TESTING_IMAP_PROXY_H
#define TESTING_IMAP_PROXY_H

#include <atomic>
#include <optional>
#include <utility>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

enum class ProxyFault {
  kDropBefore,       // close the connection; the server never sees the command
  kDropAfterAnswer,  // the server does the command; its tagged answer is never passed on
  kStopAnswering,    // from this command on, nothing the server sends reaches any client
};

class ImapProxy {
 public:
  // Forwards to 127.0.0.1:`server_port`, each direction delayed by `delay`.
  explicit ImapProxy(uint16_t server_port, std::chrono::milliseconds delay = {});
  ~ImapProxy();
  ImapProxy(const ImapProxy&) = delete;
  ImapProxy& operator=(const ImapProxy&) = delete;

  uint16_t port() const { return port_; }

  // Arms `fault` for the `nth` command named `command` (ASCII case ignored: "UID MOVE") that
  // clients send from now on; a fault armed earlier and not yet happened is replaced.
  void FailAt(const std::string& command, ProxyFault fault, int nth = 1);
  // Whether the armed fault has happened.
  bool Failed() const;

  // From now on, every match of `pattern` in what the server sends becomes `replacement`.
  void RewriteAnswers(const std::string& pattern, const std::string& replacement);

  // The names of the commands clients sent since the last Clear, in order: the first word
  // after the tag, two words for UID commands ("UID FETCH").
  std::vector<std::string> Commands() const;
  // The round trips since the last Clear, over all connections.
  std::size_t RoundTrips() const;
  void Clear();

 private:
  struct Link;
  void Serve();
  // What the client's command `line` does to `link`: false when the link is to be closed.
  bool OnClientLine(Link& link, const std::string& line);

  const uint16_t server_port_;
  const std::chrono::milliseconds delay_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};  // a pipe that ends the thread's wait when the proxy is destroyed
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;
  std::string armed_command_;
  ProxyFault armed_fault_ = ProxyFault::kDropBefore;
  int armed_left_ = 0;  // commands of that name still to pass before the fault
  bool failed_ = false;
  bool silent_ = false;
  std::vector<std::string> commands_;
  std::size_t round_trips_ = 0;
  std::optional<std::pair<std::regex, std::string>> rewrite_;

  std::thread thread_;
};

#endif  // TESTING_IMAP_PROXY_H
