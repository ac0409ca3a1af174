// Spam that zero bytes used to hide: the store used to end the headers and the body at their
// first zero byte, so the filter saw almost nothing of such a message.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "addin_test_support.h"
#include "inbox_scan.h"
#include "run_training.h"
#include "storewick_binding.h"
#include "testing/mail_fixture.h"
#include "testing/word_corpus.h"
#include "training_progress_dlg.h"

namespace {

using namespace std::string_literals;

struct HiddenSpamCase {
  const char* name;
  std::string message;

  friend void PrintTo(const HiddenSpamCase& c, std::ostream* out) { *out << c.name; }
};

// The corpus's spam with zero bytes put in: `header` in the To: line, `body` at the start of
// the body.
std::string WithZeroBytes(bool header, bool body, int n) {
  std::string message = CorpusMessage("Claim", kSpamWords, n);
  if (header) message.insert(message.find("@example.com\nSubject"), 1, '\0');
  if (body) message.insert(message.find("\n\n") + 2, "\0\0"s);
  return message;
}

// Spam that says it all in its headers, after a zero byte in the first line.
std::string SpamInTheHeaders() {
  std::string subject;
  for (const std::string& word : kSpamWords) subject += word + " ";
  return "From: someone\0@example.com\nTo: me@example.com\nSubject: "s + subject + "\n\nhi\n";
}

std::string HtmlSpam(int n) {
  std::string words;
  for (const std::string& word : kSpamWords) words += "<b>" + word + "</b>\0 "s;
  return "From: someone@example.com\nTo: me\0@example.com\nSubject: Claim "s + std::to_string(n) +
         "\nContent-Type: text/html\n\n\0<html><body><p>"s + words + "</p></body></html>\n";
}

class HiddenSpam : public ::testing::TestWithParam<HiddenSpamCase> {
 protected:
  void SetUp() override {
    for (const char* folder : {"Ham", "Spam"}) mail_.MakeFolder(folder);
    for (int i = 0; i < 30; ++i) {
      const std::string n = std::to_string(i);
      mail_.Deliver("Ham", "cur", "100" + n + ".ham:2,S", CorpusMessage("Minutes", kHamWords, i));
      mail_.Deliver("Spam", "cur", "200" + n + ".spam:2,S", CorpusMessage("WIN", kSpamWords, i));
    }
    ASSERT_EQ(storewick::OpenDefaultMessageStore(mail_.session(), store_.Put()), S_OK);
    settings_.nonSpamFolders = {"Mailbox/Ham"};
    settings_.spamFolder = "Mailbox/Spam";
    settings_.trainingFile = mail_.dir().File("training.dat");
    saved_ = std::cout.rdbuf(quiet_.rdbuf());
    TrainingProgressDlg progress(nullptr);
    RunTraining(store_.Get(), settings_, filter_, held_, progress);
  }
  void TearDown() override { std::cout.rdbuf(saved_); }

  MailFixture mail_;
  RecordedMessageBoxes boxes_;
  ScopedConsoleCapture console_;
  ComPtr<IMsgStore> store_;
  settings::Values settings_;
  Quastor filter_;
  HeldTraining held_;
  std::ostringstream quiet_;
  std::streambuf* saved_ = nullptr;
};

TEST_P(HiddenSpam, IsScoredAsSpamAndMoved) {
  mail_.Deliver("", "new", "300.inbox-spam", GetParam().message);
  mail_.Deliver("", "new", "301.inbox-ham", CorpusMessage("Agenda", kHamWords, 7));
  ScanInbox(store_.Get(), settings_, filter_, held_);
  EXPECT_EQ(mail_.Files("Spam", "new"), std::vector<std::string>{"300.inbox-spam"});
  EXPECT_EQ(mail_.Files("", "new"), std::vector<std::string>{"301.inbox-ham"});
}

INSTANTIATE_TEST_SUITE_P(
    ZeroBytes, HiddenSpam,
    ::testing::Values(HiddenSpamCase{"None", WithZeroBytes(false, false, 7)},
                      HiddenSpamCase{"InAHeader", WithZeroBytes(true, false, 7)},
                      HiddenSpamCase{"BeforeTheWordsOfTheHeaders", SpamInTheHeaders()},
                      HiddenSpamCase{"AtTheStartOfTheBody", WithZeroBytes(false, true, 7)},
                      HiddenSpamCase{"InBothPlaces", WithZeroBytes(true, true, 7)},
                      HiddenSpamCase{"InHtml", HtmlSpam(7)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
