// The corvane program end to end on an IMAP account of a real Dovecot: set up with a password
// command and the test CA, train, scan, and the failures a user can make at set-up.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/imap/connection.h"
#include "testing/child_process.h"
#include "testing/dovecot_server.h"
#include "testing/imap_proxy.h"
#include "testing/secret_service_daemon.h"
#include "testing/shared_dovecot_test.h"
#include "testing/temp_dir.h"
#include "testing/word_corpus.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

class CorvaneImapTest : public SharedDovecotTest {
 protected:
  struct Outcome {
    int status = -1;
    std::string err;
  };

  void SetUp() override {
    if (server_ == nullptr) GTEST_SKIP() << "Dovecot is not installed";
    fs::create_directories(dir_.path() / "home");
    environment_ = IsolatedEnvironment(HomePlacesIn(dir_.path()), {"DBUS_SESSION_BUS_ADDRESS"});
    // No session bus, so no Secret Service, unless a test starts one: never the user's.
    environment_.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" +
                           (dir_.path() / "no-bus").string());
  }

  // The environment of the programs from now on has `name` set to `value`.
  void SetEnvironment(const std::string& name, const std::string& value) {
    std::erase_if(environment_,
                  [&](const std::string& variable) { return variable.starts_with(name + "="); });
    environment_.push_back(name + "=" + value);
  }

  // Runs corvane with `arguments` on a pseudo-terminal of its own (its controlling terminal,
  // standard input, output and error), `talk` typing into it and reading from it; the exit
  // status and everything the terminal showed.
  struct TerminalOutcome {
    int status = -1;
    std::string shown;
  };
  class Terminal {
   public:
    explicit Terminal(int master) : master_(master) {}
    // What the terminal showed, once `text` is among it; false when the program ended first.
    bool Await(const std::string& text) {
      while (shown_.find(text) == std::string::npos) {
        char buffer[512];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        shown_.append(buffer, static_cast<std::size_t>(got));
      }
      return true;
    }
    void Type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }
    std::string& shown() { return shown_; }

   private:
    int master_;
    std::string shown_;
  };
  TerminalOutcome RunInTerminal(const std::vector<std::string>& arguments,
                                const std::function<void(Terminal&)>& talk) {
    std::vector<std::string> argv = {CORVANE_EXECUTABLE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int master = -1;
    const pid_t pid = StartChildInTerminal(argv, environment_, &master);
    TerminalOutcome outcome;
    if (pid < 0) return outcome;
    Terminal terminal(master);
    talk(terminal);
    terminal.Await("\x04never shown");  // the rest, until the program's end closes the terminal
    outcome.status = Wait(pid);
    outcome.shown = terminal.shown();
    ::close(master);
    return outcome;
  }

  // Starts corvane with `arguments`, its standard error into `errors`, in a session of its
  // own: no controlling terminal, so nothing is ever asked on the one the tests run from.
  pid_t Start(const std::vector<std::string>& arguments, const fs::path& errors) {
    std::vector<std::string> argv = {CORVANE_EXECUTABLE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return StartChild(argv, environment_, {.errors = errors, .ownSession = true});
  }

  // The exit status of `pid` (128 + the signal), or -1 when it does not end in time.
  static int Wait(pid_t pid) { return WaitForChild(pid); }

  Outcome Run(const std::vector<std::string>& arguments) {
    const fs::path errors = dir_.path() / "stderr.txt";
    const pid_t pid = Start(arguments, errors);
    if (pid < 0) return {};
    const int status = Wait(pid);
    return {status, ReadTextFile(errors)};
  }

  static std::string Address() {
    return "imaps://" + server_->user() + "@127.0.0.1:" + std::to_string(server_->imaps_port());
  }
  static std::string PasswordCommand(const std::string& password) {
    return "printf '%s\\n' '" + password + "'";
  }

  // A password command that, once LetOneMoreLogonThrough is called, lets one more logon
  // through and fails every later one (a connection that cannot be opened again), until
  // LetLogonsThrough.
  std::string PasswordCommandThatCanFail(const std::string& password) const {
    const std::string armed = (dir_.path() / "armed").string();
    const std::string spent = (dir_.path() / "spent").string();
    return "[ -e '" + spent + "' ] && exit 1; [ -e '" + armed + "' ] && : >'" + spent + "'; " +
           PasswordCommand(password);
  }
  void LetOneMoreLogonThrough() const { WriteTextFile(dir_.path() / "armed", ""); }
  void LetLogonsThrough() const {
    fs::remove(dir_.path() / "armed");
    fs::remove(dir_.path() / "spent");
  }

  static std::unique_ptr<imap::Connection> Look() {
    imap::AccountOptions options;
    options.ca_file = server_->ca_file();
    return imap::Connection::Open(imap::ParseAccount("look", Address(), options),
                                  server_->password());
  }

  // The subjects in `mailbox`, " (seen)" after those with \Seen, sorted.
  static std::vector<std::string> Contents(imap::Connection& look, const std::string& mailbox) {
    look.Examine(mailbox);
    std::vector<std::string> contents;
    for (const imap::FetchedMessage& message : look.Fetch(look.SearchAll(), 2048)) {
      const std::size_t at = message.text.find("Subject: ");
      std::string subject =
          message.text.substr(at + 9, message.text.find_first_of("\r\n", at) - at - 9);
      contents.push_back(subject + (message.HasFlag("\\Seen") ? " (seen)" : ""));
    }
    std::sort(contents.begin(), contents.end());
    return contents;
  }

  // Ham and Junk with 30 read messages each, a profile "Work" for the account (at `address`
  // with `options`, the test server's by default), the settings (spam folder Mailbox/Junk,
  // nonspam Mailbox/Ham, and `settings`), the add-in registered, and a training.
  void SetUpTrained(imap::Connection& look, std::vector<std::string>* junk,
                    std::string address = {}, std::vector<std::string> options = {},
                    const std::string& settings = {}) {
    if (address.empty()) {
      address = Address();
      options = {"--password-command", PasswordCommand(server_->password()), "--ca-file",
                 server_->ca_file()};
    }
    look.CreateAndSubscribe("Ham");
    for (int i = 0; i < 30; ++i) {
      // CorpusMessage ends each subject with the message's number.
      look.Append("Ham", CorpusMessage("Minutes", kHamWords, i), {"\\Seen"});
      look.Append("Junk", CorpusMessage("WIN", kSpamWords, i), {"\\Seen"});
      junk->push_back("WIN " + std::to_string(i) + " (seen)");
    }
    std::vector<std::string> add = {"profile", "add", "Work", address};
    add.insert(add.end(), options.begin(), options.end());
    Outcome outcome = Run(add);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    WriteTextFile(dir_.path() / "settings.reg",
                  "Windows Registry Editor Version 5.00\n\n"
                  "[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane]\n"
                  "\"Spam Folder\"=\"Mailbox/Junk\"\n"
                  "\"Training File\"=\"" +
                      (dir_.path() / "training.dat").string() +
                      "\"\n\n"
                      "[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane\\NonSpam Folders]\n"
                      "\"Ham\"=\"Mailbox/Ham\"\n" +
                      settings);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"reg", "import", (dir_.path() / "settings.reg").string()},
          std::vector<std::string>{"register"}}) {
      outcome = Run(command);
      ASSERT_EQ(outcome.status, 0) << outcome.err;
    }
    outcome = Run({"train"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("30 nonspam messages from Mailbox/Ham and 30 spam messages "
                                       "from Mailbox/Junk trained"));
  }

  TempDir dir_;
  std::vector<std::string> environment_;
};

// One server for the whole story, as a user has it: set up, train, scan, then watch while
// mail arrives, and stop.
TEST_F(CorvaneImapTest, TrainsScansAndWatchesMovingExactlyTheSpamAndLeavingSeenAlone) {
  auto look = Look();
  std::vector<std::string> junk, inbox;
  for (int i = 0; i < 5; ++i) {
    look->Append("INBOX", CorpusMessage("Claim", kSpamWords, i + 7));
    look->Append("INBOX", CorpusMessage("Agenda", kHamWords, i + 7));
    junk.push_back("Claim " + std::to_string(i + 7));
    inbox.push_back("Agenda " + std::to_string(i + 7));
  }
  ASSERT_NO_FATAL_FAILURE(SetUpTrained(*look, &junk));
  std::sort(junk.begin(), junk.end());
  std::sort(inbox.begin(), inbox.end());

  Outcome outcome = Run({"scan"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_THAT(outcome.err,
              HasSubstr("10 unread messages in Mailbox/Inbox, 5 moved to Mailbox/Junk"));
  EXPECT_EQ(Contents(*look, "INBOX"), inbox) << "the nonspam stays, still unread";
  EXPECT_EQ(Contents(*look, "Junk"), junk) << "each spam exactly once, \\Seen as it was";
  EXPECT_EQ(Contents(*look, "Ham").size(), 30u);

  // Watching: IDLE tells of the new spam, which moves; SIGTERM ends the watch cleanly.
  const fs::path errors = dir_.path() / "watch.txt";
  const pid_t watch = Start({"watch"}, errors);
  ASSERT_GT(watch, 0);
  ASSERT_TRUE(WaitUntil([&] {
    return ReadTextFile(errors).find("watching") != std::string::npos ||
           ::waitpid(watch, nullptr, WNOHANG) == watch;
  })) << ReadTextFile(errors);
  ASSERT_THAT(ReadTextFile(errors), HasSubstr("watching " + Address()));
  look->Append("INBOX", CorpusMessage("Urgent", kSpamWords, 3));
  junk.push_back("Urgent 3");
  std::sort(junk.begin(), junk.end());
  EXPECT_TRUE(WaitUntil([&] { return Contents(*look, "Junk") == junk; })) << ReadTextFile(errors);
  ASSERT_EQ(::kill(watch, SIGTERM), 0);
  EXPECT_EQ(Wait(watch), 0) << ReadTextFile(errors);
  EXPECT_THAT(ReadTextFile(errors), HasSubstr("stopped watching"));
  EXPECT_EQ(Contents(*look, "INBOX"), inbox);
}

TEST_F(CorvaneImapTest, AWrongPasswordOrCertificateIsOneLineAndNoProfile) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string says;
  };
  const Case cases[] = {
      {"wrong password",
       {"--password-command", PasswordCommand("not it"), "--ca-file", server_->ca_file()},
       "user name or password"},
      {"certificate of another authority",
       {"--password-command", PasswordCommand(server_->password()), "--ca-file",
        server_->other_ca_file()},
       server_->fingerprint()},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"profile", "add", "Work", Address()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 1) << c.what;
    EXPECT_THAT(outcome.err, HasSubstr(c.says)) << c.what;
    EXPECT_THAT(outcome.err, HasSubstr("\"Work\"")) << c.what;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1)
        << c.what << ": " << outcome.err;
    EXPECT_EQ(outcome.err.find("not it"), std::string::npos) << "never the password";
    const Outcome list = Run({"profile", "list"});
    EXPECT_THAT(list.err, HasSubstr("there are no mail profiles")) << c.what;
  }
}

// A profile whose password no longer works: the scan says so in the account's one sentence,
// exits 1, and the Inbox is as it was.
TEST_F(CorvaneImapTest, AScanWithAWrongPasswordIsOneLineAndMovesNothing) {
  auto look = Look();
  look->Append("INBOX", CorpusMessage("Claim", kSpamWords, 50));
  const std::vector<std::string> before = Contents(*look, "INBOX");
  const std::string profiles =
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging "
      "Subsystem\\Profiles";
  WriteTextFile(
      dir_.path() / "profile.reg",
      "Windows Registry Editor Version 5.00\n\n[" + profiles +
          "]\n"
          "\"DefaultProfile\"=\"Work\"\n\n[" +
          profiles +
          "\\Work]\n"
          "\"Provider\"=\"IMAP\"\n\"IMAP Account\"=\"" +
          Address() +
          "\"\n"
          "\"Password Command\"=\"echo nope\"\n\"CA File\"=\"" +
          server_->ca_file() +
          "\"\n"
          "[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane]\n\"Spam Folder\"=\"Mailbox/Junk\"\n");
  Outcome outcome = Run({"reg", "import", (dir_.path() / "profile.reg").string()});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  outcome = Run({"register"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  outcome = Run({"scan"});
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_THAT(outcome.err, HasSubstr("\"Work\""));
  EXPECT_THAT(outcome.err, HasSubstr("user name or password"));
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_EQ(outcome.err.find("nope"), std::string::npos) << "never the password";
  EXPECT_EQ(Contents(*look, "INBOX"), before);
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A scan or a training whose server stops answering in its middle (the proxy passes none of
// its answers on from the chosen command), or whose connection drops and cannot be opened
// again (the password command fails from then on): one line, ending in the account's own
// sentence, within one of the profile's time-outs (not one for each message), exit 1; a scan
// reports as moved only what it moved, and every message is in exactly one mailbox; a
// training saves nothing.
struct StoppedRun {
  const char* what;
  const char* command;  // "scan" or "train"
  const char* at;       // the proxy's fault at the `nth` command of this name
  int nth;
  ProxyFault fault;
  bool loginsFailAfterwards;  // the password command fails once the run has logged on
  const char* says;           // the end of the one line
  long moved;                 // moves reported (scan)
};

class CorvaneImapStoppedTest : public CorvaneImapTest,
                               public ::testing::WithParamInterface<StoppedRun> {};

TEST_P(CorvaneImapStoppedTest, IsOneLineNamingTheAccountAndReportsOnlyWhatItDid) {
  const StoppedRun& c = GetParam();
  DovecotServer plain(DovecotOptions{.without_tls = true});
  ImapProxy proxy(plain.imap_port());
  imap::AccountOptions direct;
  direct.insecure_plaintext = true;
  const auto address = [&](uint16_t port) {
    return "imap://" + plain.user() + "@127.0.0.1:" + std::to_string(port);
  };
  auto look = imap::Connection::Open(imap::ParseAccount("look", address(plain.imap_port()), direct),
                                     plain.password());
  std::vector<std::string> junk;
  const std::string profiles =
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging "
      "Subsystem\\Profiles";
  ASSERT_NO_FATAL_FAILURE(SetUpTrained(
      *look, &junk, address(proxy.port()),
      {"--password-command", PasswordCommandThatCanFail(plain.password()), "--insecure-plaintext"},
      "\n[" + profiles + "\\Work]\n\"Timeout\"=dword:00000002\n"));
  for (int i = 0; i < 3; ++i) look->Append("INBOX", CorpusMessage("Claim", kSpamWords, i + 60));
  const auto everything = [&] {
    std::vector<std::string> all = Contents(*look, "INBOX");
    const std::vector<std::string> spam = Contents(*look, "Junk");
    all.insert(all.end(), spam.begin(), spam.end());
    std::sort(all.begin(), all.end());
    return all;
  };
  const std::vector<std::string> before = everything();
  const std::size_t junkBefore = Contents(*look, "Junk").size();
  const fs::path trainingFile = dir_.path() / "training.dat";
  const std::string training = ReadTextFile(trainingFile);

  if (c.loginsFailAfterwards) LetOneMoreLogonThrough();
  proxy.FailAt(c.at, c.fault, c.nth);
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = Run({c.command});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(proxy.Failed());
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  // Training's progress window writes its status lines too, when standard error is no terminal.
  EXPECT_EQ(Occurrences(outcome.err, "IMAP account"), 1u) << outcome.err;
  EXPECT_THAT(outcome.err, Not(HasSubstr("error:")));
  EXPECT_THAT(outcome.err, HasSubstr(std::string("IMAP account \"Work\": ") + c.says + "\n"));
  EXPECT_LT(took, 6s) << "the time-out of one command, and the start-up around it";
  if (std::string(c.command) == "scan") {
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr(", " + std::to_string(c.moved) +
                                       " moved to Mailbox/Junk; the scan stopped: IMAP account"));
    EXPECT_EQ(everything(), before) << "every message in exactly one mailbox";
    EXPECT_GE(Contents(*look, "Junk").size(), junkBefore + static_cast<std::size_t>(c.moved))
        << "what was reported moved, moved";
  } else {
    EXPECT_THAT(outcome.err, HasSubstr("train: nothing trained, the training data file " +
                                       trainingFile.string() +
                                       " is unchanged; the training "
                                       "stopped: IMAP account"));
    EXPECT_EQ(ReadTextFile(trainingFile), training);
    EXPECT_EQ(everything(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CorvaneImapStoppedTest,
    ::testing::Values(
        StoppedRun{"ScanStalledAtTheFirstFetch", "scan", "UID FETCH", 1, ProxyFault::kStopAnswering,
                   false, "127.0.0.1 did not answer UID FETCH within 2 s.", 0},
        // The server makes the second move, but its answer never comes: reported as not moved.
        StoppedRun{"ScanStalledAtTheSecondMove", "scan", "UID MOVE", 2, ProxyFault::kStopAnswering,
                   false, "127.0.0.1 did not answer UID MOVE \"Junk\" within 2 s.", 1},
        StoppedRun{"ScanDroppedAndNotReopened", "scan", "UID FETCH", 1, ProxyFault::kDropBefore,
                   true, "the password command failed with exit status 1.", 0},
        StoppedRun{"TrainingStalledAtTheFirstFetch", "train", "UID FETCH", 1,
                   ProxyFault::kStopAnswering, false,
                   "127.0.0.1 did not answer UID FETCH within 2 s.", 0}),
    [](const ::testing::TestParamInfo<StoppedRun>& run) { return std::string(run.param.what); });

constexpr const char* kRetrained = "watch: the training folders changed; retrained: ";

// `profile remove` on an IMAP profile whose journal holds a move a lost connection cut short
// (the server copied the message, and the scan could not log on again to delete it): it
// settles the move first when a logon works, and removes the journal and the cache with the
// profile; when none does, it refuses in one line and keeps everything, unless --force, which
// says what it forgot.
class CorvaneImapRemoveTest : public CorvaneImapTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CorvaneImapRemoveTest, SettlesTheJournalFirstOrRefusesUnlessForced) {
  const bool logonWorks = GetParam();
  // Without MOVE, so that settling shows: the copy was made, the original not yet expunged.
  DovecotServer plain(DovecotOptions{.hide_move = true, .without_tls = true});
  ImapProxy proxy(plain.imap_port());
  imap::AccountOptions direct;
  direct.insecure_plaintext = true;
  const auto address = [&](uint16_t port) {
    return "imap://" + plain.user() + "@127.0.0.1:" + std::to_string(port);
  };
  auto look = imap::Connection::Open(imap::ParseAccount("look", address(plain.imap_port()), direct),
                                     plain.password());
  std::vector<std::string> junk;
  ASSERT_NO_FATAL_FAILURE(
      SetUpTrained(*look, &junk, address(proxy.port()),
                   {"--password-command", PasswordCommandThatCanFail(plain.password()),
                    "--insecure-plaintext"}));
  look->Append("INBOX", CorpusMessage("Claim", kSpamWords, 70));
  junk.push_back("Claim 70");
  std::sort(junk.begin(), junk.end());
  const auto files = [&](const fs::path& directory) {
    std::size_t count = 0;
    if (!fs::exists(directory)) return count;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
      count += entry.is_regular_file();
    return count;
  };
  const fs::path journal = dir_.path() / "state" / "corvane" / "imap-moves";
  const fs::path cache = dir_.path() / "cache" / "corvane" / "imap";

  proxy.FailAt("UID COPY", ProxyFault::kDropAfterAnswer);
  LetOneMoreLogonThrough();
  Outcome outcome = Run({"scan"});
  ASSERT_TRUE(proxy.Failed());
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  ASSERT_EQ(files(journal), 1u) << "the move the scan never heard the end of";
  ASSERT_GT(files(cache), 0u);

  if (logonWorks) {
    LetLogonsThrough();
    outcome = Run({"profile", "remove", "Work"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err,
              "corvane: removed the profile Work\n"
              "corvane: there are no mail profiles left; `corvane profile add NAME "
              "MAILDIR` adds one and makes it the default\n");
  } else {
    outcome = Run({"profile", "remove", "Work"});
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("corvane: cannot remove the profile Work: its journal "
                                       "holds 1 interrupted move that could not be settled "
                                       "(IMAP account \"Work\": the password command failed "));
    EXPECT_THAT(outcome.err, HasSubstr("or remove it with --force, which may leave that message "
                                       "in two mailboxes\n"));
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_THAT(Run({"profile", "list"}).err, Not(HasSubstr("there are no mail profiles")));
    EXPECT_EQ(files(journal), 1u);

    outcome = Run({"profile", "remove", "Work", "--force"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("corvane: removed the profile Work; 1 interrupted move of "
                                       "its journal could not be settled and was forgotten (that "
                                       "message may be in two mailboxes)\n"));
  }
  EXPECT_EQ(files(journal), 0u);
  EXPECT_EQ(files(cache), 0u);
  EXPECT_THAT(Run({"profile", "list"}).err, HasSubstr("there are no mail profiles"));
  EXPECT_EQ(Contents(*look, "Junk"), junk);
  const std::vector<std::string> inbox = Contents(*look, "INBOX");
  EXPECT_EQ(std::count(inbox.begin(), inbox.end(), "Claim 70"), logonWorks ? 0 : 1)
      << (logonWorks ? "the move was finished" : "forgotten, as the removal said");
}

INSTANTIATE_TEST_SUITE_P(Logon, CorvaneImapRemoveTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& works) {
                           return std::string(works.param ? "Works" : "Fails");
                         });

// A server of its own, with no training folders from other tests.
// Without a password command: asked on the terminal without echo, kept in the desktop's
// keyring when the user says so, and found there by the next command, which has no terminal.
TEST_F(CorvaneImapTest, WithoutACommandThePasswordIsAskedOnTheTerminalAndKeptWhenTold) {
  const std::string question = "Password for " + server_->user() + "@127.0.0.1: ";
  const std::string keep = "Keep it in the desktop's keyring? [y/N] ";
  // Neither a terminal nor a keyring: how to give one, in one line.
  const Outcome alone = Run({"profile", "add", "Work", Address(), "--ca-file", server_->ca_file()});
  EXPECT_EQ(alone.status, 1);
  EXPECT_THAT(alone.err, HasSubstr("--password-command"));
  EXPECT_THAT(alone.err, HasSubstr("\"Work\""));
  EXPECT_EQ(std::count(alone.err.begin(), alone.err.end(), '\n'), 1) << alone.err;

  // A terminal, no keyring: asked, not offered to keep.
  TerminalOutcome typed =
      RunInTerminal({"profile", "add", "Work", Address(), "--ca-file", server_->ca_file()},
                    [&](Terminal& terminal) {
                      if (terminal.Await(question)) terminal.Type(server_->password() + "\n");
                    });
  EXPECT_EQ(typed.status, 0) << typed.shown;
  EXPECT_THAT(typed.shown, HasSubstr("added the profile Work"));
  EXPECT_THAT(typed.shown, Not(HasSubstr(keep)));
  EXPECT_THAT(typed.shown, Not(HasSubstr(server_->password()))) << "never echoed";
  EXPECT_THAT(ReadTextFile(dir_.path() / "registry.db"), Not(HasSubstr(server_->password())));

  if (!SecretServiceDaemon::Installed()) GTEST_SKIP() << "no gnome-keyring for the rest";
  SecretServiceDaemon keyring;
  for (const auto& [name, value] : keyring.Environment()) SetEnvironment(name, value);
  TerminalOutcome kept =
      RunInTerminal({"profile", "add", "Work", Address(), "--ca-file", server_->ca_file()},
                    [&](Terminal& terminal) {
                      if (terminal.Await(question)) terminal.Type(server_->password() + "\n");
                      if (terminal.Await(keep)) terminal.Type("y\n");
                    });
  EXPECT_EQ(kept.status, 0) << kept.shown;
  EXPECT_THAT(kept.shown, Not(HasSubstr(server_->password())));
  // Now without a terminal: from the keyring.
  const Outcome again = Run({"profile", "add", "Work", Address(), "--ca-file", server_->ca_file()});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.err, HasSubstr("changed the profile Work"));
}

class CorvaneImapRetrainTest : public CorvaneImapTest {};

// Over IMAP the watch reads the training folders' STATUS (every second here): the scan's own
// moves into Junk and a flag set there by another client are no change; an APPEND into Junk by
// another client is one, and retrains once after the delay.
TEST_F(CorvaneImapRetrainTest,
       WatchRetrainsOnceAfterAnotherClientFilesASpamButNotAfterItsOwnMoves) {
  auto look = Look();
  std::vector<std::string> junk;
  ASSERT_NO_FATAL_FAILURE(SetUpTrained(*look, &junk));
  environment_.push_back("CORVANE_TRAINING_POLL_SECONDS=1");
  const fs::path errors = dir_.path() / "watch.txt";
  const pid_t watch = Start({"watch", "--retrain-delay", "1"}, errors);
  ASSERT_GT(watch, 0);
  ASSERT_TRUE(WaitUntil([&] {
    return ReadTextFile(errors).find("watching") != std::string::npos ||
           ::waitpid(watch, nullptr, WNOHANG) == watch;
  })) << ReadTextFile(errors);

  for (int i = 0; i < 3; ++i) {
    look->Append("INBOX", CorpusMessage("Offer", kSpamWords, 50 + i));
    junk.push_back("Offer " + std::to_string(50 + i));
  }
  std::sort(junk.begin(), junk.end());
  EXPECT_TRUE(WaitUntil([&] { return Contents(*look, "Junk") == junk; })) << ReadTextFile(errors);
  look->Select("Junk");
  look->AddFlags(look->SearchAll().front(), {"\\Flagged"});
  // Long enough for a reading and the delay after it, several times over.
  constexpr auto kSeveralReadingsAndDelays = 4s;
  std::this_thread::sleep_for(kSeveralReadingsAndDelays);
  EXPECT_THAT(ReadTextFile(errors), Not(HasSubstr("training folders changed")));

  look->Append("Junk", CorpusMessage("Prize", kSpamWords, 60), {"\\Seen"});
  EXPECT_TRUE(WaitUntil([&] { return ReadTextFile(errors).find(kRetrained) != std::string::npos; }))
      << ReadTextFile(errors);
  std::this_thread::sleep_for(kSeveralReadingsAndDelays);
  ASSERT_EQ(::kill(watch, SIGTERM), 0);
  EXPECT_EQ(Wait(watch), 0) << ReadTextFile(errors);
  const std::string err = ReadTextFile(errors);
  EXPECT_THAT(err, HasSubstr(std::string(kRetrained) +
                             "30 nonspam messages from Mailbox/Ham and 34 spam messages from "
                             "Mailbox/Junk trained"));
  EXPECT_EQ(Occurrences(err, kRetrained), 1u) << err;
}

}  // namespace
