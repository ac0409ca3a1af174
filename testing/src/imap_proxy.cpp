/*
 * Relays IMAP connections on loopback between a client and a server, holding back each direction
 * by a set delay, recording the commands that pass, and breaking or altering the exchange when
 * told to. One thread runs a poll loop that owns every connection pair; bytes read on one side are
 * scanned for command or answer lines, queued with a due time, and sent on the other side once
 * that time has come. Callers on other threads share with it the armed fault, the rewrite rule and
 * the counters, all under one mutex. The destructor sets a flag, then wakes the loop through a
 * pipe and joins it.
 */
#include "testing/imap_proxy.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <deque>
#include <list>
#include <optional>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

void MakeNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Splits an IMAP stream into its lines, skipping the bytes of literals ("{N}" or "{N+}" at a
// line's end announces N bytes that belong to the same command or response). Gives the first
// line of each command or response, which holds its tag and name.
class LineScanner {
 public:
  template <typename OnLine>
  void Feed(const char* data, std::size_t size, OnLine&& on_line) {
    // State is kept between calls, so chunks may split a line or a literal anywhere. With "{5}"
    // announced and three bytes left in this chunk, those three are skipped and literal_left_
    // stays 2 for the next call.
    for (std::size_t i = 0; i < size;) {
      if (literal_left_ > 0) {
        const std::size_t skip = std::min<std::size_t>(literal_left_, size - i);
        literal_left_ -= skip;
        i += skip;
        continue;
      }
      const char c = data[i++];
      if (c != '\n') {
        line_ += c;
        continue;
      }
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      if (!continuing_) on_line(line_);
      continuing_ = false;
      // Checked on continuation lines as well, so a command with several literals is still
      // reported once. "{0}" skips no bytes but still marks the next line as a continuation.
      if (const std::optional<std::size_t> literal = LiteralAtEnd(line_)) {
        literal_left_ = *literal;
        continuing_ = true;  // the rest after the literal is still this command's
      }
      line_.clear();
    }
  }

 private:
  static std::optional<std::size_t> LiteralAtEnd(const std::string& line) {
    if (line.empty() || line.back() != '}') return std::nullopt;
    const std::size_t open = line.rfind('{');
    if (open == std::string::npos) return std::nullopt;
    // For "a1 APPEND INBOX {12+}" the size is 21 and the brace is at 16, so three characters are
    // taken, "12+", and the plus sign is then removed.
    std::string digits = line.substr(open + 1, line.size() - open - 2);
    if (!digits.empty() && digits.back() == '+') digits.pop_back();
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isdigit))
      return std::nullopt;
    return std::stoull(digits);
  }

  std::string line_;
  std::size_t literal_left_ = 0;
  bool continuing_ = false;
};

// Bytes on their way in one direction, each chunk passed on once its time has come.
struct Chunk {
  Clock::time_point due;
  std::string bytes;
  std::size_t sent = 0;
};

}  // namespace

// One client connection and its own connection to the server. Only the Serve thread touches it, so
// its fields need no lock. It has no destructor that closes the descriptors: whoever drops a link
// closes both.
struct ImapProxy::Link {
  int client = -1;
  int server = -1;
  std::deque<Chunk> to_server;
  std::deque<Chunk> to_client;
  LineScanner client_lines;
  LineScanner server_lines;
  std::string awaited_tag;   // kDropAfterAnswer: the tag whose answer ends the link
  bool server_spoke = true;  // the server spoke since the client's last command (the greeting too)
  bool client_done = false;
  bool server_done = false;
  bool closing = false;
};

ImapProxy::ImapProxy(uint16_t server_port, std::chrono::milliseconds delay)
    : server_port_(server_port), delay_(delay) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the kernel choose a free one; getsockname then writes the chosen port into the
  // same structure.
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (listener_ < 0 ||
      ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0) {
    throw std::runtime_error("the proxy cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  // Serve accepts until accept4 fails, which on a blocking listener would hang the loop after the
  // last waiting client.
  MakeNonBlocking(listener_);
  thread_ = std::thread([this] { Serve(); });
}

ImapProxy::~ImapProxy() {
  // Set before the byte is written, so that the loop finds it set when the pipe wakes it from a
  // poll without a timeout.
  stopping_ = true;
  const char byte = 0;
  [[maybe_unused]] ssize_t ignored = ::write(wake_[1], &byte, 1);
  thread_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void ImapProxy::FailAt(const std::string& command, ProxyFault fault, int nth) {
  std::lock_guard lock(mutex_);
  armed_command_ = Upper(command);
  armed_fault_ = fault;
  // Counts the matches still to let through. With nth = 3 it starts at 2; the first two matches
  // lower it to 0 and pass, and the third sets off the fault.
  armed_left_ = nth - 1;
  failed_ = false;
}

bool ImapProxy::Failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

void ImapProxy::RewriteAnswers(const std::string& pattern, const std::string& replacement) {
  std::lock_guard lock(mutex_);
  // Replaces an earlier rule, so one holds at a time. The pattern is compiled here, so a malformed
  // one throws in the caller and not in the proxy's thread.
  rewrite_.emplace(std::regex(pattern), replacement);
}

std::vector<std::string> ImapProxy::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

std::size_t ImapProxy::RoundTrips() const {
  std::lock_guard lock(mutex_);
  return round_trips_;
}

void ImapProxy::Clear() {
  // Leaves an armed fault, the rewrite rule and the result of Failed as they are.
  std::lock_guard lock(mutex_);
  commands_.clear();
  round_trips_ = 0;
}

// Records one command and decides whether it sets off the armed fault. False tells Serve to close
// the link without passing on the chunk that held the line.
bool ImapProxy::OnClientLine(Link& link, const std::string& line) {
  const std::size_t space = line.find(' ');
  if (space == std::string::npos) return true;  // DONE, or a continuation
  const std::string tag = line.substr(0, space);
  std::string rest = Upper(line.substr(space + 1));
  std::string name = rest.substr(0, rest.find(' '));
  // UID commands are named by two words: "a1 uid fetch 5" gives "UID FETCH", the search from
  // position 4 finding the space after the second word.
  if (name == "UID") {
    const std::size_t end = rest.find(' ', 4);
    name = rest.substr(0, end);
  }
  std::lock_guard lock(mutex_);
  commands_.push_back(name);
  // Commands sent without waiting for the server count as one round trip: three in a row after an
  // answer add 1, since only the first finds server_spoke set.
  if (link.server_spoke) ++round_trips_;
  link.server_spoke = false;
  if (armed_command_.empty() || name != armed_command_) return true;
  if (armed_left_-- > 0) return true;
  // An empty name means nothing is armed, so a fault goes off once for each call of FailAt.
  armed_command_.clear();
  failed_ = true;
  switch (armed_fault_) {
    case ProxyFault::kDropBefore:
      return false;
    case ProxyFault::kDropAfterAnswer:
      // The space keeps tag "a1" from matching an answer to "a10".
      link.awaited_tag = tag + " ";
      return true;
    case ProxyFault::kStopAnswering:
      silent_ = true;
      return true;
  }
  return true;
}

void ImapProxy::Serve() {
  std::list<Link> links;
  char buffer[65536];
  // Only marks the link as closing, because it is called while the list is being walked; remove_if
  // erases it after the walk.
  const auto close_link = [](Link& link) {
    ::close(link.client);
    ::close(link.server);
    link.closing = true;
  };

  while (!stopping_) {
    // What to wait for: new connections, input, and output whose time has come.
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> next_due;
    // Looking at the front is enough, as chunks are queued in order of arrival with the same
    // delay. A front chunk not yet due asks for no POLLOUT, which would wake the loop at once, but
    // lowers next_due instead.
    const auto wants_output = [&](const std::deque<Chunk>& queue) {
      if (queue.empty()) return false;
      if (queue.front().due <= now) return true;
      if (!next_due || queue.front().due < *next_due) next_due = queue.front().due;
      return false;
    };
    for (Link& link : links) {
      fds.push_back({link.client,
                     static_cast<short>((link.client_done ? 0 : POLLIN) |
                                        (wants_output(link.to_client) ? POLLOUT : 0)),
                     0});
      fds.push_back({link.server,
                     static_cast<short>((link.server_done ? 0 : POLLIN) |
                                        (wants_output(link.to_server) ? POLLOUT : 0)),
                     0});
    }
    int timeout = -1;
    if (next_due) {
      // Rounded up: with 0.4 ms to go, a timeout of 0 would make the loop spin until the chunk is
      // due.
      timeout =
          static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*next_due - now).count());
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    if (stopping_) break;

    if (fds[1].revents & POLLIN) {
      for (;;) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) break;
        // Left blocking until connected, so that connect gives its final result here; a client
        // whose server cannot be reached is closed at once.
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Loopback(server_port_);
        if (server < 0 ||
            ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
          ::close(client);
          if (server >= 0) ::close(server);
          continue;
        }
        MakeNonBlocking(server);
        Link& link = links.emplace_back();
        link.client = client;
        link.server = server;
      }
    }

    // The first two entries are the wake pipe and the listener; each link polled has two after
    // them, in list order. Links accepted in this pass stand at the end of the list without
    // entries, so the descriptor comparison gives them no events.
    std::size_t index = 2;
    const Clock::time_point arrived = Clock::now();
    for (Link& link : links) {
      const short client_events =
          index < fds.size() && fds[index].fd == link.client ? fds[index].revents : 0;
      const short server_events =
          index + 1 < fds.size() && fds[index + 1].fd == link.server ? fds[index + 1].revents : 0;
      if (index < fds.size() && fds[index].fd == link.client) index += 2;

      if (client_events & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t got = ::recv(link.client, buffer, sizeof buffer, 0);
        if (got > 0) {
          bool keep = true;
          link.client_lines.Feed(
              buffer, static_cast<std::size_t>(got),
              [&](const std::string& line) { keep = keep && OnClientLine(link, line); });
          if (!keep) {
            close_link(link);
            continue;
          }
          link.to_server.push_back(
              {arrived + delay_, std::string(buffer, static_cast<std::size_t>(got))});
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
          link.client_done = true;
        }
      }
      if (server_events & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t got = ::recv(link.server, buffer, sizeof buffer, 0);
        if (got > 0) {
          link.server_spoke = true;
          bool answered = false;
          if (!link.awaited_tag.empty()) {
            link.server_lines.Feed(buffer, static_cast<std::size_t>(got),
                                   [&](const std::string& line) {
                                     answered = answered || line.starts_with(link.awaited_tag);
                                   });
          }
          if (answered) {
            // The chunk with the awaited answer is not queued, so the server has answered the
            // command but the client sees only the connection end.
            close_link(link);
            continue;
          }
          std::lock_guard lock(mutex_);
          std::string bytes(buffer, static_cast<std::size_t>(got));
          // Applied after the search for the awaited tag, which therefore sees the server's own
          // bytes.
          if (rewrite_) bytes = std::regex_replace(bytes, rewrite_->first, rewrite_->second);
          if (!silent_) link.to_client.push_back({arrived + delay_, std::move(bytes)});
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
          link.server_done = true;
        }
      }
      {
        std::lock_guard lock(mutex_);
        // Silence covers every link, and also drops answers queued before it began that were still
        // waiting for their time.
        if (silent_) link.to_client.clear();
      }

      // Pass on what is due, as far as the other side takes it now.
      const auto pass_on = [&](std::deque<Chunk>& queue, int to) {
        // Read afresh, so that with a delay of zero a chunk queued in this pass is already due and
        // goes out at once.
        const Clock::time_point moment = Clock::now();
        while (!queue.empty() && queue.front().due <= moment) {
          Chunk& chunk = queue.front();
          // MSG_NOSIGNAL turns a write to a closed peer into an error that ends this link, where
          // SIGPIPE could end the whole process.
          const ssize_t sent = ::send(to, chunk.bytes.data() + chunk.sent,
                                      chunk.bytes.size() - chunk.sent, MSG_NOSIGNAL);
          if (sent < 0) return errno == EAGAIN || errno == EINTR;
          chunk.sent += static_cast<std::size_t>(sent);
          // After a short write the rest stays at the front, with sent as its offset, until poll
          // reports room.
          if (chunk.sent < chunk.bytes.size()) return true;
          queue.pop_front();
        }
        return true;
      };
      if (!pass_on(link.to_server, link.server) || !pass_on(link.to_client, link.client)) {
        close_link(link);
        continue;
      }
      // A side that has closed ends the link once what it sent has been passed on.
      if ((link.client_done && link.to_server.empty()) ||
          (link.server_done && link.to_client.empty())) {
        close_link(link);
      }
    }
    links.remove_if([](const Link& link) { return link.closing; });
  }
  // The loop is left only before the walk over the links, so none here has been closed already.
  for (Link& link : links) {
    ::close(link.client);
    ::close(link.server);
  }
}
