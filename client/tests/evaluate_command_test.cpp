// corvane evaluate, in process, on a small mailbox: it reads the configured folders, changes no
// message, and --apply writes a suggestion that a second run then finds in place.
#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include "addin_settings.h"
#include "commands.h"
#include "filter_settings.h"
#include "registry_values.h"
#include "testing/mail_fixture.h"

namespace {

// Gives each test a mailbox of 12 spam and 12 nonspam messages and the settings that name their
// two folders. No filter setting is written here, so a run starts from the defaults unless the
// test stores others.
class EvaluateCommandTest : public testing::Test {
 protected:
  EvaluateCommandTest() {
    mail_.MakeFolder("Spam");
    mail_.MakeFolder("Ham");
    for (int i = 0; i < 12; ++i) {
      const std::string n = std::to_string(i);
      // The numbered subject and offer word make each message differ, while the shared words recur
      // in every fold, so a filter trained on the other folds still knows them.
      mail_.Deliver(
          "Spam", "cur", n + ".s.host:2,S",
          "Subject: cheap pills " + n + "\n\nbuy cheap pills now offer" + n + " click here\n");
      // Message 3 borrows "cheap" from the spam, so the two kinds are not wholly separate.
      mail_.Deliver("Ham", "cur", n + ".h.host:2,S",
                    "Subject: meeting notes " + n + "\n\nthe meeting agenda item" + n +
                        (i == 3 ? " cheap offer" : "") + " see you there\n");
    }
    ScopedKey key;
    CreateKeyForWriting(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key);
    WriteStringValue(key.Get(), "Spam Folder", "Mailbox/Spam");
    ScopedKey folders;
    CreateKeyForWriting(key.Get(), "NonSpam Folders", &folders);
    WriteStringValue(folders.Get(), "Ham", "Mailbox/Ham");
  }

  // Runs the command with 3 folds and replaces `*out` with what it printed to standard output;
  // standard error is not captured.
  int Evaluate(bool apply, std::string* out) {
    CommandLine line;
    line.command = Command::kEvaluate;
    line.folds = 3;
    // With 12 nonspam messages, one flagged is 1/12 = 0.083 and within the limit; two are 0.167
    // and over it.
    line.maxFalsePositiveRate = 0.1;
    line.apply = apply;
    std::ostringstream captured;
    std::streambuf* const old = std::cout.rdbuf(captured.rdbuf());
    const int code = RunEvaluate(line);
    // Must come before `captured` goes out of scope, or std::cout would keep a pointer to a
    // destroyed buffer.
    std::cout.rdbuf(old);
    *out = captured.str();
    return code;
  }

  MailFixture mail_;
};

// The order of the three runs matters: the first must leave the settings at their defaults, the
// second stores the suggestion, and the third starts from what was stored.
TEST_F(EvaluateCommandTest, ReadsTheFoldersChangesNoMessageAndApplies) {
  const auto spamFiles = mail_.Files("Spam", "cur");
  const auto hamFiles = mail_.Files("Ham", "cur");
  std::string out;
  ASSERT_EQ(Evaluate(false, &out), 0);
  EXPECT_NE(out.find("3-fold cross-validation of 12 spam messages (Mailbox/Spam) and 12 nonspam "
                     "messages (Mailbox/Ham)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Current settings: threshold 0.9, nonspam bias 2, combination maximum 15"),
            std::string::npos)
      << out;
  ASSERT_NE(out.find("Suggested: "), std::string::npos) << out;
  std::string error;
  EXPECT_EQ(ReadFilterSettings(&error), FilterSettings{});  // nothing written without --apply

  ASSERT_EQ(Evaluate(true, &out), 0);
  const std::optional<FilterSettings> applied = ReadFilterSettings(&error);
  ASSERT_TRUE(applied) << error;
  EXPECT_EQ(FilterSettingsProblem(*applied), "");
  // The suggestion printed is the one written, and the same data suggest it again.
  EXPECT_NE(out.find("Suggested: threshold " + FormatSetting(applied->spamThreshold) +
                     ", nonspam bias " + FormatSetting(applied->nonSpamBias) +
                     ", combination maximum " + std::to_string(applied->combinationMax)),
            std::string::npos)
      << out;
  ASSERT_EQ(Evaluate(false, &out), 0);
  // Once the suggestion is the current setting there is nothing left to apply, so the output no
  // longer mentions the option.
  EXPECT_EQ(out.find("--apply"), std::string::npos) << out;

  // File names carry the maildir flags, so a moved or re-flagged message would show here as well
  // as a removed one.
  EXPECT_EQ(mail_.Files("Spam", "cur"), spamFiles);
  EXPECT_EQ(mail_.Files("Ham", "cur"), hamFiles);
  EXPECT_TRUE(mail_.Files("Spam", "new").empty());
}

TEST_F(EvaluateCommandTest, ACurrentSettingThatIsNoNumberIsNotTried) {
  ScopedKey key;
  CreateKeyForWriting(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const char* name : {"Spam Threshold", "NonSpam Bias"}) {
    // Stores the float's raw bytes. NaN compares false with everything, so no score could exceed
    // such a threshold.
    RegSetValueEx(key.Get(), name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&nan), sizeof nan);
  }
  std::string out;
  ASSERT_EQ(Evaluate(false, &out), 0);
  EXPECT_NE(out.find("Current settings: threshold nan, nonspam bias nan, combination maximum 15\n"
                     "  (not a number: not evaluated)"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Thresholds at"), std::string::npos) << out;
  // Other candidate settings are still evaluated, so a suggestion appears even though the current
  // one is left out.
  EXPECT_NE(out.find("Suggested: "), std::string::npos) << out;
}

// Twelve messages of a kind cannot fill 13 folds: at least one would be empty. RunEvaluate is
// called directly because Evaluate fixes the folds at 3.
TEST_F(EvaluateCommandTest, TooFewMessagesForTheFolds) {
  CommandLine line;
  line.command = Command::kEvaluate;
  line.folds = 13;
  EXPECT_EQ(RunEvaluate(line), 1);
}

}  // namespace
