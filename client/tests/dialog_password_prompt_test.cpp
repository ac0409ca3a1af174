// The password prompt of the window: its dialogs on Qt's offscreen platform, answered through
// their widgets, asked from the GUI thread and from another thread.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dialog_answerer.h"
#include "dialog_password_prompt.h"
#include "password_dialog.h"
#include "platform/credentials/password_prompt.h"
#include "testing/qt_wait.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// While it lives the prompt is the process's; stopped or gone, the terminal is again.
TEST(DialogPasswordPromptTest, IsTheProcessPromptUntilItStopsAsking) {
  {
    DialogPasswordPrompt prompt;
    EXPECT_EQ(&credentials::CurrentPasswordPrompt(), &prompt);
    EXPECT_TRUE(prompt.CanAsk());
    prompt.StopAsking();
    EXPECT_EQ(&credentials::CurrentPasswordPrompt(), &credentials::TerminalPrompt());
    EXPECT_FALSE(prompt.CanAsk());
    DialogAnswerer answerer({});
    EXPECT_EQ(prompt.AskPassword("Password for ann@example.org: "), std::nullopt);
    EXPECT_FALSE(prompt.Confirm("Keep it in the desktop's keyring? [y/N] "));
    EXPECT_THAT(answerer.Shown(), IsEmpty());
  }
  { DialogPasswordPrompt prompt; }
  EXPECT_EQ(&credentials::CurrentPasswordPrompt(), &credentials::TerminalPrompt());
}

// The password is typed unseen; OK gives it, Cancel gives nothing, and the dialog keeps none of it.
TEST(DialogPasswordPromptTest, AsksForThePasswordInADialog) {
  DialogPasswordPrompt prompt;
  QLineEdit::EchoMode echo = QLineEdit::Normal;
  QPointer<QLineEdit> edit;
  DialogAnswerer answerer({
      [&](QDialog* dialog) {
        auto* asking = qobject_cast<PasswordDialog*>(dialog);
        ASSERT_NE(asking, nullptr);
        echo = asking->PasswordEdit()->echoMode();
        edit = asking->PasswordEdit();
        DialogAnswerer::TypePassword(QStringLiteral("s3cret!"))(dialog);
      },
      [](QDialog* dialog) {
        QTest::keyClicks(qobject_cast<PasswordDialog*>(dialog)->PasswordEdit(),
                         QStringLiteral("typo"));
        DialogAnswerer::Click(QDialogButtonBox::Cancel)(dialog);
      },
  });
  EXPECT_EQ(prompt.AskPassword("Password for ann@example.org: "), "s3cret!");
  EXPECT_EQ(echo, QLineEdit::Password);
  EXPECT_TRUE(edit.isNull());  // the dialog is gone, its line edit with it
  EXPECT_EQ(prompt.AskPassword("Password for ann@example.org: "), std::nullopt);
  EXPECT_THAT(answerer.Shown(),
              ElementsAre("Password for ann@example.org:", "Password for ann@example.org:"));
}

// The keyring question is a Yes/No box without the terminal's hint, whose default is No; a
// line told is a message box.
TEST(DialogPasswordPromptTest, ConfirmsWithNoAsTheDefaultAndTellsInABox) {
  DialogPasswordPrompt prompt;
  DialogAnswerer answerer(
      {DialogAnswerer::PressReturn(), DialogAnswerer::Click(QDialogButtonBox::Yes),
       DialogAnswerer::Click(QDialogButtonBox::No), DialogAnswerer::Click(QDialogButtonBox::Ok)});
  EXPECT_FALSE(prompt.Confirm("Keep it in the desktop's keyring? [y/N] "));
  EXPECT_TRUE(prompt.Confirm("Keep it in the desktop's keyring? [y/N] "));
  EXPECT_FALSE(prompt.Confirm("Keep it in the desktop's keyring? [y/N] "));
  prompt.Tell("The desktop's keyring did not keep it; it will be asked for again.");
  EXPECT_THAT(answerer.Shown(),
              ElementsAre("Keep it in the desktop's keyring?", "Keep it in the desktop's keyring?",
                          "Keep it in the desktop's keyring?",
                          "The desktop's keyring did not keep it; it will be "
                          "asked for again."));
}

// A log-in on another thread is asked on the GUI thread and waits for the answer.
TEST(DialogPasswordPromptTest, AsksForAnotherThreadOnTheGuiThread) {
  DialogPasswordPrompt prompt;
  std::atomic<bool> onGuiThread = false;
  DialogAnswerer answerer({[&](QDialog* dialog) {
                             onGuiThread = QThread::currentThread() == qApp->thread();
                             DialogAnswerer::TypePassword(QStringLiteral("from the watcher"))(
                                 dialog);
                           },
                           DialogAnswerer::Click(QDialogButtonBox::Yes)});
  std::optional<std::string> typed;
  bool agreed = false;
  std::atomic<bool> done = false;
  std::thread watcher([&] {
    typed = prompt.AskPassword("Password for ann@example.org: ");
    agreed = prompt.Confirm("Keep it in the desktop's keyring? [y/N] ");
    done = true;
  });
  const bool answered = WaitUntil([&] { return done.load(); });
  if (!answered) prompt.StopAsking();  // so that the thread ends and the test can report
  watcher.join();
  ASSERT_TRUE(answered);
  EXPECT_TRUE(onGuiThread);
  EXPECT_EQ(typed, "from the watcher");
  EXPECT_TRUE(agreed);
}

// StopAsking answers a waiting thread with nothing, so that the GUI thread can wait for it to
// end (as closing the window waits for the watcher's thread) without running its events; the
// question then never shows.
TEST(DialogPasswordPromptTest, StopAskingReleasesAThreadThatWaits) {
  DialogPasswordPrompt prompt;
  std::optional<std::string> typed = "not asked";
  std::thread watcher([&] { typed = prompt.AskPassword("Password for ann@example.org: "); });
  prompt.StopAsking();
  watcher.join();
  EXPECT_EQ(typed, std::nullopt);
  DialogAnswerer answerer({});
  QCoreApplication::sendPostedEvents();  // a question queued before the stop
  EXPECT_THAT(answerer.Shown(), IsEmpty());
}

// A dialog already showing for a waiting thread is closed by StopAsking, and the thread gets
// nothing.
TEST(DialogPasswordPromptTest, StopAskingClosesTheDialogShowing) {
  DialogPasswordPrompt prompt;
  QPointer<QDialog> shown;
  DialogAnswerer answerer({[&](QDialog* dialog) {
    shown = dialog;
    QTest::keyClicks(qobject_cast<PasswordDialog*>(dialog)->PasswordEdit(), QStringLiteral("half"));
    prompt.StopAsking();
  }});
  std::optional<std::string> typed = "not asked";
  std::atomic<bool> done = false;
  std::thread watcher([&] {
    typed = prompt.AskPassword("Password for ann@example.org: ");
    done = true;
  });
  const bool answered = WaitUntil([&] { return done.load(); });
  if (!answered) prompt.StopAsking();
  watcher.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(typed, std::nullopt);
  EXPECT_THAT(answerer.Shown(), ElementsAre("Password for ann@example.org:"));
  EXPECT_TRUE(WaitUntil([&] { return shown.isNull() || !shown->isVisible(); }));
}

}  // namespace
