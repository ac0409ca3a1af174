// corvane stats, in process: the training, its folders now, and the last scans.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "addin_settings.h"
#include "commands.h"
#include "quastor.h"
#include "registry_values.h"
#include "scan_history.h"
#include "testing/mail_fixture.h"
#include "testing/scoped_environment.h"

namespace {

// Runs the command with std::cout writing into a local buffer. The old buffer must be put back
// before captured is destroyed, or std::cout would point at a dead one. EXPECT_EQ, unlike
// ASSERT_EQ, can be used in a function that returns a value, and it lets the restoring line run
// after a mismatch.
std::string Stats() {
  std::ostringstream captured;
  std::streambuf* const old = std::cout.rdbuf(captured.rdbuf());
  EXPECT_EQ(RunStats(CommandLine{}), 0);
  std::cout.rdbuf(old);
  return captured.str();
}

TEST(StatsCommandTest, TellsTheTrainingTheFoldersSinceAndTheLastScans) {
  MailFixture mail;
  // Puts the scan history under the fixture's directory, so records from elsewhere cannot appear
  // in the output.
  const ScopedEnvironment state("XDG_STATE_HOME", mail.dir().File("state").c_str());
  mail.MakeFolder("Spam");
  mail.MakeFolder("Ham");
  ScopedKey key;
  CreateKeyForWriting(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key);
  WriteStringValue(key.Get(), "Spam Folder", "Mailbox/Spam");
  WriteStringValue(key.Get(), "Training File", mail.dir().File("training.dat"));
  ScopedKey folders;
  CreateKeyForWriting(key.Get(), "NonSpam Folders", &folders);
  WriteStringValue(folders.Get(), "Ham", "Mailbox/Ham");

  // The settings already name a training file, but it is not written until later, so this is the
  // state before any training.
  std::string out = Stats();
  EXPECT_NE(out.find("there is no training yet"), std::string::npos) << out;
  EXPECT_NE(out.find("none kept yet"), std::string::npos) << out;

  // Trained from 2 nonspam messages and 1 spam; the spam folder has 2 now.
  Quastor q;
  q.StartTraining();
  for (const char* text : {"hello there ", "hello again "}) {
    std::istringstream m(text);
    q.AddNonSpam(m);
  }
  // The spam text holds buy five times and now once, which makes 2 distinct tokens. The two
  // nonspam texts share hello, which makes 3: hello, there and again.
  std::istringstream spam("buy buy buy buy buy now ");
  q.AddSpam(spam);
  q.EndTraining();
  q.SaveTrainingData(mail.dir().File("training.dat"));
  mail.Deliver("Ham", "cur", "1.a.host:2,S", "Subject: a\n\nhello\n");
  mail.Deliver("Ham", "cur", "2.b.host:2,S", "Subject: b\n\nhello\n");
  mail.Deliver("Spam", "cur", "3.c.host:2,S", "Subject: c\n\nbuy\n");
  // Spam now holds 2 messages against 1 trained, while Ham holds 2 against 2, so the line about
  // changes names spam alone.
  mail.Deliver("Spam", "cur", "4.d.host:2,S", "Subject: d\n\nbuy\n");
  std::string error;
  ASSERT_TRUE(AppendScanRecord({1700000000, 12, 3, 0, true}, &error)) << error;
  ASSERT_TRUE(AppendScanRecord({1700000600, 0, 0, 0, false}, &error)) << error;

  out = Stats();
  for (const char* line : {
           "  trained from 1 spam and 2 nonspam messages\n",
           "  tokens: 2 in spam, 3 in nonspam, 1 with a probability\n",  // only buy has 5
           "  settings: spam threshold 0.9, nonspam bias 2, combination maximum 15\n",
           "  spam:    Mailbox/Spam: 2 messages now\n",
           "  nonspam: Mailbox/Ham: 2 messages now\n",
           "  changed since the training: spam 2 now against 1 trained\n",
           "  12 unread, 3 moved\n",
           "  did not run\n",
       }) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "in:\n" << out;
  }
}

// The README promises the last 20 scans.
TEST(StatsCommandTest, ShowsTheLastTwentyScans) {
  MailFixture mail;
  const ScopedEnvironment state("XDG_STATE_HOME", mail.dir().File("state").c_str());
  std::string error;
  // The unread counts run from 101 to 125, so each record can be told by its number. The last
  // twenty are 106 to 125, and 105 is the newest one that must be gone.
  for (long i = 1; i <= 25; ++i) {
    ASSERT_TRUE(AppendScanRecord({1700000000 + i * 60, 100 + i, 0, 0, true}, &error)) << error;
  }
  const std::string out = Stats();
  EXPECT_EQ(out.find("  105 unread"), std::string::npos) << out;
  for (long i = 6; i <= 25; ++i) {
    EXPECT_NE(out.find("  " + std::to_string(100 + i) + " unread, 0 moved\n"), std::string::npos)
        << i << " in:\n"
        << out;
  }
}

}  // namespace
