// The corvane program end to end, with the real add-in, on a Maildir in a temporary directory:
// set up, register, train, scan, then watch while mail is delivered, and stop it.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/temp_dir.h"
#include "testing/word_corpus.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr auto kGenerousTimeout = 120s;

// Open-file limits to try, from one with which corvane cannot even open its folders upwards:
// the lowest with which a run gets to its messages leaves at most one descriptor to spare,
// through which a message is read and closed at once, so that reads at the same time (the
// texts are read ahead on two threads) find none.
constexpr rlim_t kLowestDescriptorLimit = 8;
constexpr rlim_t kHighestDescriptorLimit = 14;

class CorvaneEndToEndTest : public ::testing::Test {
 protected:
  struct Outcome {
    int status = -1;
    std::string err;
  };

  void SetUp() override {
    for (const std::string& folder : {std::string(), std::string(".Ham"), std::string(".Spam")}) {
      for (const char* part : {"cur", "new", "tmp"})
        fs::create_directories(maildir_ / folder / part);
    }
    fs::create_directories(dir_.path() / "home");
    // The child's environment: ours, with every place it keeps things inside the test's
    // directory, and no desktop.
    environment_ = IsolatedEnvironment({{"HOME", dir_.path() / "home"},
                                        {"XDG_CONFIG_HOME", dir_.path() / "config"},
                                        {"XDG_DATA_HOME", dir_.path() / "data"},
                                        {"XDG_CACHE_HOME", dir_.path() / "cache"},
                                        {"XDG_DOCUMENTS_DIR", dir_.path() / "documents"},
                                        {"CORVANE_REGISTRY", dir_.path() / "registry.db"},
                                        {"MAILDIR", maildir_}});
  }

  // Starts corvane with `arguments`; standard input from `input` (empty by default), standard
  // output discarded (or into the descriptor `output`), standard error into `errors`.
  pid_t Start(const std::vector<std::string>& arguments, const fs::path& errors,
              const fs::path& input = "/dev/null", int output = -1) {
    std::vector<std::string> argv = launcher_;
    argv.push_back(program_);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return StartChild(argv, environment_, {.input = input, .output = output, .errors = errors});
  }

  // The exit status of `pid` (128 + the signal when killed), or -1 when it does not end in
  // time (it is killed then).
  static int Wait(pid_t pid) { return WaitForChild(pid); }

  // Runs corvane; `input`, when not empty, is its standard input, a pipe's worth of lines; its
  // standard output goes to `output` when given.
  Outcome Run(const std::vector<std::string>& arguments, const std::string& input = "",
              std::string* output = nullptr) {
    const fs::path errors = dir_.path() / "stderr.txt";
    fs::path inputFile = "/dev/null";
    if (!input.empty()) {
      inputFile = dir_.path() / "stdin.txt";
      WriteTextFile(inputFile, input);
    }
    const fs::path outputFile = dir_.path() / "stdout.txt";
    const int outputFd =
        output != nullptr ? ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
    const pid_t pid = Start(arguments, errors, inputFile, outputFd);
    if (outputFd >= 0) ::close(outputFd);
    if (pid < 0) return {};
    const int status = Wait(pid);
    if (output != nullptr) *output = ReadTextFile(outputFile);
    return {status, ReadTextFile(errors)};
  }

  // Runs corvane with at most `descriptors` open files, as `ulimit -n` would have it.
  Outcome RunWithDescriptorLimit(rlim_t descriptors, const std::vector<std::string>& arguments) {
    rlimit saved{};
    EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = descriptors;
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const fs::path errors = dir_.path() / "stderr.txt";
    const pid_t pid = Start(arguments, errors);  // the child keeps the limit it was born with
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    if (pid < 0) return {};
    const int status = Wait(pid);
    return {status, ReadTextFile(errors)};
  }

  void Put(const std::string& folder, const std::string& part, const std::string& name,
           const std::string& content) {
    WriteTextFile(maildir_ / folder / part / name, content);
    expected_.push_back(name.substr(0, name.find(':')));
  }

  // Delivers into the Inbox as a delivery agent does: writes into tmp/, renames into new/.
  void Deliver(const std::string& name, const std::string& content) {
    WriteTextFile(maildir_ / "tmp" / name, content);
    fs::rename(maildir_ / "tmp" / name, maildir_ / "new" / name);
    expected_.push_back(name);
  }

  // Where the message `name` is now: "<folder>/<part>" for every file holding it.
  std::vector<std::string> Places(const std::string& name) const {
    std::vector<std::string> places;
    for (const auto& [file, place] : MessageFiles()) {
      if (file.substr(0, file.find(':')) == name) places.push_back(place);
    }
    return places;
  }

  // Every message file of the Maildir as (file name, "<folder>/<part>").
  std::vector<std::pair<std::string, std::string>> MessageFiles() const {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<fs::path> folders = {maildir_};
    for (const auto& entry : fs::directory_iterator(maildir_)) {
      if (entry.is_directory() && entry.path().filename().string().starts_with(".")) {
        folders.push_back(entry.path());
      }
    }
    for (const fs::path& folder : folders) {
      const std::string folderName = folder == maildir_ ? "Inbox" : folder.filename().string();
      for (const char* part : {"cur", "new"}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder / part, error)) {
          files.emplace_back(entry.path().filename().string(), folderName + "/" + part);
        }
      }
    }
    return files;
  }

  // A profile for the Maildir, the settings (spam folder Mailbox/Spam, nonspam Mailbox/Ham),
  // the add-in registered, and a training from 30 messages of each kind, whose outcome goes to
  // `train` when given.
  void SetUpTrained(Outcome* train = nullptr) {
    for (int i = 0; i < 30; ++i) {
      const std::string n = std::to_string(i);
      Put(".Ham", "cur", "100" + n + ".ham" + n + ".host:2,S",
          CorpusMessage("Minutes", kHamWords, i));
      Put(".Spam", "cur", "200" + n + ".spam" + n + ".host:2,S",
          CorpusMessage("WIN", kSpamWords, i));
    }
    Outcome outcome = Run({"profile", "add", "Test", maildir_.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    WriteTextFile(dir_.path() / "settings.reg",
                  "Windows Registry Editor Version 5.00\n\n"
                  "[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane]\n"
                  "\"Spam Folder\"=\"Mailbox/Spam\"\n"
                  "\"Training File\"=\"" +
                      (dir_.path() / "training.dat").string() +
                      "\"\n\n"
                      "[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane\\NonSpam Folders]\n"
                      "\"Ham\"=\"Mailbox/Ham\"\n");
    outcome = Run({"reg", "import", (dir_.path() / "settings.reg").string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    outcome = Run({"register"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    outcome = Run({"train"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    if (train != nullptr) *train = std::move(outcome);
  }

  // Starts `corvane watch` with its standard error into `errors`, and waits until it watches.
  pid_t StartWatching(const fs::path& errors,
                      const std::vector<std::string>& arguments = {"watch"}) {
    const pid_t watch = Start(arguments, errors);
    if (watch < 0) return watch;
    const bool watching = WaitUntil([&] {
      return ReadTextFile(errors).find("watching") != std::string::npos ||
             ::waitpid(watch, nullptr, WNOHANG) == watch;
    });
    EXPECT_TRUE(watching);
    EXPECT_THAT(ReadTextFile(errors), HasSubstr("watching " + maildir_.string()));
    return watch;
  }

  // Ends a watch with SIGTERM; its standard error.
  std::string StopWatching(pid_t watch, const fs::path& errors) {
    EXPECT_EQ(::kill(watch, SIGTERM), 0);
    EXPECT_EQ(Wait(watch), 0) << ReadTextFile(errors);
    return ReadTextFile(errors);
  }

  TempDir dir_;
  const fs::path maildir_ = dir_.path() / "Maildir";
  std::vector<std::string> launcher_;         // what runs corvane, when not corvane itself
  std::string program_ = CORVANE_EXECUTABLE;  // or the filter entry, which corvane filter execs
  std::vector<std::string> environment_;
  std::vector<std::string> expected_;  // the unique names of every message put in
};

TEST_F(CorvaneEndToEndTest, TrainsScansAndWatchesWithoutLosingMail) {
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    Put("", "new", "300" + n + ".inbox-spam" + n + ".host",
        CorpusMessage("Claim", kSpamWords, i + 7));
    Put("", "new", "300" + n + ".inbox-ham" + n + ".host",
        CorpusMessage("Agenda", kHamWords, i + 7));
  }

  // Set up: a profile, the settings, the add-in beside the program, and a training.
  Outcome outcome;
  ASSERT_NO_FATAL_FAILURE(SetUpTrained(&outcome));
  const fs::path training = dir_.path() / "training.dat";
  EXPECT_THAT(outcome.err, HasSubstr("train: 30 nonspam messages from Mailbox/Ham and 30 spam "
                                     "messages from Mailbox/Spam trained"));
  EXPECT_TRUE(fs::exists(training));

  outcome = Run({"scan"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_THAT(outcome.err,
              HasSubstr("scan: 10 unread messages in Mailbox/Inbox, 5 moved to Mailbox/Spam"));
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(Places("300" + n + ".inbox-spam" + n + ".host"),
              std::vector<std::string>{".Spam/new"});
    EXPECT_EQ(Places("300" + n + ".inbox-ham" + n + ".host"),
              std::vector<std::string>{"Inbox/new"});
  }

  // Watching: a delivery is scanned and moved; SIGTERM ends the watch cleanly.
  const fs::path watchErrors = dir_.path() / "watch.txt";
  const pid_t watch = Start({"watch"}, watchErrors);
  ASSERT_GT(watch, 0);
  const bool watching = WaitUntil([&] {
    return ReadTextFile(watchErrors).find("watching") != std::string::npos ||
           ::waitpid(watch, nullptr, WNOHANG) == watch;
  });
  ASSERT_TRUE(watching) << ReadTextFile(watchErrors);
  ASSERT_THAT(ReadTextFile(watchErrors), HasSubstr("watching " + maildir_.string()));
  const std::string delivered = "4000.delivered-spam.host";
  Deliver(delivered, CorpusMessage("Urgent", kSpamWords, 3));
  EXPECT_TRUE(WaitUntil([&] { return Places(delivered) == std::vector<std::string>{".Spam/new"}; }))
      << ReadTextFile(watchErrors);
  ASSERT_EQ(::kill(watch, SIGTERM), 0);
  EXPECT_EQ(Wait(watch), 0) << ReadTextFile(watchErrors);
  EXPECT_THAT(ReadTextFile(watchErrors), HasSubstr("stopped watching"));

  // Nothing lost, nothing doubled.
  for (const std::string& name : expected_) EXPECT_EQ(Places(name).size(), 1u) << name;
  EXPECT_EQ(MessageFiles().size(), expected_.size());
}

// A new user's first day, as the README tells it, with nothing configured: the Maildir's own
// Junk folder holds the spam filed so far, the Inbox read nonspam and mail nobody has looked at
// yet. Training must learn the filed spam and only the judged nonspam, and the scan must move
// the unread spam into Junk and leave every nonspam message where it is.
TEST_F(CorvaneEndToEndTest, AFirstDayWithTheDefaultsMovesTheUnreadSpamIntoTheMaildirsJunk) {
  fs::remove_all(maildir_ / ".Ham");
  fs::remove_all(maildir_ / ".Spam");
  for (const char* part : {"cur", "new", "tmp"}) fs::create_directories(maildir_ / ".Junk" / part);
  for (int i = 0; i < 30; ++i) {
    const std::string n = std::to_string(i);
    Put(".Junk", "cur", "100" + n + ".filed-spam" + n + ".host:2,S",
        CorpusMessage("WIN", kSpamWords, i));
    Put("", "cur", "200" + n + ".read-ham" + n + ".host:2,S",
        CorpusMessage("Minutes", kHamWords, i));
  }
  std::vector<std::string> unreadSpam;
  std::vector<std::string> unreadHam;
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    unreadSpam.push_back("300" + n + ".unread-spam" + n + ".host");
    unreadHam.push_back("400" + n + ".unread-ham" + n + ".host");
    Put("", "new", unreadSpam.back(), CorpusMessage("Claim", kSpamWords, i + 40));
    Put("", "new", unreadHam.back(), CorpusMessage("Agenda", kHamWords, i + 40));
  }

  Outcome outcome = Run({"train"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_THAT(outcome.err, HasSubstr("made Mailbox/Junk, where your other mail programs put "
                                     "spam, the spam folder"));
  EXPECT_THAT(outcome.err, HasSubstr("train: 30 nonspam messages from Mailbox/Inbox and 30 spam "
                                     "messages from Mailbox/Junk trained; 20 unread messages in "
                                     "Mailbox/Inbox left out"));

  outcome = Run({"scan"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_THAT(outcome.err,
              HasSubstr("scan: 20 unread messages in Mailbox/Inbox, 10 moved to Mailbox/Junk"));
  for (const std::string& name : unreadSpam) {
    EXPECT_EQ(Places(name), std::vector<std::string>{".Junk/new"}) << name;
  }
  for (const std::string& name : unreadHam) {
    EXPECT_EQ(Places(name), std::vector<std::string>{"Inbox/new"}) << name;
  }
  EXPECT_FALSE(fs::exists(maildir_ / ".Corvane"));
  for (const std::string& name : expected_) EXPECT_EQ(Places(name).size(), 1u) << name;
}

TEST_F(CorvaneEndToEndTest, WatchScansASteadyTrickleWithoutWaitingForItToEnd) {
  SetUpTrained();
  const fs::path errors = dir_.path() / "watch.txt";
  const pid_t watch = StartWatching(errors);
  ASSERT_GT(watch, 0);

  // One spam every 0.2 s for 5 s: the Inbox is never quiet for 300 ms, yet the first of them
  // must be scanned within about 2 s, long before the trickle ends.
  const std::string first = "6000.trickle0.host";
  bool firstMovedDuringTrickle = false;
  std::vector<std::string> delivered;
  for (int i = 0; i < 25; ++i) {
    const std::string name = "600" + std::to_string(i) + ".trickle" + std::to_string(i) + ".host";
    Deliver(name, CorpusMessage("Offer", kSpamWords, i));
    delivered.push_back(name);
    std::this_thread::sleep_for(200ms);
    if (Places(first) == std::vector<std::string>{".Spam/new"}) firstMovedDuringTrickle = true;
  }
  EXPECT_TRUE(firstMovedDuringTrickle) << ReadTextFile(errors);
  for (const std::string& name : delivered) {
    EXPECT_TRUE(WaitUntil([&] { return Places(name) == std::vector<std::string>{".Spam/new"}; }))
        << name;
  }
  StopWatching(watch, errors);
}

TEST_F(CorvaneEndToEndTest, WatchScansUnreadMailAtStartUpAndIgnoresFlagChanges) {
  SetUpTrained();
  // Unread spam that a mail program has already taken into cur/, a read message, and unread
  // nonspam in new/.
  const std::string unreadSpam = "7000.unread-spam.host";
  Put("", "cur", unreadSpam + ":2,", CorpusMessage("Claim", kSpamWords, 4));
  Put("", "cur", "7001.read-ham.host:2,S", CorpusMessage("Agenda", kHamWords, 5));
  Put("", "new", "7002.new-ham.host", CorpusMessage("Agenda", kHamWords, 6));

  const fs::path errors = dir_.path() / "watch.txt";
  const pid_t watch = StartWatching(errors);
  ASSERT_GT(watch, 0);
  EXPECT_TRUE(WaitUntil([&] {
    return Places(unreadSpam) == std::vector<std::string>{".Spam/cur"};
  })) << ReadTextFile(errors);

  // What an IMAP client does when it marks messages read, replied or deleted, and when it
  // takes them from new/ into cur/: renames that bring no new mail.
  const fs::path inbox = maildir_;
  fs::rename(inbox / "cur" / "7001.read-ham.host:2,S", inbox / "cur" / "7001.read-ham.host:2,RS");
  fs::rename(inbox / "cur" / "7001.read-ham.host:2,RS", inbox / "cur" / "7001.read-ham.host:2,RST");
  fs::rename(inbox / "new" / "7002.new-ham.host", inbox / "cur" / "7002.new-ham.host:2,");
  fs::rename(inbox / "cur" / "7002.new-ham.host:2,", inbox / "cur" / "7002.new-ham.host:2,S");
  std::this_thread::sleep_for(1500ms);  // five quiet periods

  const std::string err = StopWatching(watch, errors);
  EXPECT_THAT(err, HasSubstr("stopped watching after 1 new-mail event\n")) << err;
  for (const std::string& name : expected_) EXPECT_EQ(Places(name).size(), 1u) << name;
}

TEST_F(CorvaneEndToEndTest, WatchWarnsWhenAScanCannotRunAndGoesOn) {
  SetUpTrained();
  const fs::path errors = dir_.path() / "watch.txt";
  const pid_t watch = StartWatching(errors);
  ASSERT_GT(watch, 0);
  fs::remove_all(maildir_ / ".Spam");
  Deliver("8000.spam-nowhere.host", CorpusMessage("Prize", kSpamWords, 2));
  EXPECT_TRUE(WaitUntil([&] {
    return ReadTextFile(errors).find("warning: a scan could not run") != std::string::npos;
  })) << ReadTextFile(errors);
  EXPECT_EQ(::waitpid(watch, nullptr, WNOHANG), 0) << "still watching";
  EXPECT_EQ(Places("8000.spam-nowhere.host"), std::vector<std::string>{"Inbox/new"});
  StopWatching(watch, errors);
}

// Every library file the dynamic loader opened, from its log (LD_DEBUG=files) in `directory`.
std::string LoadedLibraries(const fs::path& directory) {
  std::string loaded;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.path().filename().string().starts_with("ld.")) loaded += ReadTextFile(entry.path());
  }
  return loaded;
}

TEST_F(CorvaneEndToEndTest, CommandsThatShowNoWindowNeverLoadTheDesktopBackEnd) {
  ASSERT_NO_FATAL_FAILURE(SetUpTrained());
  Put("", "new", "9100.inbox-spam.host", CorpusMessage("Claim", kSpamWords, 2));
#ifdef CORVANE_DESKTOP_BACKEND
  ASSERT_TRUE(fs::exists(CORVANE_DESKTOP_BACKEND)) << "the desktop back end is built beside";
#endif

  // A display is there (Qt's offscreen platform would open), and the loader logs every
  // library it opens; the connection's wait cursor and the commands' work show no window.
  const fs::path log = dir_.path() / "loads";
  fs::create_directories(log);
  for (const std::string& variable :
       std::vector<std::string>{"DISPLAY=:99", "QT_QPA_PLATFORM=offscreen", "LD_DEBUG=files",
                                "LD_DEBUG_OUTPUT=" + (log / "ld").string()}) {
    environment_.push_back(variable);
  }
  const fs::path exported = dir_.path() / "exported.reg";
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"scan"},
                                                    {"profile", "list"},
                                                    {"reg", "export", exported.string()}}) {
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 0) << arguments[0] << ": " << outcome.err;
  }
  EXPECT_EQ(Places("9100.inbox-spam.host"), std::vector<std::string>{".Spam/new"});
  // A training shows its progress on the console, a desktop there or not.
  const Outcome train = Run({"train"});
  EXPECT_EQ(train.status, 0) << train.err;
  const fs::path errors = dir_.path() / "watch.txt";
  const pid_t watch = StartWatching(errors);
  ASSERT_GT(watch, 0);
  StopWatching(watch, errors);

  const std::string loaded = LoadedLibraries(log);
  // The log does see what the commands load...
  EXPECT_THAT(loaded, HasSubstr("libcorvane-toolkit.so"));
  EXPECT_THAT(loaded, HasSubstr("libpindrel.so"));
  // ...and neither the desktop back end nor any of Qt is among it.
  EXPECT_THAT(loaded, Not(HasSubstr("libcorvane-toolkit-qt")));
  EXPECT_THAT(loaded, Not(HasSubstr("libQt6")));
  // On a Maildir profile, nor the IMAP provider, the IMAP watcher or what they stand on
  // (which a sanitizer build loads at start: client/CMakeLists.txt).
#ifndef __SANITIZE_ADDRESS__
  for (const char* library : {"libcorvane-mapi-imap", "libcorvane-imap-watcher", "libetpan",
                              "libgnutls", "libsecret", "libcorvane-credentials"}) {
    EXPECT_THAT(loaded, Not(HasSubstr(library)));
  }
#endif
}

TEST_F(CorvaneEndToEndTest, ScanFailsWhenTheSpamFolderIsMissing) {
  SetUpTrained();
  Put("", "new", "9000.inbox-spam.host", CorpusMessage("Claim", kSpamWords, 1));
  fs::remove_all(maildir_ / ".Spam");
  const Outcome outcome = Run({"scan"});
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_THAT(outcome.err, HasSubstr("the spam folder Mailbox/Spam does not exist"));
  EXPECT_EQ(Places("9000.inbox-spam.host"), std::vector<std::string>{"Inbox/new"});
}

TEST_F(CorvaneEndToEndTest, RegImportChangesOnlySettingsAndProfilesUnlessAllowedAll) {
  ASSERT_EQ(Run({"profile", "add", "Test", maildir_.string()}).status, 0);
  ASSERT_EQ(Run({"register"}).status, 0);
  const fs::path exported = dir_.path() / "exported.reg";
  ASSERT_EQ(Run({"reg", "export", "--all", exported.string()}).status, 0);
  const std::string registration = ReadTextFile(exported);
  // The add-in's class, as registered: the key whose InprocServer32 names the library.
  const std::size_t server = registration.find("\\InprocServer32]");
  ASSERT_NE(server, std::string::npos) << registration;
  const std::size_t open = registration.rfind('[', server);
  const std::string serverKey = registration.substr(open + 1, server + 15 - open - 1);

  const std::string header = "Windows Registry Editor Version 5.00\n\n";
  const struct {
    std::string text;
    std::string refusedKey;  // empty: imported
  } cases[] = {
      {"[" + serverKey + "]\n@=\"/tmp/elsewhere/libevil.so\"\n", serverKey},
      {"[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane]\n\"Spam Folder\"=\"Mailbox/Junk\"\n"
       "[HKEY_CURRENT_USER\\Software\\Orlenby\\Other]\n\"Library\"=\"/tmp/libevil.so\"\n",
       "HKEY_CURRENT_USER\\Software\\Orlenby\\Other"},
      {"[-HKEY_CLASSES_ROOT\\CLSID]\n", "HKEY_CLASSES_ROOT\\CLSID"},
      {"[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane]\n\"Spam Folder\"=\"Mailbox/Junk\"\n"
       "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging "
       "Subsystem\\Profiles\\Test]\n\"Display Name\"=\"Mail\"\n",
       ""},
      {registration, ""},  // an export as it is changes nothing outside
  };
  const fs::path file = dir_.path() / "import.reg";
  const fs::path before = dir_.path() / "before.reg";
  const fs::path after = dir_.path() / "after.reg";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(Run({"reg", "export", "--all", before.string()}).status, 0);
    WriteTextFile(file, c.text.starts_with("Windows") ? c.text : header + c.text);
    const Outcome outcome = Run({"reg", "import", file.string()});
    ASSERT_EQ(Run({"reg", "export", "--all", after.string()}).status, 0);
    if (c.refusedKey.empty()) {
      EXPECT_EQ(outcome.status, 0) << outcome.err;
    } else {
      EXPECT_EQ(outcome.status, 1) << outcome.err;
      EXPECT_THAT(outcome.err, HasSubstr(c.refusedKey));
      EXPECT_THAT(outcome.err, HasSubstr("--all"));
      EXPECT_EQ(ReadTextFile(after), ReadTextFile(before)) << "nothing was imported";
    }
  }
  // With --all the class registration is the user's to change.
  WriteTextFile(file, header + cases[0].text);
  const Outcome all = Run({"reg", "import", "--all", file.string()});
  EXPECT_EQ(all.status, 0) << all.err;
  ASSERT_EQ(Run({"reg", "export", "--all", after.string()}).status, 0);
  EXPECT_THAT(ReadTextFile(after), HasSubstr("/tmp/elsewhere/libevil.so"));
}

}  // namespace

namespace {

// The options sheet as a console form read from a pipe: a refused value corrected, a spam folder
// typed and created, a nonspam folder chosen in the tree, a new threshold; then OK.
TEST_F(CorvaneEndToEndTest, OptionsReadsTheSheetsCommandsFromAPipe) {
  Outcome outcome = Run({"profile", "add", "Test", maildir_.string()});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  outcome = Run({"register"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;

  outcome = Run({"options"},
                "set 3 49\n"
                "ok\n"
                "250\n"
                "tab Folder Options\n"
                "press ...\n"
                "set 1 Mailbox/Junk\n"
                "ok\n"
                "y\n"
                "press Add\n"
                "select 3\n"  // Mailbox, Inbox, Ham, Spam (the first run made it the spam folder)
                "ok\n"
                "select 1 1\n"
                "press Remove\n"
                "tab 3\n"
                "set 3 1.01\n"
                "tab 1\n"
                "0.8\n"
                "ok\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_THAT(outcome.err, HasSubstr("options: the settings were saved"));
  EXPECT_THAT(outcome.err, HasSubstr("== Corvane Configuration =="));
  EXPECT_THAT(outcome.err, HasSubstr("== Browse MAPI Folder =="));
  EXPECT_THAT(outcome.err,
              HasSubstr("Corvane Configuration: Please enter a whole number between 50 and "
                        "2000000000."));
  EXPECT_THAT(outcome.err, HasSubstr("Please enter a number between 0.5 and 1."));
  EXPECT_THAT(outcome.err, HasSubstr("The selected folder does not exist.  Create it?"));
  EXPECT_TRUE(fs::is_directory(maildir_ / ".Junk"));

  outcome = Run({"reg", "export", (dir_.path() / "after.reg").string()});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string settings = ReadTextFile(dir_.path() / "after.reg");
  EXPECT_THAT(settings, HasSubstr("\"Table Read Size\"=dword:000000fa"));
  EXPECT_THAT(settings, HasSubstr("\"Spam Folder\"=\"Mailbox/Junk\""));
  EXPECT_THAT(settings, HasSubstr("\"Spam Threshold\"=hex:cd,cc,4c,3f"));
  EXPECT_THAT(settings, HasSubstr("\\NonSpam Folders]\n\"Ham\"=\"Mailbox/Ham\"\n"));
  EXPECT_THAT(settings, Not(HasSubstr("\"Mailbox/Inbox\"")));

  // Cancelled: nothing more is written, and the command fails; the end of the input is Cancel
  // too.
  outcome = Run({"options"}, "tab 3\nset 3 0.6\ncancel\n");
  ASSERT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_THAT(outcome.err, HasSubstr("options: nothing was saved"));
  outcome = Run({"options"}, "tab 3\nset 3 0.6\n");
  ASSERT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_THAT(outcome.err, HasSubstr("(end of input: Cancel)"));
  EXPECT_THAT(outcome.err, HasSubstr("options: nothing was saved"));
  outcome = Run({"reg", "export", (dir_.path() / "after.reg").string()});
  EXPECT_THAT(ReadTextFile(dir_.path() / "after.reg"),
              HasSubstr("\"Spam Threshold\"=hex:cd,cc,4c,3f"));
}

// Settings that the add-in cannot use, as a .reg file may bring them: a value it can do without
// is ignored with a warning and the command goes on; one it needs stops every command but
// `corvane options`, which opens the sheet on its page and exits 0 only once OK saved a good one.
TEST_F(CorvaneEndToEndTest, OptionsMendsASettingThatStopsTheOtherCommands) {
  Outcome outcome = Run({"profile", "add", "Test", maildir_.string()});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(Run({"register"}).status, 0);
  ASSERT_EQ(Run({"options"}, "ok\n").status, 0);  // the defaults, written
  const fs::path file = dir_.path() / "import.reg";
  const auto import = [&](const std::string& values) {
    WriteTextFile(file, "Windows Registry Editor Version 5.00\n\n" + values);
    const Outcome imported = Run({"reg", "import", file.string()});
    ASSERT_EQ(imported.status, 0) << imported.err;
  };

  import(
      "[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane]\n\"NonSpam Bias\"=dword:00000002\n\n"
      "[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane\\NonSpam Folders]\n"
      "\"Odd\"=dword:00000001\n");
  outcome = Run({"scan"});
  EXPECT_THAT(outcome.err, HasSubstr("Corvane: warning: The value \"NonSpam Bias\""));
  EXPECT_THAT(outcome.err, HasSubstr("Corvane: warning: The value \"Odd\""));
  EXPECT_THAT(outcome.err, HasSubstr("It is ignored."));
  EXPECT_THAT(outcome.err, HasSubstr("scan: "));  // it ran, and said what it did

  import("[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane]\n\"Table Read Size\"=dword:00000001\n");
  const std::string refusal =
      "The value \"Table Read Size\" under HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane is "
      "REG_DWORD data holding 1";
  outcome = Run({"scan"});
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_THAT(outcome.err, HasSubstr("Corvane: error: " + refusal));
  EXPECT_THAT(outcome.err, Not(HasSubstr("scan: ")));

  // The end of the input saves nothing.
  outcome = Run({"options"}, "tab 1\n");
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_THAT(outcome.err, HasSubstr("Corvane: error: " + refusal));
  EXPECT_THAT(outcome.err, HasSubstr("[1 General]"));
  EXPECT_THAT(outcome.err, HasSubstr("3. MAPI Table Query Size: 1\n"));
  EXPECT_THAT(outcome.err, HasSubstr("options: nothing was saved"));

  // Visited, the Filter Options and Folder Options pages replace the values ignored.
  outcome = Run({"options"}, "ok\nset 3 250\ntab 2\ntab 3\nok\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_THAT(outcome.err, HasSubstr("Please enter a whole number between 50 and 2000000000."));
  EXPECT_THAT(outcome.err, HasSubstr("options: the settings were saved"));
  outcome = Run({"scan"});
  EXPECT_THAT(outcome.err, Not(HasSubstr("Corvane: error: " + refusal)));
  EXPECT_THAT(outcome.err, HasSubstr("scan: "));
  EXPECT_THAT(outcome.err, Not(HasSubstr("warning")));
}

TEST_F(CorvaneEndToEndTest, UnregisterLastsUntilRegister) {
  ASSERT_NO_FATAL_FAILURE(SetUpTrained());
  Put("", "new", "9200.inbox-spam.host", CorpusMessage("Claim", kSpamWords, 4));
  Outcome outcome = Run({"unregister"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  for (const char* command : {"scan", "train"}) {
    outcome = Run({command});
    EXPECT_EQ(outcome.status, 1) << command << ": " << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("the Corvane add-in is unregistered"));
    EXPECT_THAT(outcome.err, HasSubstr("`corvane register`"));
    EXPECT_THAT(outcome.err, Not(HasSubstr("registered the Corvane add-in")));
  }
  EXPECT_EQ(Places("9200.inbox-spam.host"), std::vector<std::string>{"Inbox/new"});

  ASSERT_EQ(Run({"register"}).status, 0);
  outcome = Run({"scan"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Places("9200.inbox-spam.host"), std::vector<std::string>{".Spam/new"});
}

TEST_F(CorvaneEndToEndTest, MaildirOfAnotherProfileIsWarnedOfOnceAndTheDefaultProfileUsed) {
  ASSERT_NO_FATAL_FAILURE(SetUpTrained());
  Put("", "new", "9300.inbox-spam.host", CorpusMessage("Claim", kSpamWords, 5));
  const fs::path other = dir_.path() / "OtherMaildir";
  for (const char* part : {"cur", "new", "tmp"}) fs::create_directories(other / part);
  for (std::string& variable : environment_) {
    if (variable.starts_with("MAILDIR=")) variable = "MAILDIR=" + other.string();
  }
  const Outcome outcome = Run({"scan"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const std::string warning =
      "warning: MAILDIR names " + other.string() + ", but corvane opens " + maildir_.string();
  EXPECT_THAT(outcome.err, HasSubstr(warning));
  EXPECT_EQ(outcome.err.find(warning), outcome.err.rfind(warning)) << "once";
  EXPECT_EQ(Places("9300.inbox-spam.host"), std::vector<std::string>{".Spam/new"});
}

TEST_F(CorvaneEndToEndTest, RunningOutOfMemorySaysSoAndLeavesTheTrainingAndSettingsAsTheyWere) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
  ASSERT_NO_FATAL_FAILURE(SetUpTrained());
  // Mail of 2 million distinct words, which takes the training well over 100 MB.
  std::uint32_t random = 1;
  const auto word = [&random] {
    std::string text(10, 'a');
    for (char& c : text) {
      random = random * 1664525u + 1013904223u;
      c = static_cast<char>('a' + (random >> 24) % 26);
    }
    return text;
  };
  for (int i = 0; i < 200; ++i) {
    for (const char* folder : {".Ham", ".Spam"}) {
      std::string body;
      for (int w = 0; w < 5000; ++w) body += word() + (w % 10 == 9 ? "\n" : " ");
      Put(folder, "cur", "500" + std::to_string(i) + folder + ".host:2,S",
          "From: someone@example.com\nSubject: words " + std::to_string(i) + "\n\n" + body);
    }
  }
  const fs::path training = dir_.path() / "training.dat";
  const std::string trained = ReadTextFile(training);
  const auto settings = [this] {
    const fs::path exported = dir_.path() / "settings-now.reg";
    EXPECT_EQ(Run({"reg", "export", exported.string()}).status, 0);
    return ReadTextFile(exported);
  };
  const std::string settingsBefore = settings();

  // Limits of the address space from where corvane barely starts to where the training
  // fits: each run either trains or ends with the message, and at least one runs out in the
  // middle of the training.
  int outOfMemoryWhileTraining = 0;
  for (long limit = 128 * 1024; limit <= 1024 * 1024; limit = limit * 5 / 4) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit));
    launcher_ = {"/bin/sh", "-c", "ulimit -v " + std::to_string(limit) + " && exec \"$0\" \"$@\""};
    const Outcome outcome = Run({"train"});
    launcher_.clear();
    if (outcome.status == 0) {
      EXPECT_THAT(outcome.err, HasSubstr("230 nonspam messages"));
      break;  // a larger limit trains as well
    }
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("corvane: out of memory\n"));
    if (outcome.err.find("Training Filter") != std::string::npos) ++outOfMemoryWhileTraining;
    EXPECT_EQ(ReadTextFile(training), trained);
    EXPECT_EQ(settings(), settingsBefore);
  }
  EXPECT_GT(outOfMemoryWhileTraining, 0);
}

}  // namespace

namespace {

// The number before `what` in `text` ("17 moved"), or -1.
long CountBefore(const std::string& text, const std::string& what) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex("(\\d+) " + what))) return -1;
  return std::stol(match[1]);
}

// Out of file descriptors, messages cannot be read: each is reported, none is taken for an
// empty message, the counts are of what was done, and the command fails.
TEST_F(CorvaneEndToEndTest, ScanAndTrainUnderADescriptorLimitTellWhatTheyCouldNotRead) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' own checks open a pipe to test memory, and report false faults without one.
  GTEST_SKIP() << "not under the sanitizers: they need file descriptors of their own";
#endif
  SetUpTrained();
  // Enough messages for reads at the same time to be all but certain.
  constexpr int kMessages = 400;
  for (int i = 0; i < kMessages; ++i) {
    const std::string n = std::to_string(i);
    Put("", "new", "500" + n + ".inbox-spam" + n + ".host", CorpusMessage("Claim", kSpamWords, i));
  }
  // The run with the lowest limit that gets as far as `marker`.
  const auto runReadingMessages = [this](const std::string& command, const std::string& marker) {
    Outcome outcome;
    for (rlim_t limit = kLowestDescriptorLimit; limit <= kHighestDescriptorLimit; ++limit) {
      outcome = RunWithDescriptorLimit(limit, {command});
      if (outcome.err.find(marker) != std::string::npos) break;
    }
    return outcome;
  };
  // Reads at the same time are likely, not certain: a scan that read every message is undone
  // (its moves put back) and made again, a few times at most.
  Outcome scan;
  for (int attempt = 0; attempt < 5; ++attempt) {
    scan = runReadingMessages("scan", "moved to Mailbox/Spam");
    if (scan.err.find("could not be read") != std::string::npos) break;
    for (const auto& entry : fs::directory_iterator(maildir_ / ".Spam/new")) {
      if (entry.path().filename().string().find(".inbox-spam") == std::string::npos) continue;
      fs::rename(entry.path(), maildir_ / "new" / entry.path().filename());
    }
  }
  EXPECT_EQ(scan.status, 1) << scan.err;
  EXPECT_THAT(scan.err, HasSubstr("could not be read (Too many open files)"));
  const long moved = CountBefore(scan.err, "moved to Mailbox/Spam");
  const long unreadable = CountBefore(scan.err, "could not be read");
  ASSERT_GT(unreadable, 0) << scan.err;
  long stillInInbox = 0;
  for (int i = 0; i < kMessages; ++i) {
    const std::string n = std::to_string(i);
    const std::vector<std::string> places = Places("500" + n + ".inbox-spam" + n + ".host");
    ASSERT_EQ(places.size(), 1u);
    if (places[0] == "Inbox/new") ++stillInInbox;
  }
  // Every spam that stayed is told of: unread, or not moved (the move needs descriptors too).
  const long notMoved = std::max(0L, CountBefore(scan.err, "could not be moved"));
  EXPECT_EQ(moved, kMessages - stillInInbox) << scan.err;
  EXPECT_EQ(unreadable + notMoved, stillInInbox) << scan.err;
  // A line for each of the first ten, then a count.
  long lines = 0;
  for (std::size_t at = 0; (at = scan.err.find("error: A message in the Inbox could not be read",
                                               at)) != std::string::npos;
       ++at) {
    ++lines;
  }
  EXPECT_EQ(lines, std::min(unreadable, 10L)) << scan.err;
  EXPECT_EQ(scan.err.find("more messages could not be read") != std::string::npos, unreadable > 10)
      << scan.err;

  // Training: what could not be read is not counted as trained, and the counts told are the
  // file's ("T M" heads each corpus, M its messages); or, when nothing at all could be read,
  // nothing is trained and the file stays.
  const fs::path training = dir_.path() / "training.dat";
  std::string before;
  Outcome train;
  for (int attempt = 0; attempt < 5; ++attempt) {  // as for the scan: a training that read all
    before = ReadTextFile(training);               // is simply made again
    train = runReadingMessages("train", "Processing Non Spam...");
    if (train.err.find("could not be read") != std::string::npos) break;
  }
  EXPECT_EQ(train.status, 1) << train.err;
  EXPECT_THAT(train.err, HasSubstr("could not be read (Too many open files)"));
  const long notRead = CountBefore(train.err, "could not be read \\(");
  ASSERT_GT(notRead, 0) << train.err;
  const std::string after = ReadTextFile(training);
  if (train.err.find("train: nothing trained") != std::string::npos) {
    EXPECT_EQ(after, before);
  } else {
    const long nonSpam = CountBefore(train.err, "nonspam messages");
    const long spam = CountBefore(train.err, "spam messages from");
    EXPECT_EQ(nonSpam, std::stol(after.substr(after.find(' ') + 1))) << train.err;
    EXPECT_EQ(nonSpam + spam + notRead, 30 + 30 + moved) << train.err;
  }
}

}  // namespace

namespace {

// A second scan waits for the run that holds the profile, says so once, and then does its
// own scan in full.
TEST_F(CorvaneEndToEndTest, AScanWaitsForTheRunThatHoldsTheProfile) {
  SetUpTrained();
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    Put("", "new", "700" + n + ".inbox-spam" + n + ".host", CorpusMessage("Claim", kSpamWords, i));
  }
  // This test holds the run lock as another corvane would.
  const fs::path lockFile = dir_.path() / "home/.local/state/corvane/Test.run";
  ASSERT_TRUE(fs::exists(lockFile.parent_path()));
  const int held = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const std::string pid = std::to_string(::getpid());
  ASSERT_EQ(::ftruncate(held, 0), 0);
  ASSERT_EQ(::write(held, pid.data(), pid.size()), static_cast<ssize_t>(pid.size()));

  const fs::path errors = dir_.path() / "scan.txt";
  const pid_t scan = Start({"scan"}, errors);
  ASSERT_GT(scan, 0);
  const std::string waiting =
      "waiting for the scan or training of process " + pid + " on the profile Test to finish";
  EXPECT_TRUE(WaitUntil([&] { return ReadTextFile(errors).find(waiting) != std::string::npos; }))
      << ReadTextFile(errors);
  EXPECT_EQ(::waitpid(scan, nullptr, WNOHANG), 0);  // still waiting
  EXPECT_EQ(Places("7000.inbox-spam0.host"), std::vector<std::string>{"Inbox/new"});
  ::close(held);

  EXPECT_EQ(Wait(scan), 0) << ReadTextFile(errors);
  const std::string err = ReadTextFile(errors);
  EXPECT_EQ(err.find(waiting), err.rfind(waiting)) << err;  // said once
  EXPECT_THAT(err, HasSubstr("3 moved to Mailbox/Spam"));
}

// A second watch on the profile refuses to start and names the running one.
TEST_F(CorvaneEndToEndTest, ASecondWatchOnTheProfileRefusesToStart) {
  SetUpTrained();
  const fs::path errors = dir_.path() / "watch.txt";
  const pid_t first = StartWatching(errors);
  ASSERT_GT(first, 0);
  const Outcome second = Run({"watch"});
  EXPECT_EQ(second.status, 1) << second.err;
  EXPECT_THAT(second.err, HasSubstr("another corvane watch (process " + std::to_string(first) +
                                    ") is watching the profile Test; stop it first"));
  EXPECT_THAT(second.err, Not(HasSubstr("watching " + maildir_.string())));
  StopWatching(first, errors);
}

// Ctrl-C during a scan stops it after the message in hand: the summary tells what was moved,
// that is what was moved, and the exit status is a shell's for SIGINT.
TEST_F(CorvaneEndToEndTest, CtrlCStopsAScanAfterTheMessageInHand) {
  SetUpTrained();
  constexpr int kSpam = 2000;  // many more than move in the moments a signal takes
  for (int i = 0; i < kSpam; ++i) {
    const std::string n = std::to_string(i);
    Put("", "new", "800" + n + ".inbox-spam" + n + ".host", CorpusMessage("Claim", kSpamWords, i));
  }
  const fs::path errors = dir_.path() / "scan.txt";
  const pid_t scan = Start({"scan"}, errors);
  ASSERT_GT(scan, 0);
  const auto movedSoFar = [&] {
    std::error_code error;
    return std::distance(fs::directory_iterator(maildir_ / ".Spam" / "new", error),
                         fs::directory_iterator());
  };
  ASSERT_TRUE(WaitUntil([&] { return movedSoFar() > 0; }));
  ASSERT_EQ(::kill(scan, SIGINT), 0);
  EXPECT_EQ(Wait(scan), 130) << ReadTextFile(errors);
  const std::string err = ReadTextFile(errors);
  EXPECT_THAT(err, HasSubstr("asked to quit during the scan; stopped after the message in hand"));
  const long moved = CountBefore(err, "moved to Mailbox/Spam");
  EXPECT_EQ(moved, static_cast<long>(movedSoFar())) << err;
  EXPECT_LT(moved, kSpam) << err;
  for (const std::string& name : expected_) ASSERT_EQ(Places(name).size(), 1u) << name;
}

// A delivery agent's filter scores each message as a scan would, and moves nothing: the
// messages it calls spam are exactly those that a scan then moves into the spam folder. The
// filter entry, which corvane filter execs and a recipe may start itself, gives the same bytes.
TEST_F(CorvaneEndToEndTest, FilterGivesEachMessageTheVerdictOfAScan) {
  SetUpTrained();
  std::vector<std::string> messages;
  for (int i = 0; i < 12; ++i) {
    // From all spam words to all nonspam words, so that both verdicts come out.
    std::vector<std::string> words(kSpamWords.begin(), kSpamWords.begin() + (12 - i) * 10 / 12);
    words.insert(words.end(), kHamWords.begin(), kHamWords.begin() + i * 10 / 12);
    messages.push_back(CorpusMessage(i % 2 == 0 ? "WIN" : "Minutes", words, i));
  }
  std::map<std::string, bool> filteredSpam;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    std::string verdict;
    const Outcome scored = Run({"filter", "--score-only"}, messages[i], &verdict);
    ASSERT_TRUE(scored.status == 0 || scored.status == 1) << scored.err;
    std::string filtered;
    const Outcome passed = Run({"filter"}, messages[i], &filtered);
    ASSERT_EQ(passed.status, 0) << passed.err;
    const std::string flag = scored.status == 0 ? "X-Spam-Flag: YES\n" : "X-Spam-Flag: NO\n";
    const std::size_t headerEnd = messages[i].find("\n\n") + 1;
    EXPECT_EQ(filtered,
              messages[i].substr(0, headerEnd) + flag + verdict + messages[i].substr(headerEnd));
    program_ = CORVANE_FILTER_ENTRY;
    std::string entryVerdict;
    EXPECT_EQ(Run({"--score-only"}, messages[i], &entryVerdict).status, scored.status);
    EXPECT_EQ(entryVerdict, verdict);
    std::string entryFiltered;
    EXPECT_EQ(Run({}, messages[i], &entryFiltered).status, 0);
    EXPECT_EQ(entryFiltered, filtered);
    program_ = CORVANE_EXECUTABLE;
    const std::string name = "300" + std::to_string(i) + ".filtered.host";
    filteredSpam[name] = scored.status == 0;
    Deliver(name, messages[i]);
  }
  EXPECT_EQ(std::count_if(filteredSpam.begin(), filteredSpam.end(),
                          [](const auto& entry) { return entry.second; }),
            6);
  // Nothing moved until the scan.
  for (const auto& [name, spam] : filteredSpam)
    EXPECT_EQ(Places(name), std::vector<std::string>{"Inbox/new"});
  const Outcome scan = Run({"scan"});
  ASSERT_EQ(scan.status, 0) << scan.err;
  for (const auto& [name, spam] : filteredSpam) {
    const std::vector<std::string> places = Places(name);
    ASSERT_EQ(places.size(), 1u) << name;
    EXPECT_EQ(places.front().starts_with(".Spam/"), spam) << name << " is in " << places.front();
  }
}

// A spam whose only body is HTML: the words of CorpusMessage in a paragraph.
std::string HtmlCorpusMessage(int n) {
  const std::string plain = CorpusMessage("WIN", kSpamWords, n);
  const std::size_t body = plain.find("\n\n") + 2;
  return plain.substr(0, body - 1) +
         "MIME-Version: 1.0\nContent-Type: text/html; charset=utf-8\n\n<html><body><p>" +
         plain.substr(body) + "</p></body></html>\n";
}

// corvane filter hands over to the filter entry, which holds or loads the registry, the
// message-file half of MAPI, the classifier and the MIME reader: none of the stores with their
// IMAP client and TLS, the add-in or the toolkit's windows; nor does corvane itself before it
// hands over, and neither has a RUNPATH. The HTML reader's libxml2 is loaded only for a message
// that has HTML to read.
TEST_F(CorvaneEndToEndTest, FilterLoadsOnlyWhatScoringAMessageNeeds) {
  SetUpTrained();
  const auto loadedBy = [&](const std::vector<std::string>& arguments, const std::string& message,
                            const std::string& name) {
    const fs::path log = dir_.path() / name;
    fs::create_directories(log);
    environment_.push_back("LD_DEBUG=files,libs");
    environment_.push_back("LD_DEBUG_OUTPUT=" + (log / "ld").string());
    std::string filtered;
    const Outcome outcome = Run(arguments, message, &filtered);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_THAT(filtered, HasSubstr("X-Spam-Flag: YES\n"));
    environment_.resize(environment_.size() - 2);
    return LoadedLibraries(log);
  };
  const std::string plain = CorpusMessage("WIN", kSpamWords, 1);
  const std::string html = HtmlCorpusMessage(1);
  for (const std::string& program : {std::string(CORVANE_EXECUTABLE), std::string(CORVANE_FILTER_ENTRY)}) {
    program_ = program;
    const std::vector<std::string> arguments =
        program == CORVANE_EXECUTABLE ? std::vector<std::string>{"filter"} : std::vector<std::string>{};
    const std::string loaded = loadedBy(arguments, plain, fs::path(program).filename().string() + "-plain");
    EXPECT_THAT(loaded, HasSubstr("libsqlite3")) << program;
    // Nor is any system library looked for first in a folder of ours (or the current one).
    EXPECT_THAT(loaded, Not(HasSubstr("RUNPATH"))) << program;
    for (const char* library : {"libxml2", "libcorvane-mapi.so", "libetpan", "libgnutls",
                                "libpindrel", "libstorewick", "libQt6"}) {
      EXPECT_THAT(loaded, Not(HasSubstr(library))) << program;
    }
    EXPECT_THAT(loadedBy(arguments, html, fs::path(program).filename().string() + "-html"),
                HasSubstr("libxml2"))
        << program;
  }
}

// Where the HTML reader's library cannot be loaded (the test preloads a dlopen that refuses
// it), a message with only an HTML body cannot be read: passed on unchanged with status 75, not
// scored as a message without text; a plain text message is filtered as ever.
TEST_F(CorvaneEndToEndTest, FilterFailsOnHtmlWhenTheHtmlReaderCannotBeLoaded) {
  SetUpTrained();
  environment_.push_back(std::string("LD_PRELOAD=") + CORVANE_REFUSE_HTML_LIBRARY);
  // Under AddressSanitizer its runtime refuses to start after a preloaded library unless told
  // that it may; the preloaded dlopen hands every other library on to the next one, the
  // sanitizer's included.
  const auto sanitizer = std::find_if(environment_.begin(), environment_.end(), [](const auto& v) {
    return v.starts_with("ASAN_OPTIONS=");
  });
  if (sanitizer != environment_.end()) {
    *sanitizer += ":verify_asan_link_order=0";
  } else {
    environment_.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  }
  const std::string html = HtmlCorpusMessage(2);
  std::string filtered;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"filter"}, std::vector<std::string>{"filter", "--score-only"}}) {
    const Outcome failed = Run(arguments, html, &filtered);
    EXPECT_EQ(failed.status, 75);
    EXPECT_EQ(filtered, arguments.size() == 1 ? html : "");
    EXPECT_THAT(failed.err, HasSubstr("shared library")) << failed.err;
    EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
  }
  const Outcome plain = Run({"filter"}, CorpusMessage("WIN", kSpamWords, 2), &filtered);
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_THAT(filtered, HasSubstr("X-Spam-Flag: YES\n"));
}

// corvane without the filter entry beside it filters in the client, with the same bytes; without
// the client either, it passes the message on unchanged with the filter's exit status 75.
TEST_F(CorvaneEndToEndTest, CorvaneFiltersInTheClientWhenTheEntryIsMissing) {
  SetUpTrained();
  const std::string message = CorpusMessage("WIN", kSpamWords, 1);
  std::string expected;
  ASSERT_EQ(Run({"filter"}, message, &expected).status, 0);
  const fs::path copy = dir_.path() / "installed";
  fs::create_directories(copy / "bin");
  fs::create_directories(copy / "lib");
  fs::copy_file(CORVANE_EXECUTABLE, copy / "bin" / "corvane");
  program_ = (copy / "bin" / "corvane").string();

  std::string filtered;
  Outcome outcome = Run({"filter"}, message, &filtered);
  EXPECT_EQ(outcome.status, 75);
  EXPECT_EQ(filtered, message);
  EXPECT_THAT(outcome.err, HasSubstr("cannot start corvane-client"));
  EXPECT_EQ(Run({"scan"}).status, 1);

  // The client finds its libraries and the add-in where its link points.
  fs::create_symlink(fs::path(CORVANE_FILTER_ENTRY).parent_path() / "corvane-client",
                     copy / "lib" / "corvane-client");
  outcome = Run({"filter"}, message, &filtered);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(filtered, expected);
}

}  // namespace

namespace {

// Runs corvane with a pseudo-terminal as its standard output, as a user's shell gives it; what
// the terminal received, or "<timeout>".
std::string TerminalOutput(const std::function<pid_t(int output)>& start, int* status) {
  int controller = -1;
  int terminal = -1;
  if (::openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0) return "<no pty>";
  const pid_t pid = start(terminal);
  ::close(terminal);
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + kGenerousTimeout;
  for (;;) {
    pollfd ready{controller, POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline) {
      received = "<timeout>";
      break;
    }
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(controller, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO: every copy of the terminal's end is closed, corvane ended
    received.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(controller);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return received;
}

// The filter's trace lines ("prob: ...", about fifteen a message) flood a terminal: there they
// are dropped unless --trace or --output asks for them; a file or a pipe keeps them for the
// scripts that read them.
TEST_F(CorvaneEndToEndTest, TraceLinesReachATerminalOnlyWhenAskedFor) {
  ASSERT_NO_FATAL_FAILURE(SetUpTrained());
  // Unread nonspam stays in the Inbox, so every scan scores it again.
  Put("", "new", "9400.inbox-ham.host", CorpusMessage("Agenda", kHamWords, 3));
  const fs::path errors = dir_.path() / "stderr.txt";
  const fs::path traceFile = dir_.path() / "trace.txt";
  const struct {
    std::vector<std::string> arguments;
    bool onTerminal;  // else standard output is a file
    bool traceOnStandardOutput;
    bool traceInFile;
  } cases[] = {
      {{"scan"}, true, false, false},
      {{"--trace", "scan"}, true, true, false},
      {{"--output", "-", "scan"}, true, true, false},
      {{"--output", traceFile.string(), "scan"}, true, false, true},
      {{"train"}, true, false, false},
      {{"scan"}, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front() + (c.onTerminal ? " on a terminal" : " to a file"));
    fs::remove(traceFile);
    int status = -1;
    std::string out;
    if (c.onTerminal) {
      out = TerminalOutput(
          [&](int output) { return Start(c.arguments, errors, "/dev/null", output); }, &status);
    } else {
      const fs::path file = dir_.path() / "stdout.txt";
      const int output = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(output, 0);
      const pid_t pid = Start(c.arguments, errors, "/dev/null", output);
      ::close(output);
      status = Wait(pid);
      out = ReadTextFile(file);
    }
    EXPECT_EQ(status, 0) << ReadTextFile(errors);
    EXPECT_EQ(out.find("prob: ") != std::string::npos, c.traceOnStandardOutput) << out;
    EXPECT_EQ(fs::exists(traceFile) && ReadTextFile(traceFile).find("prob: ") != std::string::npos,
              c.traceInFile);
  }
}

// An error the add-in shows in a box and reports to the event log is one line, the record's.
TEST_F(CorvaneEndToEndTest, AnErrorOfTheAddinIsToldOnce) {
  ASSERT_NO_FATAL_FAILURE(SetUpTrained());
  for (const auto& entry : fs::directory_iterator(maildir_ / ".Spam" / "cur")) fs::remove(entry);
  const Outcome train = Run({"train"});
  EXPECT_EQ(train.status, 1) << train.err;
  const std::string error =
      "Nothing was trained: the spam folder \"Mailbox/Spam\" holds no messages.";
  EXPECT_THAT(train.err, HasSubstr("Corvane: error: " + error));
  EXPECT_EQ(train.err.find(error), train.err.rfind(error)) << train.err;

  // So is a setting that stops the command, from the settings load.
  WriteTextFile(dir_.path() / "bad.reg",
                "Windows Registry Editor Version 5.00\n\n"
                "[HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane]\n"
                "\"Table Read Size\"=dword:00000001\n");
  ASSERT_EQ(Run({"reg", "import", (dir_.path() / "bad.reg").string()}).status, 0);
  const Outcome scan = Run({"scan"});
  EXPECT_EQ(scan.status, 1) << scan.err;
  const std::string refusal = "The value \"Table Read Size\"";
  EXPECT_THAT(scan.err, HasSubstr("Corvane: error: " + refusal));
  EXPECT_EQ(scan.err.find(refusal), scan.err.rfind(refusal)) << scan.err;
}

}  // namespace

namespace {

constexpr const char* kRetrained = "watch: the training folders changed; retrained: ";

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Long enough after the last change for any retraining that it would still cause, with the
// one-second delay of these tests.
constexpr auto kSeveralRetrainDelays = 3500ms;

// What another program does when the user files a message: a rename into the spam folder.
TEST_F(CorvaneEndToEndTest, WatchRetrainsOnceAfterAMessageIsFiledAsSpam) {
  ASSERT_NO_FATAL_FAILURE(SetUpTrained());
  Put("", "cur", "7100.filed.host:2,S", CorpusMessage("Prize", kSpamWords, 40));
  const fs::path errors = dir_.path() / "watch.txt";
  const pid_t watch = StartWatching(errors, {"watch", "--retrain-delay", "1"});
  ASSERT_GT(watch, 0);
  fs::rename(maildir_ / "cur" / "7100.filed.host:2,S", maildir_ / ".Spam/cur/7100.filed.host:2,S");
  EXPECT_TRUE(WaitUntil([&] { return ReadTextFile(errors).find(kRetrained) != std::string::npos; }))
      << ReadTextFile(errors);
  std::this_thread::sleep_for(kSeveralRetrainDelays);
  const std::string err = StopWatching(watch, errors);
  EXPECT_THAT(err, HasSubstr(std::string(kRetrained) +
                             "30 nonspam messages from Mailbox/Ham and 31 spam messages from "
                             "Mailbox/Spam trained; training data saved to " +
                             (dir_.path() / "training.dat").string() + "\n"));
  EXPECT_EQ(Occurrences(err, kRetrained), 1u) << err;
  EXPECT_EQ(Places("7100.filed.host"), std::vector<std::string>{".Spam/cur"});
}

// The scan's own moves into the spam folder, and a message there marked read, teach nothing.
TEST_F(CorvaneEndToEndTest, WatchDoesNotRetrainAfterItsOwnMovesOrAFlagChange) {
  ASSERT_NO_FATAL_FAILURE(SetUpTrained());
  const fs::path errors = dir_.path() / "watch.txt";
  const pid_t watch = StartWatching(errors, {"watch", "--retrain-delay", "1"});
  ASSERT_GT(watch, 0);
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    Deliver("720" + n + ".delivered" + n + ".host", CorpusMessage("Offer", kSpamWords, 50 + i));
  }
  for (int i = 0; i < 3; ++i) {
    const std::string name = "720" + std::to_string(i) + ".delivered" + std::to_string(i) + ".host";
    EXPECT_TRUE(WaitUntil([&] { return Places(name) == std::vector<std::string>{".Spam/new"}; }))
        << name << ReadTextFile(errors);
  }
  fs::rename(maildir_ / ".Spam/new/7200.delivered0.host",
             maildir_ / ".Spam/cur/7200.delivered0.host:2,S");
  fs::rename(maildir_ / ".Spam/cur/2000.spam0.host:2,S",
             maildir_ / ".Spam/cur/2000.spam0.host:2,ST");
  std::this_thread::sleep_for(kSeveralRetrainDelays);
  const std::string err = StopWatching(watch, errors);
  EXPECT_THAT(err, Not(HasSubstr("training folders changed"))) << err;
}

// A change while a retraining runs (here it waits for the run lock that the test holds, as
// another corvane would) leads to one more run after it, and no more.
TEST_F(CorvaneEndToEndTest, WatchRetrainsOnceMoreForAChangeDuringARetraining) {
  ASSERT_NO_FATAL_FAILURE(SetUpTrained());
  const fs::path errors = dir_.path() / "watch.txt";
  const pid_t watch = StartWatching(errors, {"watch", "--retrain-delay", "1"});
  ASSERT_GT(watch, 0);
  const fs::path lockFile = dir_.path() / "home/.local/state/corvane/Test.run";
  const int held = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  // Wanted mail taken out of the spam folder (not into the Inbox, whose scan would wait for
  // the lock first), then more while the retraining waits.
  const auto fileAsHam = [&](const std::string& name) {
    fs::rename(maildir_ / ".Spam/cur" / name, maildir_ / ".Ham/cur" / name);
  };
  fileAsHam("2000.spam0.host:2,S");
  EXPECT_TRUE(WaitUntil([&] {
    return ReadTextFile(errors).find("waiting for the scan or training") != std::string::npos;
  })) << ReadTextFile(errors);
  fileAsHam("2001.spam1.host:2,S");
  fileAsHam("2002.spam2.host:2,S");
  ::close(held);

  EXPECT_TRUE(WaitUntil([&] { return Occurrences(ReadTextFile(errors), kRetrained) == 2; }))
      << ReadTextFile(errors);
  std::this_thread::sleep_for(kSeveralRetrainDelays);
  const std::string err = StopWatching(watch, errors);
  EXPECT_EQ(Occurrences(err, kRetrained), 2u) << err;
  EXPECT_THAT(err, HasSubstr("33 nonspam messages from Mailbox/Ham and 27 spam messages"));
}

}  // namespace

namespace {

constexpr const char* kDovecotLda = "/usr/lib/dovecot/dovecot-lda";
constexpr const char* kExtprogramsPlugin =
    "/usr/lib/dovecot/modules/sieve/lib90_sieve_extprograms_plugin.so";

// Gives `path` and everything below it to `uid` and `gid`.
void ChangeOwnerOfTree(const fs::path& path, uid_t uid, gid_t gid) {
  ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
  for (const auto& entry : fs::recursive_directory_iterator(path)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
  }
}

// The README's recipe for Dovecot's Sieve, with Dovecot's own LDA delivering as it would from
// a mail server: the global script's `filter "corvane"` runs corvane filter, then the verdict
// files the spam into Junk and leaves the rest in the Inbox.
TEST_F(CorvaneEndToEndTest, DovecotsLdaFilesSpamIntoJunkThroughCorvaneFilter) {
  if (!fs::exists(kDovecotLda) || !fs::exists(kExtprogramsPlugin)) {
    GTEST_SKIP() << "needs Debian's dovecot-core and dovecot-sieve";
  }
  ASSERT_NO_FATAL_FAILURE(SetUpTrained());
  for (const char* part : {"cur", "new", "tmp"}) fs::create_directories(maildir_ / ".Junk" / part);
  const fs::path filters = dir_.path() / "sieve-filter";
  fs::create_directories(filters);
  // The filter runs with the environment Dovecot gives it: this test's settings are named here.
  WriteTextFile(filters / "corvane", "#!/bin/sh\nexport HOME='" + (dir_.path() / "home").string() +
                                         "' CORVANE_REGISTRY='" +
                                         (dir_.path() / "registry.db").string() +
                                         "'\nexec '" CORVANE_EXECUTABLE "' filter\n");
  fs::permissions(filters / "corvane", fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
  // A global script, run before the user's own: Pigeonhole keeps vnd.dovecot.filter to those.
  WriteTextFile(dir_.path() / "corvane.sieve",
                "require [\"vnd.dovecot.filter\", \"fileinto\"];\n"
                "filter \"corvane\";\n"
                "if header :is \"X-Spam-Flag\" \"YES\" {\n"
                "    fileinto \"Junk\";\n"
                "}\n");
  const std::string d = dir_.path().string();
  fs::create_directories(dir_.path() / "run");
  WriteTextFile(dir_.path() / "dovecot.conf",
                "base_dir = " + d +
                    "/run\n"
                    "state_dir = " +
                    d +
                    "/run\n"
                    "log_path = " +
                    d +
                    "/lda.log\n"
                    "mail_location = maildir:" +
                    maildir_.string() +
                    "\n"
                    "protocol lda {\n  mail_plugins = $mail_plugins sieve\n}\n"
                    "plugin {\n"
                    "  sieve = file:" +
                    d + "/sieve;active=" + d +
                    "/dovecot.sieve\n"
                    "  sieve_before = " +
                    d +
                    "/corvane.sieve\n"
                    "  sieve_plugins = sieve_extprograms\n"
                    "  sieve_global_extensions = +vnd.dovecot.filter\n"
                    "  sieve_filter_bin_dir = " +
                    filters.string() +
                    "\n"
                    "}\n");

  // Dovecot delivers as no user but root: the mail user is nobody then, owning the test's files.
  uid_t uid = ::getuid();
  gid_t gid = ::getgid();
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    ASSERT_NO_FATAL_FAILURE(ChangeOwnerOfTree(dir_.path(), uid, gid));
  }
  const auto deliver = [&](const std::string& message) {
    const fs::path input = dir_.path() / "delivery.eml";
    WriteTextFile(input, message);
    const std::string configuration = (dir_.path() / "dovecot.conf").string();
    const std::string errors = (dir_.path() / "lda.err").string();
    const std::string home = "HOME=" + (dir_.path() / "home").string();
    const pid_t child = ::fork();
    if (child == 0) {
      const int in = ::open(input.c_str(), O_RDONLY);
      const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (in < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(err, 1) < 0 || ::dup2(err, 2) < 0 ||
          ::setgid(gid) != 0 || ::setuid(uid) != 0) {
        ::_exit(127);
      }
      const char* const argv[] = {kDovecotLda,          "-c",   configuration.c_str(), "-f",
                                  "sender@example.com", nullptr};
      const char* const env[] = {home.c_str(), "USER=me", "PATH=/usr/bin:/bin", nullptr};
      ::execve(kDovecotLda, const_cast<char* const*>(argv), const_cast<char* const*>(env));
      ::_exit(127);
    }
    return Wait(child);
  };
  const auto log = [&] {
    return ReadTextFile(dir_.path() / "lda.err") + ReadTextFile(dir_.path() / "lda.log") +
           ReadTextFile(dir_.path() / "corvane.sieve.log");
  };
  ASSERT_EQ(deliver(CorpusMessage("Prize", kSpamWords, 7)), 0) << log();
  ASSERT_EQ(deliver(CorpusMessage("Minutes", kHamWords, 8)), 0) << log();

  std::vector<fs::path> junk;
  for (const auto& entry : fs::directory_iterator(maildir_ / ".Junk/new")) junk.push_back(entry);
  ASSERT_EQ(junk.size(), 1u) << log();
  const std::string spam = ReadTextFile(junk.front());
  EXPECT_THAT(spam, HasSubstr("\nX-Spam-Flag: YES\nX-Spam-Status: Yes, score="));
  EXPECT_THAT(spam, HasSubstr("Subject: Prize 7\n"));
  std::vector<fs::path> inbox;
  for (const auto& entry : fs::directory_iterator(maildir_ / "new")) inbox.push_back(entry);
  ASSERT_EQ(inbox.size(), 1u) << log();
  const std::string ham = ReadTextFile(inbox.front());
  EXPECT_THAT(ham, HasSubstr("\nX-Spam-Flag: NO\nX-Spam-Status: No, score="));
  EXPECT_THAT(ham, HasSubstr("Subject: Minutes 8\n"));
}

}  // namespace
