#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "corvane_events.h"
#include "event_report.h"
#include "inbox_scan.h"
#include "platform/event_log.h"
#include "platform/message_queue.h"
#include "storewick_binding.h"
#include "testing/mail_fixture.h"
#include "testing/scoped_permission_checks.h"
#include "training_state.h"

namespace {

namespace fs = std::filesystem;

// A message whose most interesting token is `word`.
std::string Message(const std::string& word) {
  return "From: someone@example.com\nSubject: note\n\nabout " + word + " today\n";
}

// Runs `action` the first time the classifier writes to standard output, that is, in the
// middle of a scan.
class OnFirstOutput : public std::streambuf {
 public:
  explicit OnFirstOutput(std::function<void()> action) : action_(std::move(action)) {}

 protected:
  int_type overflow(int_type c) override {
    Fire();
    return c;
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    Fire();
    return n;
  }

 private:
  void Fire() {
    // The action is emptied before it runs, so neither later output nor output from the action
    // itself can start it a second time.
    if (action_) std::exchange(action_, nullptr)();
  }
  std::function<void()> action_;
};

class InboxScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mail_.MakeFolder("Corvane");
    ASSERT_EQ(storewick::OpenDefaultMessageStore(mail_.session(), store_.Put()), S_OK);
    settings_.spamFolder = "Mailbox/Corvane";
    settings_.nonSpamFolders = {"Mailbox/Inbox"};
    // "spammy" scores 0.95, "hammy" 0.05; with one token combined a message scores exactly
    // its most interesting token's probability.
    settings_.trainingFile = mail_.dir().File("training.dat");
    WriteTextFile(settings_.trainingFile,
                  "0 4\r\n0 2\r\n3\r\nhammy 0.05\r\nlow 0.01\r\nspammy 0.95\r\n");
    held_ = LoadTraining(filter_, settings_.trainingFile);
    filter_.SetCombinationMax(1);
    saved_ = std::cout.rdbuf(quiet_.rdbuf());
  }
  void TearDown() override { std::cout.rdbuf(saved_); }

  void Scan() { ScanInbox(store_.Get(), settings_, filter_, held_); }

  MailFixture mail_;
  ComPtr<IMsgStore> store_;
  settings::Values settings_;
  Quastor filter_;
  HeldTraining held_;
  std::ostringstream quiet_;
  std::streambuf* saved_ = nullptr;
};

TEST_F(InboxScanTest, MovesOnlyScoresStrictlyAboveTheThreshold) {
  mail_.Deliver("", "new", "1.a.host", Message("spammy"));
  settings_.spamThreshold = 0.95f;
  Scan();
  EXPECT_EQ(mail_.Files("", "new").size(), 1u);  // equal is not above

  settings_.spamThreshold = std::nextafter(0.95f, 0.0f);
  Scan();
  EXPECT_TRUE(mail_.Files("", "new").empty());
  // Moved as it was: still unread, same file name.
  EXPECT_EQ(mail_.Files("Corvane", "new"), std::vector<std::string>{"1.a.host"});
}

TEST_F(InboxScanTest, ScoreThatIsNotANumberNeverMoves) {
  // 23 tokens at 0.99 and 23 at 0.01 combined: both products reach zero.
  std::string training = "0 1\r\n0 1\r\n46\r\n";
  std::string words;
  for (int i = 0; i < 23; ++i) {
    training += "h" + std::to_string(i) + " 0.99\r\nl" + std::to_string(i) + " 0.01\r\n";
    words += "h" + std::to_string(i) + " l" + std::to_string(i) + " ";
  }
  WriteTextFile(settings_.trainingFile, training);
  held_ = LoadTraining(filter_, settings_.trainingFile);
  filter_.SetCombinationMax(46);
  std::istringstream probe(words);
  ASSERT_TRUE(std::isnan(filter_.ProcessMail(probe)));

  mail_.Deliver("", "new", "1.a.host", "Subject: x\n\n" + words + "\n");
  settings_.spamThreshold = -1.0f;
  Scan();
  EXPECT_EQ(mail_.Files("", "new").size(), 1u);
}

TEST_F(InboxScanTest, ReadMessagesAreLeftAlone) {
  mail_.Deliver("", "cur", "1.a.host:2,S", Message("spammy"));
  mail_.Deliver("", "cur", "2.a.host:2,", Message("spammy"));
  settings_.spamThreshold = 0.9f;
  Scan();
  EXPECT_EQ(mail_.Files("", "cur"), std::vector<std::string>{"1.a.host:2,S"});
  EXPECT_EQ(mail_.Files("Corvane", "cur"), std::vector<std::string>{"2.a.host:2,"});
}

TEST_F(InboxScanTest, ReadsInBatchesWhileMovingRowsOut) {
  for (int i = 0; i < 7; ++i) {
    mail_.Deliver("", "new", std::to_string(10 + i) + ".a.host",
                  Message(i % 3 == 0 ? "hammy" : "spammy"));
  }
  settings_.tableReadSize = 2;
  Scan();
  EXPECT_EQ(mail_.Files("", "new"),
            (std::vector<std::string>{"10.a.host", "13.a.host", "16.a.host"}));
  EXPECT_EQ(mail_.Files("Corvane", "new").size(), 4u);
  std::size_t scored = 0;
  for (std::size_t at = 0; (at = quiet_.str().find("prob:", at)) != std::string::npos; ++at) {
    ++scored;
  }
  EXPECT_EQ(scored, 7u);  // each message once, none skipped or repeated
}

TEST_F(InboxScanTest, MessageDeletedMidScanIsSkipped) {
  mail_.Deliver("", "new", "1.a.host", Message("spammy"));
  mail_.Deliver("", "new", "2.a.host", Message("spammy"));
  mail_.Deliver("", "new", "3.a.host", Message("spammy"));
  OnFirstOutput deleteSecond([&] { fs::remove(mail_.FolderPath("") / "new" / "2.a.host"); });
  std::cout.rdbuf(&deleteSecond);
  Scan();
  std::cout.rdbuf(quiet_.rdbuf());
  EXPECT_TRUE(mail_.Files("", "new").empty());
  EXPECT_EQ(mail_.Files("Corvane", "new"), (std::vector<std::string>{"1.a.host", "3.a.host"}));
}

TEST_F(InboxScanTest, MissingSpamFolderEndsTheScanAndSaysSo) {
  mail_.Deliver("", "new", "1.a.host", Message("spammy"));
  settings_.spamFolder = "Mailbox/Nowhere";
  ScopedEventLogCapture events;
  Scan();
  EXPECT_EQ(mail_.Files("", "new").size(), 1u);
  EXPECT_EQ(quiet_.str(), "");  // nothing was scored
  EXPECT_FALSE(fs::exists(mail_.FolderPath("Nowhere")));
  ASSERT_EQ(events.records().size(), 1u);
  EXPECT_EQ(events.records()[0].type, EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(events.records()[0].eventId, static_cast<DWORD>(kEventScanNotRun));
  EXPECT_EQ(events.records()[0].text,
            "the spam folder Mailbox/Nowhere cannot be opened; nothing was scanned");
}

struct UnfitCase {
  const char* name;
  std::function<void(Quastor&, HeldTraining&, const std::string& file)> hold;  // the training held
  std::string why;  // the event's text, with <file> for the training file's path
};

class UnfitTraining : public InboxScanTest, public ::testing::WithParamInterface<UnfitCase> {};

// Training with a side that counted no message scores every message as spam (or none), and
// damaged training is no better: such a scan must move nothing, and say why.
TEST_P(UnfitTraining, ScanMovesNothingAndSaysWhy) {
  mail_.Deliver("", "new", "1.a.host", Message("spammy"));
  mail_.Deliver("", "new", "2.a.host", Message("hammy"));
  settings_.spamThreshold = 0.0f;  // anything scored would move
  GetParam().hold(filter_, held_, settings_.trainingFile);
  ScopedEventLogCapture events;
  Scan();
  EXPECT_EQ(mail_.Files("", "new"), (std::vector<std::string>{"1.a.host", "2.a.host"}));
  EXPECT_TRUE(mail_.Files("Corvane", "new").empty());
  EXPECT_EQ(quiet_.str(), "");  // nothing was even scored
  ASSERT_EQ(events.records().size(), 1u);
  EXPECT_EQ(events.records()[0].type, EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(events.records()[0].eventId, static_cast<DWORD>(kEventScanNotRun));
  std::string why = GetParam().why;
  if (const std::size_t file = why.find("<file>"); file != std::string::npos) {
    why.replace(file, 6, settings_.trainingFile);
  }
  EXPECT_EQ(events.records()[0].text, why);
}

// Writes `content` as the training file and loads it as a connection does.
std::function<void(Quastor&, HeldTraining&, const std::string&)> Load(const std::string& content) {
  return [content](Quastor& filter, HeldTraining& held, const std::string& file) {
    WriteTextFile(file, content);
    ScopedEventLogCapture connectionEvents;  // the damage report has its own test
    held = LoadTraining(filter, file);
  };
}

const char kFileSpam[] = "; run `corvane train` after filing spam in Mailbox/Corvane";

INSTANTIATE_TEST_SUITE_P(
    Reasons, UnfitTraining,
    ::testing::Values(
        UnfitCase{"NoSpamCounted", Load("1 4\r\nhammy 9\r\n0 0\r\n1\r\nhammy 0.99\r\n"),
                  std::string("the training holds no spam messages") + kFileSpam},
        UnfitCase{"NoNonSpamCounted", Load("0 0\r\n1 3\r\nspammy 9\r\n1\r\nspammy 0.99\r\n"),
                  "the training holds no nonspam messages; run `corvane train` after filing mail "
                  "that is not spam in Mailbox/Inbox"},
        UnfitCase{"NothingCounted", Load("0 0\r\n0 0\r\n0\r\n"),
                  "the training holds no spam and no nonspam messages; run `corvane train` after "
                  "filing spam in Mailbox/Corvane and mail that is not spam in Mailbox/Inbox"},
        UnfitCase{"Damaged", Load("0 4\r\n0 2\r\n2\r\nhammy 0.05\r\nspammy 7\r\n"),
                  std::string("training data damaged at line 5 of <file>") + kFileSpam},
        UnfitCase{"Absent",
                  [](Quastor& filter, HeldTraining& held, const std::string& file) {
                    fs::remove(file);
                    held = LoadTraining(filter, file);
                  },
                  std::string("no training data at <file>") + kFileSpam},
        UnfitCase{"Unreadable",
                  [](Quastor& filter, HeldTraining& held, const std::string& file) {
                    fs::remove(file);
                    fs::create_directory(file);
                    ScopedEventLogCapture connectionEvents;
                    held = LoadTraining(filter, file);
                  },
                  std::string("training data cannot be read: <file>: Is a directory") + kFileSpam},
        UnfitCase{"TrainingRunCancelled",
                  [](Quastor&, HeldTraining& held, const std::string&) { held.cancelled = true; },
                  "the last training run was cancelled before it finished; run `corvane train` "
                  "again"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(InboxScanTest, EmptyInboxScoresNothing) {
  Scan();
  EXPECT_EQ(quiet_.str(), "");
}

// An IMAP client marks messages read or deleted after the table was read: they stay.
TEST_F(InboxScanTest, MessagesReadOrDeletedBeforeTheirMoveAreLeft) {
  for (const char* name : {"1.a.host", "2.a.host", "3.a.host"}) {
    mail_.Deliver("", "new", name, Message("spammy"));
  }
  const fs::path inbox = mail_.FolderPath("");
  OnFirstOutput markTwo([&] {
    fs::rename(inbox / "new" / "1.a.host", inbox / "cur" / "1.a.host:2,S");
    fs::rename(inbox / "new" / "2.a.host", inbox / "cur" / "2.a.host:2,T");
  });
  ScopedEventLogCapture events;
  std::cout.rdbuf(&markTwo);
  Scan();
  std::cout.rdbuf(quiet_.rdbuf());
  EXPECT_EQ(mail_.Files("", "cur"), (std::vector<std::string>{"1.a.host:2,S", "2.a.host:2,T"}));
  EXPECT_EQ(mail_.Files("Corvane", "new"), std::vector<std::string>{"3.a.host"});
  // Two left, one moved: each told in a record of its own.
  ASSERT_EQ(events.records().size(), 3u);
  std::vector<DWORD> ids;
  for (const EventRecord& record : events.records()) {
    EXPECT_EQ(record.type, EVENTLOG_INFORMATION_TYPE);
    ids.push_back(record.eventId);
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<DWORD>{kEventMessageLeft, kEventMessageLeft, kEventMessageMoved}));
}

// A message that cannot be read stays where it is, and is reported with its file and the
// reason, once; the others are scanned as ever.
TEST_F(InboxScanTest, AMessageThatCannotBeReadIsReportedAndLeft) {
  mail_.Deliver("", "new", "1.a.host", Message("spammy"));
  mail_.Deliver("", "new", "2.a.host", Message("spammy"));
  const fs::path locked = mail_.FolderPath("") / "new" / "1.a.host";
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  settings_.spamThreshold = 0.9f;
  ScopedEventLogCapture events;
  {
    const ScopedPermissionChecks asAnyUser;
    Scan();
  }
  EXPECT_EQ(mail_.Files("", "new"), std::vector<std::string>{"1.a.host"});
  EXPECT_EQ(mail_.Files("Corvane", "new"), std::vector<std::string>{"2.a.host"});
  std::vector<std::string> errors;
  for (const EventRecord& record : events.records()) {
    if (record.type == EVENTLOG_ERROR_TYPE) errors.push_back(record.text);
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "A message in the Inbox could not be read, so it was not scanned: " +
                           locked.string() + ": Permission denied");
}

// A quit request (Ctrl-C) that comes during a scan stops it after the message in hand, and
// stays in the queue for the host's loop.
TEST_F(InboxScanTest, AQuitRequestStopsTheScanAfterTheMessageInHand) {
  for (const char* name : {"1.a.host", "2.a.host", "3.a.host"}) {
    mail_.Deliver("", "new", name, Message("spammy"));
  }
  settings_.spamThreshold = 0.9f;
  OnFirstOutput quit([] { PostQuitMessage(0); });
  std::cout.rdbuf(&quit);
  Scan();
  std::cout.rdbuf(quiet_.rdbuf());
  EXPECT_EQ(mail_.Files("Corvane", "new").size(), 1u);
  EXPECT_EQ(mail_.Files("", "new").size(), 2u);
  MSG message{};
  EXPECT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
}

// An IMAP client that only looks at new mail moves it from new/ to cur/, still unread: the
// check before the move sees the file as it is now, and the move takes it under that name.
TEST_F(InboxScanTest, MessagesSeenButUnreadBeforeTheirMoveAreMoved) {
  for (const char* name : {"1.a.host", "2.a.host"}) {
    mail_.Deliver("", "new", name, Message("spammy"));
  }
  const fs::path inbox = mail_.FolderPath("");
  OnFirstOutput seeBoth([&] {
    fs::rename(inbox / "new" / "1.a.host", inbox / "cur" / "1.a.host:2,");
    fs::rename(inbox / "new" / "2.a.host", inbox / "cur" / "2.a.host:2,F");
  });
  ScopedEventLogCapture events;
  std::cout.rdbuf(&seeBoth);
  Scan();
  std::cout.rdbuf(quiet_.rdbuf());
  EXPECT_TRUE(mail_.Files("", "cur").empty());
  EXPECT_EQ(mail_.Files("Corvane", "cur"),
            (std::vector<std::string>{"1.a.host:2,", "2.a.host:2,F"}));
  ASSERT_EQ(events.records().size(), 2u);  // the two moves, and nothing left or failed
  for (const EventRecord& record : events.records()) {
    EXPECT_EQ(record.eventId, static_cast<DWORD>(kEventMessageMoved));
  }
}

TEST_F(InboxScanTest, AFailedMoveIsReportedWithItsReason) {
  mail_.Deliver("", "new", "1.a.host", Message("spammy"));
  fs::remove_all(mail_.FolderPath("Corvane") / "new");
  WriteTextFile(mail_.FolderPath("Corvane") / "new", "");  // not a directory
  ScopedEventLogCapture events;
  Scan();
  EXPECT_EQ(mail_.Files("", "new"), std::vector<std::string>{"1.a.host"});
  ASSERT_EQ(events.records().size(), 1u);
  EXPECT_EQ(events.records()[0].type, EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(events.records()[0].eventId, static_cast<DWORD>(kEventMoveFailed));
  EXPECT_EQ(events.records()[0].text,
            "Could not move a message to Mailbox/Corvane: Not a directory");
}

}  // namespace
