// corvane explain, in process: a message file, standard input and a folder, against a small
// training whose numbers are known by hand.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "addin_settings.h"
#include "commands.h"
#include "filter_settings.h"
#include "quastor.h"
#include "registry_values.h"
#include "testing/mail_fixture.h"
#include "testing/temp_dir.h"
#include "testing/hand_checked_training.h"

namespace {

// The hand-checked training, saved to `path`.
void SaveTraining(const std::string& path) {
  Quastor q;
  TrainHandChecked(q);
  q.SaveTrainingData(path);
}

// The text the filter reads is "Subject: hello free\n", a line feed, then "WIN other\n": the
// clues hello and WIN (0.49 from 0.5 each, cancelling out), free 0.8, and the unknown Subject
// and other at 0.4. Score 0.8 * 0.4 * 0.4 / (0.8 * 0.4 * 0.4 + 0.2 * 0.6 * 0.6) = 0.64.
constexpr const char* kMessage = "Subject: hello free\n\nWIN other\n";

std::string Expected(const std::string& source) {
  return "{\"source\":\"" + source +
         "\",\"subject\":\"hello free\",\"score\":0.64,\"threshold\":0.6,\"spam\":true,"
         "\"distinctTokens\":5,\"clues\":["
         "{\"token\":\"hello\",\"probability\":0.01,\"known\":true,\"spamCount\":0,"
         "\"nonSpamCount\":7},"
         "{\"token\":\"WIN\",\"probability\":0.99,\"known\":true,\"spamCount\":6,"
         "\"nonSpamCount\":0},"
         "{\"token\":\"free\",\"probability\":0.8,\"known\":true,\"spamCount\":4,"
         "\"nonSpamCount\":1},"
         "{\"token\":\"Subject\",\"probability\":0.4,\"known\":false,\"spamCount\":0,"
         "\"nonSpamCount\":0},"
         "{\"token\":\"other\",\"probability\":0.4,\"known\":false,\"spamCount\":0,"
         "\"nonSpamCount\":0}]}\n";
}

class ExplainCommandTest : public testing::Test {
 protected:
  ExplainCommandTest() {
    SaveTraining(mail_.dir().File("training.dat"));
    ScopedKey key;
    CreateKeyForWriting(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key);
    WriteStringValue(key.Get(), "Training File", mail_.dir().File("training.dat"));
    std::string error;
    EXPECT_TRUE(WriteFilterSettings({2.0f, 15, 0.6f}, &error)) << error;
  }

  // Runs explain with `line` (as JSON unless `text`), giving its exit code and standard output.
  int Explain(CommandLine line, std::string* out, bool text = false) {
    line.command = Command::kExplain;
    line.json = !text;
    std::ostringstream captured;
    std::streambuf* const old = std::cout.rdbuf(captured.rdbuf());
    const int code = RunExplain(line);
    std::cout.rdbuf(old);
    *out = captured.str();
    return code;
  }

  MailFixture mail_;
};

TEST_F(ExplainCommandTest, FileStandardInputAndFolderGiveTheHandCheckedClues) {
  const std::string file = mail_.dir().File("message.eml");
  WriteTextFile(file, kMessage);
  std::string out;
  CommandLine line;
  line.message = file;
  EXPECT_EQ(Explain(line, &out), 0);
  EXPECT_EQ(out, Expected(file));

  const int savedInput = ::dup(STDIN_FILENO);
  const int input = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(input, 0);
  ::dup2(input, STDIN_FILENO);
  ::close(input);
  line.message = "-";
  const int code = Explain(line, &out);
  ::dup2(savedInput, STDIN_FILENO);
  ::close(savedInput);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, Expected("-"));

  mail_.Deliver("", "new", "1.a.host", kMessage);
  mail_.Deliver("", "cur", "2.b.host:2,S", kMessage);
  line.folder = "Mailbox/Inbox";
  line.limit = 1;
  EXPECT_EQ(Explain(line, &out), 0);
  EXPECT_EQ(out, Expected("Mailbox/Inbox #1"));
  line.limit = 0;
  EXPECT_EQ(Explain(line, &out), 0);
  EXPECT_EQ(out, Expected("Mailbox/Inbox #1") + Expected("Mailbox/Inbox #2"));
  // Explaining changes no message.
  EXPECT_EQ(mail_.Files("", "new"), std::vector<std::string>{"1.a.host"});
  EXPECT_EQ(mail_.Files("", "cur"), std::vector<std::string>{"2.b.host:2,S"});
}

// A spam's subject that would retitle the terminal and clear it is shown escaped, as text and
// as JSON; so is a file name.
TEST_F(ExplainCommandTest, ControlCharactersOfTheMessageReachNoTerminal) {
  const std::string file = mail_.dir().File("evil\x1b[2J.eml");
  WriteTextFile(file, "Subject: \x1b]0;owned\x07hello \x1b[2J\x7f free\n\nWIN other\n");
  CommandLine line;
  line.message = file;
  std::string out;
  ASSERT_EQ(Explain(line, &out, /*text=*/true), 0);
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_EQ(out.find('\x07'), std::string::npos) << out;
  EXPECT_EQ(out.find('\x7f'), std::string::npos) << out;
  EXPECT_NE(out.find("evil\\x1b[2J.eml: \\x1b]0;owned\\x07hello \\x1b[2J\\x7f free\n"),
            std::string::npos)
      << out;

  ASSERT_EQ(Explain(line, &out), 0);
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_NE(out.find("\"subject\":\"\\u001b]0;owned\\u0007hello \\u001b[2J\\u007f free\""),
            std::string::npos)
      << out;
}

TEST_F(ExplainCommandTest, NoTrainingOrNoMessageFails) {
  std::string out;
  CommandLine line;
  line.message = mail_.dir().File("absent.eml");
  EXPECT_EQ(Explain(line, &out), 1);
  line.message = mail_.dir().path().string();  // a directory
  EXPECT_EQ(Explain(line, &out), 1);
  line.folder = "Mailbox/Nowhere";
  EXPECT_EQ(Explain(line, &out), 1);
  std::filesystem::remove(mail_.dir().File("training.dat"));
  line.folder.reset();
  line.message = "-";
  EXPECT_EQ(Explain(line, &out), 1);
  EXPECT_EQ(out, "");
}

// A folder path begins with the top folder: one that does not is answered with the path it
// probably meant, when that folder is there, else with how paths begin.
TEST_F(ExplainCommandTest, APathWithoutTheTopFolderIsAnsweredWithTheOneMeant) {
  mail_.MakeFolder("Junk");
  const struct {
    std::string folder;
    std::string told;
  } cases[] = {
      {"Junk",
       "cannot open the folder Junk; folder paths begin with the top folder: did you mean "
       "Mailbox/Junk?"},
      {"Nowhere",
       "cannot open the folder Nowhere; folder paths begin with the top folder, as "
       "Mailbox/Inbox does"},
      {"Mailbox/Nowhere", "cannot open the folder Mailbox/Nowhere\n"},
  };
  for (const auto& c : cases) {
    CommandLine line;
    line.folder = c.folder;
    std::string out;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Explain(line, &out), 1) << c.folder;
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(c.told), std::string::npos) << c.told;
  }
}

}  // namespace
