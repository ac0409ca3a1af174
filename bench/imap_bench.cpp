// corvane on an IMAP account over a slow network: a Dovecot of its own on loopback, reached
// through a proxy that delays each direction and counts the round trips, with mail from the
// corpus. Each round measures, on a fresh server and a fresh home:
//   - a first training (nothing cached) and a second one with nothing new;
//   - a scan of an Inbox of unread nonspam and spam;
//   - under `corvane watch`, the time from another client's APPEND of a spam to the Inbox to
//     its arrival in the spam folder.
// It prints each figure of each round, then the median and the spread. Started by hand (see
// README.md), never by CI.
//
//   imap_bench [--delay-ms N] [--rounds N] [--watch-messages N]
//   CORVANE_CORPUS_DIR   the corpus (default: where fetch-corpus.sh puts it)
//   CORVANE_EXECUTABLE   the corvane to measure (default: the one built beside this program)
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corpus_dir.h"
#include "platform/imap/connection.h"
#include "testing/child_process.h"
#include "testing/dovecot_server.h"
#include "testing/imap_proxy.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The mail of one round (counts of corpus messages from each group).
constexpr int kHam = 2500;       // easy-ham-1, read, in Ham: the nonspam folder
constexpr int kJunk = 500;       // spam-1, read, in Junk: the spam folder
constexpr int kInboxHam = 700;   // easy-ham-2, unread, in INBOX
constexpr int kInboxSpam = 300;  // spam-2, unread, in INBOX

std::string ReadWhole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The first `count` messages of corpus group `group`, in the corpus's order.
std::vector<std::string> Messages(const std::string& group, int count) {
  std::vector<std::string> texts;
  for (const fs::path& file : SortedEntries(CorpusDir() / group)) {
    if (static_cast<int>(texts.size()) == count) break;
    texts.push_back(ReadWhole(file));
  }
  if (static_cast<int>(texts.size()) < count) {
    throw std::runtime_error("the corpus group " + group + " has fewer than " +
                             std::to_string(count) + " messages: run bench/fetch-corpus.sh");
  }
  return texts;
}

struct Measured {
  double wall = 0;  // seconds
  double cpu = 0;   // user + system seconds of the corvane process
  long peak_kb = 0;
  std::size_t round_trips = 0;
  std::size_t commands = 0;
  std::map<std::string, int> by_name;  // the commands, counted by name
  std::string summary;                 // corvane's last line on standard error
};

class Home {
 public:
  Home() : environment_(IsolatedEnvironment(HomePlacesIn(dir_.path()))) {
    fs::create_directories(dir_.path() / "home");
  }

  const fs::path& path() const { return dir_.path(); }

  // Starts corvane with `arguments`, its standard error into `errors`.
  pid_t Start(const std::vector<std::string>& arguments, const fs::path& errors) {
    std::vector<std::string> argv = {Executable()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = StartChild(argv, environment_, {.errors = errors});
    if (pid < 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
  }

  // Runs corvane to its end; throws when it fails.
  Measured Run(const std::vector<std::string>& arguments) {
    const fs::path errors = dir_.path() / "stderr.txt";
    const Clock::time_point start = Clock::now();
    const pid_t pid = Start(arguments, errors);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    Measured measured;
    measured.wall = std::chrono::duration<double>(Clock::now() - start).count();
    measured.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    measured.peak_kb = usage.ru_maxrss;
    const std::string err = ReadWhole(errors);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      throw std::runtime_error("corvane " + arguments.front() + " failed: " + err);
    }
    std::string trimmed = err.substr(0, err.find_last_not_of('\n') + 1);
    measured.summary = trimmed.substr(trimmed.find_last_of('\n') + 1);
    return measured;
  }

  static std::string Executable() {
    const char* chosen = std::getenv("CORVANE_EXECUTABLE");
    return chosen != nullptr && *chosen != '\0' ? chosen : CORVANE_EXECUTABLE;
  }

 private:
  TempDir dir_;
  std::vector<std::string> environment_;
};

std::unique_ptr<imap::Connection> Connect(const DovecotServer& server, uint16_t port) {
  imap::AccountOptions options;
  options.insecure_plaintext = true;
  const std::string address = "imap://" + server.user() + "@127.0.0.1:" + std::to_string(port);
  return imap::Connection::Open(imap::ParseAccount("bench", address, options), server.password());
}

struct Round {
  Measured first_training, second_training, scan;
  std::vector<double> arrivals;  // seconds from APPEND to the spam folder, one per message
};

Round RunRound(std::chrono::milliseconds delay, int watch_messages) {
  DovecotServer server(DovecotOptions{.without_tls = true});
  ImapProxy proxy(server.imap_port(), delay);
  auto fill = Connect(server, server.imap_port());
  fill->CreateAndSubscribe("Ham");
  for (const std::string& text : Messages("easy-ham-1", kHam))
    fill->Append("Ham", text, {"\\Seen"});
  const std::vector<std::string> spam = Messages("spam-1", kJunk);
  for (const std::string& text : spam) fill->Append("Junk", text, {"\\Seen"});
  // Spam spread evenly among the nonspam, as mail comes.
  const std::vector<std::string> ham = Messages("easy-ham-2", kInboxHam);
  const std::vector<std::string> new_spam = Messages("spam-2", kInboxSpam);
  constexpr int kInbox = kInboxHam + kInboxSpam;
  std::size_t h = 0, s = 0;
  for (int i = 0; i < kInbox; ++i) {
    const bool is_spam = (i + 1) * kInboxSpam / kInbox > i * kInboxSpam / kInbox;
    fill->Append("INBOX", is_spam ? new_spam[s++] : ham[h++]);
  }

  Home home;
  const std::string password_command = "printf '%s\\n' '" + server.password() + "'";
  home.Run({"profile", "add", "Work",
            "imap://" + server.user() + "@127.0.0.1:" + std::to_string(proxy.port()),
            "--password-command", password_command, "--insecure-plaintext"});
  const fs::path settings = home.path() / "settings.reg";
  std::ofstream(settings) << "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane]\n"
                             "\"Spam Folder\"=\"Mailbox/Junk\"\n"
                             "\"Training File\"=\""
                          << (home.path() / "training.dat").string()
                          << "\"\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane\\NonSpam Folders]\n"
                             "\"Ham\"=\"Mailbox/Ham\"\n";
  home.Run({"reg", "import", settings.string()});
  home.Run({"register"});

  Round round;
  const auto measure = [&](const std::vector<std::string>& arguments) {
    proxy.Clear();
    Measured measured = home.Run(arguments);
    measured.round_trips = proxy.RoundTrips();
    const std::vector<std::string> commands = proxy.Commands();
    measured.commands = commands.size();
    for (const std::string& name : commands) ++measured.by_name[name];
    return measured;
  };
  round.first_training = measure({"train"});
  round.second_training = measure({"train"});
  round.scan = measure({"scan"});

  // The watch, once it waits: each spam appended by another client, and the time until the
  // spam folder holds one message more.
  const fs::path errors = home.path() / "watch.txt";
  const pid_t watch = home.Start({"watch"}, errors);
  const Clock::time_point started = Clock::now();
  while (ReadWhole(errors).find("watching") == std::string::npos) {
    if (Clock::now() - started > 120s || ::waitpid(watch, nullptr, WNOHANG) == watch) {
      ::kill(watch, SIGKILL);
      throw std::runtime_error("the watch did not start: " + ReadWhole(errors));
    }
    std::this_thread::sleep_for(10ms);
  }
  std::this_thread::sleep_for(1s);  // the scan a watch makes when it starts is done by now
  auto look = Connect(server, server.imap_port());
  for (int i = 0; i < watch_messages; ++i) {
    const uint32_t before = look->Status("Junk").messages;
    const Clock::time_point appended = Clock::now();
    fill->Append("INBOX", spam[static_cast<std::size_t>(i) % spam.size()]);
    while (look->Status("Junk").messages == before) {
      if (Clock::now() - appended > 60s) {
        ::kill(watch, SIGKILL);
        throw std::runtime_error("the watch did not move the spam: " + ReadWhole(errors));
      }
      std::this_thread::sleep_for(5ms);
    }
    round.arrivals.push_back(std::chrono::duration<double>(Clock::now() - appended).count());
    std::this_thread::sleep_for(500ms);
  }
  ::kill(watch, SIGTERM);
  ::waitpid(watch, nullptr, 0);
  return round;
}

// "median (min..max)" of `values`, with `digits` after the point.
std::string Spread(std::vector<double> values, int digits) {
  std::sort(values.begin(), values.end());
  char text[96];
  std::snprintf(text, sizeof text, "%.*f (%.*f..%.*f)", digits, values[values.size() / 2], digits,
                values.front(), digits, values.back());
  return text;
}

void Report(const std::string& name, const std::vector<Measured>& runs) {
  std::vector<double> wall, cpu, trips, commands, peak;
  for (const Measured& run : runs) {
    wall.push_back(run.wall);
    cpu.push_back(run.cpu);
    trips.push_back(static_cast<double>(run.round_trips));
    commands.push_back(static_cast<double>(run.commands));
    peak.push_back(static_cast<double>(run.peak_kb) / 1024.0);
  }
  std::cout << name << ": wall s " << Spread(wall, 2) << ", cpu s " << Spread(cpu, 2)
            << ", round trips " << Spread(trips, 0) << ", commands " << Spread(commands, 0)
            << ", peak MiB " << Spread(peak, 1) << "\n";
  std::cout << "  last run:";
  for (const auto& [command, count] : runs.back().by_name)
    std::cout << " " << command << " " << count << ",";
  std::cout << " and corvane said: " << runs.back().summary << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  int delay_ms = 25;
  int rounds = 3;
  int watch_messages = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (option == "--delay-ms")
      delay_ms = value;
    else if (option == "--rounds")
      rounds = std::max(1, value);
    else if (option == "--watch-messages")
      watch_messages = std::max(1, value);
  }
  if (!DovecotServer::Installed()) {
    std::cerr << "imap_bench: Dovecot is not installed (scripts/install-deps.sh)\n";
    return 1;
  }
  std::cout << "delay each way: " << delay_ms << " ms; corvane: " << Home::Executable() << "\n";
  std::vector<Measured> first, second, scan;
  std::vector<double> arrivals;
  try {
    for (int r = 0; r < rounds; ++r) {
      const Round round = RunRound(std::chrono::milliseconds(delay_ms), watch_messages);
      first.push_back(round.first_training);
      second.push_back(round.second_training);
      scan.push_back(round.scan);
      arrivals.insert(arrivals.end(), round.arrivals.begin(), round.arrivals.end());
      std::cout << "round " << r + 1 << ": first training " << round.first_training.wall << " s, "
                << round.first_training.round_trips << " round trips; second training "
                << round.second_training.wall << " s, " << round.second_training.round_trips
                << "; scan " << round.scan.wall << " s, " << round.scan.round_trips
                << "; watch arrival median " << Spread(round.arrivals, 3) << " s\n"
                << std::flush;
    }
  } catch (const std::exception& error) {
    std::cerr << "imap_bench: " << error.what() << "\n";
    return 1;
  }
  Report("first training (" + std::to_string(kHam + kJunk) + " messages, nothing cached)", first);
  Report("second training (nothing new)", second);
  Report("scan (" + std::to_string(kInboxHam + kInboxSpam) + " unread, " +
             std::to_string(kInboxSpam) + " spam)",
         scan);
  std::cout << "watch: APPEND to arrival in the spam folder, s " << Spread(arrivals, 3) << " over "
            << arrivals.size() << " messages\n";
  return 0;
}
