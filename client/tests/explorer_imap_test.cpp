// The explorer window on an IMAP profile of a real Dovecot, on Qt's offscreen platform, with
// the Corvane add-in loaded as the headless commands load it. One server for the fixture; each
// case empties the mailboxes it uses first, and has a registry, a state and a cache directory
// of its own.
#include <QAction>
#include <QApplication>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "addin_registration.h"
#include "addin_settings.h"
#include "dialog_answerer.h"
#include "dialog_password_prompt.h"
#include "explorer_window.h"
#include "platform/credentials/password_source.h"
#include "platform/imap/connection.h"
#include "platform/imap/error.h"
#include "platform/mapi_profiles.h"
#include "platform/window.h"
#include "registry_values.h"
#include "testing/dovecot_server.h"
#include "testing/qt_wait.h"
#include "testing/scoped_environment.h"
#include "testing/scoped_registry.h"
#include "testing/shared_dovecot_test.h"
#include "testing/word_corpus.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// How long a wait on what a real server does may take.
constexpr int kServerWait = 30000;

class ExplorerImapTest : public SharedDovecotTest {
 protected:
  void SetUp() override {
    if (server_ == nullptr) GTEST_SKIP() << "Dovecot is not installed";
    look_ = Look();
    for (const char* mailbox : {"INBOX", "Junk", "Ham"}) Empty(mailbox);

    MapiImapAccount account;
    account.address =
        "imaps://" + server_->user() + "@127.0.0.1:" + std::to_string(server_->imaps_port());
    account.passwordCommand = "printf '%s\\n' '" + server_->password() + "'";
    account.caFile = server_->ca_file();
    ASSERT_EQ(CreateImapProfile("Work", account), S_OK);
    ASSERT_EQ(SetDefaultProfile("Work"), S_OK);
    ScopedKey key;
    ASSERT_EQ(CreateKeyForWriting(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key), ERROR_SUCCESS);
    ASSERT_EQ(WriteStringValue(key.Get(), "Spam Folder", "Mailbox/Junk"), ERROR_SUCCESS);
    ASSERT_EQ(WriteStringValue(key.Get(), "Training File", registry_.dir().File("training.dat")),
              ERROR_SUCCESS);
    ScopedKey nonSpam;
    ASSERT_EQ(CreateKeyForWriting(HKEY_CURRENT_USER,
                                  std::string(kCorvaneSettingsKey) + "\\NonSpam Folders", &nonSpam),
              ERROR_SUCCESS);
    ASSERT_EQ(WriteStringValue(nonSpam.Get(), "Ham", "Mailbox/Ham"), ERROR_SUCCESS);
    std::string error;
    ASSERT_TRUE(RegisterAddin(CORVANE_ADDIN_LIBRARY, kCorvaneAddin, &error)) << error;
  }

  void TearDown() override {
    if (window_) window_->close();
    window_.reset();
    if (explorerWindow_ != nullptr) DestroyWindow(explorerWindow_);
  }

  // A connection of the test's own, as another mail client has.
  static std::unique_ptr<imap::Connection> Look() {
    imap::AccountOptions options;
    options.ca_file = server_->ca_file();
    return imap::Connection::Open(imap::ParseAccount("look",
                                                     "imaps://" + server_->user() + "@127.0.0.1:" +
                                                         std::to_string(server_->imaps_port()),
                                                     options),
                                  server_->password());
  }

  // Removes every message of `mailbox`, made (and subscribed) when missing.
  void Empty(const std::string& mailbox) {
    try {
      look_->CreateAndSubscribe(mailbox);
    } catch (const imap::Error&) {
      // it is there already
    }
    look_->Select(mailbox);
    for (const uint32_t uid : look_->SearchAll()) look_->ExpungeOne(uid);
  }

  // The subjects in `mailbox`, " (seen)" after those with \Seen, sorted.
  std::vector<std::string> Contents(const std::string& mailbox) {
    look_->Examine(mailbox);
    std::vector<std::string> contents;
    for (const imap::FetchedMessage& message : look_->Fetch(look_->SearchAll(), 4096)) {
      const std::size_t at = message.text.find("Subject: ");
      std::string subject =
          message.text.substr(at + 9, message.text.find_first_of("\r\n", at) - at - 9);
      contents.push_back(subject + (message.HasFlag("\\Seen") ? " (seen)" : ""));
    }
    std::sort(contents.begin(), contents.end());
    return contents;
  }

  // Starts the client and opens the window on the default profile `name`; the explorer has a
  // toolkit window, which owns the training's progress dialog.
  void Open(const std::string& name = "Work") {
    if (explorerWindow_ == nullptr) {
      explorerWindow_ = CreateMessageWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    }
    ASSERT_TRUE(client_.Start(explorerWindow_)) << ::testing::PrintToString(reports_);
    const std::optional<MapiProfile> profile = ReadProfile(name);
    ASSERT_TRUE(profile);
    window_ = std::make_unique<ExplorerWindow>(client_, profile);
    if (prompt_) window_->AskPasswordsThrough(prompt_.get());
    window_->FollowToolkitWindow(explorerWindow_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  QTreeWidgetItem* Item(const QString& path) const {
    for (QTreeWidgetItemIterator it(window_->Folders()); *it != nullptr; ++it) {
      if ((*it)->data(0, FolderTree::kPathRole).toString() == path) return *it;
    }
    return nullptr;
  }
  std::string FolderId(const QString& path) const {
    const QTreeWidgetItem* item = Item(path);
    return item == nullptr ? std::string() : FolderTree::EntryIdOf(item);
  }
  std::vector<std::string> Subjects() const {
    std::vector<std::string> subjects;
    const MessageListModel* model = window_->MessageModel();
    for (int row = 0; row < model->rowCount(); ++row) subjects.push_back(model->RowAt(row).subject);
    return subjects;
  }
  int RowOf(const std::string& subject) const {
    const std::vector<std::string> subjects = Subjects();
    const auto found = std::find(subjects.begin(), subjects.end(), subject);
    return found == subjects.end() ? -1 : static_cast<int>(found - subjects.begin());
  }
  void ClickRow(int row) {
    QTreeView* list = window_->Messages();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(window_->MessageModel()->index(row, 0)).center());
  }
  QToolButton* Button(const QString& caption) const {
    QToolBar* bar = window_->CommandBarToolBar("CorvaneAddin");
    if (bar == nullptr) return nullptr;
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
      if (button->defaultAction() != nullptr && button->defaultAction()->text() == caption) {
        return button;
      }
    }
    return nullptr;
  }

  ScopedRegistry registry_;
  ScopedEnvironment home_{"HOME", registry_.dir().File("home")};
  ScopedEnvironment state_{"XDG_STATE_HOME", registry_.dir().File("state")};
  ScopedEnvironment cache_{"XDG_CACHE_HOME", registry_.dir().File("cache")};
  std::unique_ptr<imap::Connection> look_;
  std::vector<std::string> reports_;
  MailClient client_{[this](const std::string& message) { reports_.push_back(message); }};
  HWND explorerWindow_ = nullptr;
  std::unique_ptr<DialogPasswordPrompt>
      prompt_;  // as the program makes it, before the client starts
  std::unique_ptr<ExplorerWindow> window_;
};

// The list reads every row with BODY.PEEK: showing the Inbox sets \Seen on nothing; opening a
// message marks that one read through the store, and the raw view shows it as stored.
TEST_F(ExplorerImapTest, ListsTheInboxAndOpensAMessageAsOnAMaildir) {
  look_->Append("INBOX",
                "From: Ann <ann@x>\r\nSubject: first\r\n"
                "Date: Mon, 14 Dec 2026 09:00:00 +0000\r\n"
                "Content-Type: text/plain; charset=utf-8\r\n"
                "Content-Transfer-Encoding: quoted-printable\r\n\r\ncaf=C3=A9\r\n");
  look_->Append("INBOX", "From: Bob <bob@x>\r\nSubject: second\r\n\r\ntext\r\n", {"\\Seen"});
  look_->Append("Ham", "From: Cy <cy@x>\r\nSubject: filed\r\n\r\ntext\r\n");
  Open();
  ASSERT_NE(Item("Mailbox/Inbox"), nullptr);
  EXPECT_EQ(Item("Mailbox/Inbox")->text(0), "Inbox (1)");
  ASSERT_NE(Item("Mailbox/Ham"), nullptr);
  EXPECT_EQ(Item("Mailbox/Ham")->text(0), "Ham (1)");
  EXPECT_NE(Item("Mailbox/Junk"), nullptr);
  EXPECT_EQ(window_->windowTitle(), "Work - Corvane");
  EXPECT_THAT(Subjects(), ElementsAre("second", "first"));
  EXPECT_EQ(window_->FolderCountsText(), "2 messages, 1 unread");
  EXPECT_THAT(Contents("INBOX"), ElementsAre("first", "second (seen)"));

  ClickRow(RowOf("first"));
  EXPECT_THAT(window_->Preview()->toPlainText().toStdString(), HasSubstr("Subject: first"));
  EXPECT_THAT(window_->Preview()->toPlainText().toStdString(), HasSubstr("caf\u00e9"));
  EXPECT_THAT(Contents("INBOX"), ElementsAre("first (seen)", "second (seen)"));
  EXPECT_EQ(Item("Mailbox/Inbox")->text(0), "Inbox");
  auto* showRaw = window_->findChild<QAction*>(QStringLiteral("showRawMessage"));
  ASSERT_NE(showRaw, nullptr);
  showRaw->trigger();
  EXPECT_THAT(window_->Preview()->toPlainText().toStdString(), HasSubstr("caf=C3=A9"));
  showRaw->trigger();

  // Mark unread and read again clear and set \Seen on the server.
  window_->Messages()->selectAll();
  window_->MarkSelected(false);
  EXPECT_THAT(Contents("INBOX"), ElementsAre("first", "second"));
  EXPECT_EQ(Item("Mailbox/Inbox")->text(0), "Inbox (2)");
  window_->MarkSelected(true);
  EXPECT_THAT(Contents("INBOX"), ElementsAre("first (seen)", "second (seen)"));
  // Moves by the user go through the store as well, whatever the flags are by now.
  window_->Messages()->clearSelection();
  window_->Messages()->selectionModel()->select(
      window_->MessageModel()->index(RowOf("second"), 0),
      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  window_->MoveSelectedTo(FolderId("Mailbox/Ham"));
  EXPECT_THAT(Contents("Ham"), ElementsAre("filed", "second (seen)"));
  EXPECT_THAT(Subjects(), ElementsAre("first"));
}

// An APPEND by another client arrives over IDLE as NewMail; the add-in's scan moves the spam
// to Junk, and the list follows, with \Seen untouched on what stays.
TEST_F(ExplorerImapTest, NewMailFromIdleIsScannedAndTheListFollows) {
  for (int i = 0; i < 30; ++i) {
    look_->Append("Ham", CorpusMessage("Minutes", kHamWords, i), {"\\Seen"});
    look_->Append("Junk", CorpusMessage("WIN", kSpamWords, i), {"\\Seen"});
  }
  look_->Append("INBOX", CorpusMessage("Minutes", kHamWords, 40));
  Open();
  ASSERT_NE(Button("Train Spam Filter"), nullptr) << ::testing::PrintToString(reports_);
  QTest::mouseClick(Button("Train Spam Filter"), Qt::LeftButton);
  ASSERT_TRUE(std::filesystem::exists(registry_.dir().path() / "training.dat"))
      << ::testing::PrintToString(reports_);
  ASSERT_THAT(Subjects(), ElementsAre("Minutes 40"));
  EXPECT_EQ(window_->NewMailEvents(), 0);

  look_->Append("INBOX", CorpusMessage("Prize", kSpamWords, 3));
  look_->Append("INBOX", CorpusMessage("Minutes", kHamWords, 41));
  ASSERT_TRUE(WaitUntil([&] { return window_->NewMailEvents() >= 1; }, kServerWait));
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Subjects() == std::vector<std::string>{"Minutes 41", "Minutes 40"};
      },
      kServerWait))
      << ::testing::PrintToString(Subjects());
  EXPECT_THAT(Contents("INBOX"), ElementsAre("Minutes 40", "Minutes 41"));
  const std::vector<std::string> junk = Contents("Junk");
  EXPECT_EQ(junk.size(), 31u);
  EXPECT_THAT(junk, ::testing::Contains("Prize 3"));
  EXPECT_TRUE(WaitUntil(
      [&] { return Item("Mailbox/Junk")->data(0, FolderTree::kMessagesRole).toLongLong() == 31; },
      kServerWait));
  EXPECT_THAT(window_->LastActionText().toStdString(), HasSubstr("1 moved to spam"));
}

// What another client changes in the Inbox (a flag, an expunge) is no new mail, and the list
// follows it without a refresh asked for.
TEST_F(ExplorerImapTest, FollowsChangesAnotherClientMakesToTheInbox) {
  look_->Append("INBOX", "From: Ann <ann@x>\r\nSubject: first\r\n\r\ntext\r\n");
  look_->Append("INBOX", "From: Bob <bob@x>\r\nSubject: second\r\n\r\ntext\r\n");
  Open();
  ASSERT_THAT(Subjects(), ElementsAre("second", "first"));
  look_->Select("INBOX");
  const std::vector<uint32_t> uids = look_->SearchAll();
  ASSERT_EQ(uids.size(), 2u);
  look_->AddFlags(uids[0], {"\\Seen"});
  ASSERT_TRUE(WaitUntil([&] { return Item("Mailbox/Inbox")->text(0) == "Inbox (1)"; }, kServerWait))
      << Item("Mailbox/Inbox")->text(0).toStdString();
  EXPECT_TRUE(window_->MessageModel()->RowAt(RowOf("first")).read);
  look_->ExpungeOne(uids[1]);
  ASSERT_TRUE(
      WaitUntil([&] { return Subjects() == std::vector<std::string>{"first"}; }, kServerWait))
      << ::testing::PrintToString(Subjects());
  EXPECT_EQ(window_->NewMailEvents(), 0);
}

// Without a password command and with no keyring on the session bus, the log-in asks in the
// window's dialog: Cancel is no password, the account's one line and nothing more (no keyring
// question); typed and OK, the Inbox lists, and the watcher's log-in takes the same password
// without asking again. The password shows nowhere, and closing the window puts the terminal's
// prompt back.
TEST_F(ExplorerImapTest, AsksForThePasswordInADialogWithoutACommandOrAKeyring) {
  const ScopedEnvironment noBus("DBUS_SESSION_BUS_ADDRESS",
                                "unix:path=" + registry_.dir().File("no-bus"));
  MapiImapAccount account;
  account.address =
      "imaps://" + server_->user() + "@127.0.0.1:" + std::to_string(server_->imaps_port());
  account.caFile = server_->ca_file();
  ASSERT_EQ(CreateImapProfile("Home", account), S_OK);
  ASSERT_EQ(SetDefaultProfile("Home"), S_OK);
  // Nothing this process took before counts: the user is the one to ask.
  credentials::ProcessPasswordSource().Refused(
      {server_->user(), "127.0.0.1", server_->imaps_port()});
  look_->Append("INBOX", "From: Ann <ann@x>\r\nSubject: waiting\r\n\r\ntext\r\n");
  const std::string question = "Password for " + server_->user() + "@127.0.0.1:";
  prompt_ = std::make_unique<DialogPasswordPrompt>();

  {
    const DialogAnswerer answerer({DialogAnswerer::Click(QDialogButtonBox::Cancel)});
    explorerWindow_ = CreateMessageWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    EXPECT_FALSE(client_.Start(explorerWindow_));
    EXPECT_THAT(answerer.Shown(), ElementsAre(question));
  }
  ASSERT_EQ(reports_.size(), 1u) << ::testing::PrintToString(reports_);
  EXPECT_THAT(
      reports_[0],
      HasSubstr("IMAP account \"Home\": no password was given, so corvane did not log in."));
  reports_.clear();

  {
    const DialogAnswerer answerer(
        {DialogAnswerer::TypePassword(QString::fromStdString(server_->password()))});
    Open("Home");
    EXPECT_THAT(answerer.Shown(), ElementsAre(question));
  }
  EXPECT_THAT(Subjects(), ElementsAre("waiting"));
  EXPECT_EQ(Item("Mailbox/Inbox")->text(0), "Inbox (1)");
  EXPECT_THAT(reports_, ::testing::Each(Not(HasSubstr(server_->password()))));
  EXPECT_THAT(window_->statusBar()->currentMessage().toStdString(),
              Not(HasSubstr(server_->password())));
  EXPECT_EQ(&credentials::CurrentPasswordPrompt(), prompt_.get());
  window_->close();
  EXPECT_EQ(&credentials::CurrentPasswordPrompt(), &credentials::TerminalPrompt());
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
