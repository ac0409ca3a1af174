// The explorer window on Qt's offscreen platform, driven through its real widgets, on a real
// Maildir through the MAPI store.
#include <sys/inotify.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStatusBar>
#include <QTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QMenu>
#include <QMenuBar>
#include <QHeaderView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "addin_registration.h"
#include "addin_settings.h"
#include "explorer_window.h"
#include "header_text.h"
#include "fake_addin_fixture.h"
#include "registry_values.h"
#include "platform/ole_window.h"
#include "platform/window.h"
#include "testing/mail_fixture.h"
#include "testing/qt_wait.h"
#include "testing/word_corpus.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds a message with bare LF line ends, as the Maildir files here hold them. There is no
// Content-Type, so tests about character sets or transfer encodings write their messages out in
// full instead.
std::string Message(const std::string& from, const std::string& subject, const std::string& date,
                    const std::string& body = "text\n") {
  return "From: " + from + "\nSubject: " + subject + "\nDate: " + date + "\n\n" + body;
}

// Each test gets its own Maildir, fake add-in library and client. SetUp fills the mailbox and the
// settings, and Open then starts the client and puts the window on it. A test that needs other
// mail or settings in place from the start adds them before Open. Results are checked on both
// sides: in the widgets, and in the file names of the Maildir, where the directory (new or cur)
// and the letters after ":2," carry a message's state.
class ExplorerWindowTest : public ::testing::Test {
 protected:
  // The Inbox gets one message of each kind that matters for counting: "first" lies in new without
  // flags and is unread, "second" has S and is read, "third" has only F and so is flagged but
  // still unread. That makes 2 unread of 3. The dot in "Lists.dev" makes dev a subfolder of Lists.
  void SetUp() override {
    mail_.MakeFolder("Spam");
    mail_.MakeFolder("Lists");
    mail_.MakeFolder("Lists.dev");
    mail_.Deliver("", "new", "1000.a",
                  Message("Ann <ann@x>", "first", "Mon, 14 Dec 2026 09:00:00 +0000"));
    mail_.Deliver("", "cur", "2000.b:2,S",
                  Message("Bob <bob@x>", "second", "Tue, 15 Dec 2026 09:00:00 +0000"));
    mail_.Deliver("", "cur", "3000.c:2,F",
                  Message("Cy <cy@x>", "third", "Wed, 16 Dec 2026 09:00:00 +0000"));
    mail_.Deliver("Lists.dev", "new", "4000.d",
                  Message("List <l@x>", "list mail", "Wed, 16 Dec 2026 10:00:00 +0000"));
    ScopedKey key;
    ASSERT_EQ(CreateKeyForWriting(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key), ERROR_SUCCESS);
    // The value is a folder path in the form that the tree keeps under kPathRole, starting with
    // the top folder "Mailbox".
    ASSERT_EQ(WriteStringValue(key.Get(), "Spam Folder", "Mailbox/Spam"), ERROR_SUCCESS);
  }

  // Starts the client and opens the window on it, watching the fixture's Maildir.
  void Open(HWND explorerWindow = nullptr) {
    // Without an argument the client starts with no toolkit window. Tests that need one make it
    // themselves, pass it here, and call FollowToolkitWindow after Open returns.
    ASSERT_TRUE(client_.Start(explorerWindow));
    window_ = std::make_unique<ExplorerWindow>(client_, ReadProfile("Test"));
    window_->show();
    // The clicks and drops of the tests are aimed at the rectangles of rows and tree items, so the
    // window has to be on screen and laid out before a test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  QTreeWidgetItem* Top() const { return window_->Folders()->topLevelItem(0); }
  // Looks at direct children only and compares the end of the path, so "dev" finds
  // "Mailbox/Lists/dev". If several siblings end the same way, the first one wins; with no match
  // the result is null.
  QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& name) const {
    for (int i = 0; i < parent->childCount(); ++i) {
      if (parent->child(i)->data(0, FolderTree::kPathRole).toString().endsWith(name)) {
        return parent->child(i);
      }
    }
    return nullptr;
  }
  // Takes the full path and searches the tree at every depth, unlike Child. A path that is not in
  // the tree gives an empty string, which is how a test can tell whether a folder exists.
  std::string FolderId(const std::string& path) const {
    for (QTreeWidgetItemIterator it(window_->Folders()); *it != nullptr; ++it) {
      if ((*it)->data(0, FolderTree::kPathRole).toString().toStdString() == path) {
        return FolderTree::EntryIdOf(*it);
      }
    }
    return {};
  }
  // Lists the rows in their present sort order, so comparing with ElementsAre checks the order as
  // well as the contents.
  std::vector<std::string> Subjects() const {
    std::vector<std::string> subjects;
    const MessageListModel* model = window_->MessageModel();
    for (int row = 0; row < model->rowCount(); ++row) subjects.push_back(model->RowAt(row).subject);
    return subjects;
  }
  // Selects the rows with these subjects in the message list.
  void SelectSubjects(const std::vector<std::string>& subjects) {
    // Works on the selection model alone and makes no row current, so nothing is opened: "first"
    // selected this way stays the unread new/1000.a, while a mouse click on it would mark it read.
    // The old selection is cleared first, and every row with a matching subject is taken.
    QTreeView* list = window_->Messages();
    list->clearSelection();
    for (int row = 0; row < window_->MessageModel()->rowCount(); ++row) {
      const std::string& subject = window_->MessageModel()->RowAt(row).subject;
      if (std::find(subjects.begin(), subjects.end(), subject) != subjects.end()) {
        list->selectionModel()->select(window_->MessageModel()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
      }
    }
  }
  // Taking the log also empties it. Tests call this with the result dropped just before the step
  // they look at, so that the next call returns the entries of that step alone.
  std::vector<std::string> Log() const { return library_.TakeLog(); }

  // The order of these members matters. library_ is built from the directory of mail_, the
  // callback of client_ writes to reports_, and window_ is built on client_. Since members are
  // destroyed in reverse order, the window goes first and the mail directory last.
  MailFixture mail_;
  FakeAddinLibrary library_{mail_.dir()};
  std::vector<std::string> reports_;
  MailClient client_{[this](const std::string& message) { reports_.push_back(message); }};
  std::unique_ptr<ExplorerWindow> window_;
};

TEST_F(ExplorerWindowTest, TreeShowsTheFoldersWithTheirUnreadCounts) {
  Open();
  QTreeWidgetItem* top = Top();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->text(0), "Mailbox");
  ASSERT_EQ(top->childCount(), 3);
  struct Case {
    int index;
    const char* text;
    long unread;
    long messages;
    bool bold;
  };
  // The Inbox comes first and the other folders follow by name. Lists shows 0 although its
  // subfolder dev holds an unread message: a folder counts its own mail only and does not add up
  // what lies below it.
  const Case cases[] = {
      {0, "Inbox (2)", 2, 3, true}, {1, "Lists", 0, 0, false}, {2, "Spam", 0, 0, false}};
  for (const Case& c : cases) {
    QTreeWidgetItem* item = top->child(c.index);
    EXPECT_EQ(item->text(0), c.text);
    EXPECT_EQ(item->data(0, FolderTree::kUnreadRole).toLongLong(), c.unread) << c.text;
    EXPECT_EQ(item->data(0, FolderTree::kMessagesRole).toLongLong(), c.messages) << c.text;
    EXPECT_EQ(item->font(0).bold(), c.bold) << c.text;
  }
  QTreeWidgetItem* dev = Child(top->child(1), "dev");
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(dev->text(0), "dev (1)");
  EXPECT_EQ(dev->data(0, FolderTree::kPathRole).toString(), "Mailbox/Lists/dev");
  // The Inbox is shown first, newest first, unread in bold.
  EXPECT_EQ(window_->Folders()->currentItem(), top->child(0));
  EXPECT_THAT(Subjects(), ElementsAre("third", "second", "first"));
  const MessageListModel* model = window_->MessageModel();
  EXPECT_EQ(model->data(model->index(0, MessageListModel::kFrom), Qt::DisplayRole).toString(),
            "Cy <cy@x>");
  // Row 0 is "third", whose F flag does not make it read, so it is bold; row 1 is "second", which
  // has S.
  EXPECT_TRUE(model->data(model->index(0, 0), Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(model->data(model->index(1, 0), Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(window_->windowTitle(), "Test - Corvane");
}

// Subjects, senders and dates of the three messages all run in the same order, first to third.
// Each sort asks for the reverse of what the step before left, so a call that did nothing would
// fail its check.
TEST_F(ExplorerWindowTest, SortsByColumnAndBack) {
  Open();
  window_->Messages()->sortByColumn(MessageListModel::kSubject, Qt::AscendingOrder);
  EXPECT_THAT(Subjects(), ElementsAre("first", "second", "third"));
  window_->Messages()->sortByColumn(MessageListModel::kFrom, Qt::DescendingOrder);
  EXPECT_THAT(Subjects(), ElementsAre("third", "second", "first"));
  window_->Messages()->sortByColumn(MessageListModel::kDate, Qt::AscendingOrder);
  EXPECT_THAT(Subjects(), ElementsAre("first", "second", "third"));
  window_->Messages()->sortByColumn(MessageListModel::kDate, Qt::DescendingOrder);
  EXPECT_THAT(Subjects(), ElementsAre("third", "second", "first"));
}

TEST_F(ExplorerWindowTest, OpeningAMessageShowsItsTextAndMarksItRead) {
  Open();
  QTreeView* list = window_->Messages();
  // "first" is the oldest: the last row.
  const QModelIndex first = window_->MessageModel()->index(2, 0);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
  const QString date = LocalDateText(*ParseMessageDate("Mon, 14 Dec 2026 09:00:00 +0000"));
  // The preview puts its headers in an order of its own: the stored message has Subject before
  // Date, the preview shows Date first. The expected date is built with the same LocalDateText, so
  // the test does not depend on the time zone it runs in.
  EXPECT_EQ(window_->Preview()->toPlainText(),
            "From: Ann <ann@x>\nDate: " + date + "\nSubject: first\n\ntext\n");
  EXPECT_THAT(mail_.Files("", "new"), IsEmpty());
  // Reading the message moves its file from new to cur and adds the S flag, the Maildir form of
  // "seen". The other two files keep their names.
  EXPECT_THAT(mail_.Files("", "cur"), ElementsAre("1000.a:2,S", "2000.b:2,S", "3000.c:2,F"));
  EXPECT_EQ(Top()->child(0)->text(0), "Inbox (1)");
  EXPECT_FALSE(window_->MessageModel()
                   ->data(window_->MessageModel()->index(2, 0), Qt::FontRole)
                   .value<QFont>()
                   .bold());

  // Mark unread and read again, on a multi-selection.
  SelectSubjects({"first", "second"});
  window_->MarkSelected(false);
  // Marking unread takes S away but leaves the files in cur with an empty flag list; they do not
  // go back to new. "third" was not selected and keeps its F. With all three unread, the Inbox now
  // shows 3.
  EXPECT_THAT(mail_.Files("", "cur"), ElementsAre("1000.a:2,", "2000.b:2,", "3000.c:2,F"));
  EXPECT_EQ(Top()->child(0)->text(0), "Inbox (3)");
  window_->MarkSelected(true);
  EXPECT_THAT(mail_.Files("", "cur"), ElementsAre("1000.a:2,S", "2000.b:2,S", "3000.c:2,F"));
}

TEST_F(ExplorerWindowTest, DatesSortByTimeAndShowInOneLocalForm) {
  // Arrival order (file names) is not the order of the dates, which come in several forms.
  const struct {
    const char* file;
    const char* subject;
    const char* date;
    // Worked out by hand, not with the code under test. 10:00 at +0200 is 08:00 UTC, the asctime
    // form without a zone is taken as UTC, the year 0102 counts as 2002 with 08:46 EST being 13:46
    // UTC, and the two-digit 96 means 1996, with the comment in brackets ignored.
    std::int64_t sent;  // what the date says, UTC
  } cases[] = {
      {"5001.a", "sep 28", "Fri, 28 Sep 2007 10:00:00 +0200", 1190966400},
      {"5002.b", "jun 7", "7 Jun 2002 17:40:40 -0000", 1023471640},
      {"5003.c", "sep 27 asctime", "Thu Sep 27 09:00:00 2007", 1190883600},
      {"5004.d", "old year", "Fri, 07 Jun 0102 08:46:00 EST", 1023457560},
      {"5005.e", "two digits", "Mon, 1 Jan 96 00:00:00 GMT (comment)", 820454400},
  };
  for (const auto& c : cases)
    mail_.Deliver("Lists", "cur", std::string(c.file) + ":2,S",
                  Message("A <a@x>", c.subject, c.date));
  // This message has a Date header that cannot be parsed. It arrives last, so it heads the arrival
  // order, but by date it ranks below every dated message: last when descending, first when
  // ascending.
  mail_.Deliver("Lists", "cur", "5006.f:2,S", Message("A <a@x>", "no date", "sometime soon"));
  Open();
  window_->SelectFolder(FolderId("Mailbox/Lists"));
  // At first as they arrived, newest first, no column sorted.
  EXPECT_EQ(window_->Messages()->header()->sortIndicatorSection(), MessageListModel::kArrival);
  EXPECT_THAT(Subjects(), ElementsAre("no date", "two digits", "old year", "sep 27 asctime",
                                      "jun 7", "sep 28"));
  window_->Messages()->sortByColumn(MessageListModel::kDate, Qt::DescendingOrder);
  // "jun 7" and "old year" fall on the same day in 2002, at 17:40 and 13:46 UTC, so their order
  // shows that the time of day and the zone count too.
  EXPECT_THAT(Subjects(), ElementsAre("sep 28", "sep 27 asctime", "jun 7", "old year", "two digits",
                                      "no date"));
  window_->Messages()->sortByColumn(MessageListModel::kDate, Qt::AscendingOrder);
  EXPECT_THAT(Subjects(), ElementsAre("no date", "two digits", "old year", "jun 7",
                                      "sep 27 asctime", "sep 28"));
  const MessageListModel* model = window_->MessageModel();
  // The list is still in ascending date order here, which puts "no date" at row 0; the checks
  // after the loop rely on that.
  const std::vector<std::string> subjects = Subjects();
  for (const auto& c : cases) {
    const int row =
        static_cast<int>(std::find(subjects.begin(), subjects.end(), c.subject) - subjects.begin());
    // A subject that is not found gives a row equal to the number of subjects, and this stops the
    // test before RowAt is called with it.
    ASSERT_LT(row, model->rowCount());
    EXPECT_EQ(model->RowAt(row).sent, c.sent) << c.date;
    EXPECT_EQ(model->data(model->index(row, MessageListModel::kDate), Qt::DisplayRole).toString(),
              LocalDateText(c.sent))
        << c.date;
  }
  // A date that cannot be read shows nothing, and says what it was in its tool tip.
  EXPECT_EQ(model->data(model->index(0, MessageListModel::kDate), Qt::DisplayRole).toString(), "");
  EXPECT_EQ(model->data(model->index(0, MessageListModel::kDate), Qt::ToolTipRole).toString(),
            "sometime soon");
}

// The raw bytes are tried as UTF-8 first, then in the body's character set, then as Latin-1; an
// unknown set name falls through to Latin-1 like a missing one. An encoded word names its own set,
// which beats the body's. White space between two adjoining encoded words is dropped, so the blank
// before "au" comes from inside the second word, while the one before the plain "ok" stays. A
// malformed encoded word is shown as it is.
TEST(HeaderTextTest, EightBitTextIsUtf8ElseTheBodysCharacterSetElseLatin1) {
  const struct {
    const char* raw;
    const char* bodyCharset;
    const char* shown;
  } cases[] = {
      {"caf\xc3\xa9", "koi8-r", "caf\u00e9"},  // valid UTF-8 wins
      {"\xf0\xd2\xc9\xd7\xc5\xd4", "koi8-r",
       "\u041f\u0440\u0438\u0432\u0435\u0442"},  // the body's set
      {"caf\xe9", "", "caf\u00e9"},              // Latin-1 at last
      {"caf\xe9", "no-such-set", "caf\u00e9"},
      {"=?utf-8?q?caf=C3=A9?= =?utf-8?b?IGF1IGxhaXQ=?= ok", "", "caf\u00e9 au lait ok"},
      {"=?iso-8859-1?q?caf=E9?=", "koi8-r", "caf\u00e9"},
      {"=?UTF-8?B?w6k=?=", "", "\u00e9"},
      {"plain =?bad?x?y?= text", "", "plain =?bad?x?y?= text"},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayHeaderText(c.raw, c.bodyCharset), c.shown) << c.raw;
  // The parameter is found behind others, loses its quotes and is returned in lower case.
  EXPECT_EQ(CharsetParameter("text/plain; format=flowed; charset=\"KOI8-R\""), "koi8-r");
  EXPECT_EQ(CharsetParameter("text/plain"), "");
}

// The subject and the body hold the same KOI8-R bytes, and only the Content-Type line says how to
// read them, so the header text has to use the character set of the body. The name in From is an
// encoded word and is decoded in both the list and the preview. The Received line must not show up
// in the preview.
TEST_F(ExplorerWindowTest, ThePreviewShowsTheMessageAsAMailClientDoes) {
  mail_.Deliver(
      "", "cur", "6000.g:2,S",
      "Received: from relay by mx\nFrom: =?utf-8?q?Z=C3=B6e?= <zoe@x>\nTo: me@x\nCc: you@x\n"
      "Subject: \xf0\xd2\xc9\xd7\xc5\xd4\nDate: Thu, 17 Dec 2026 09:00:00 +0000\n"
      "Content-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: 8bit\n\n"
      "\xf0\xd2\xc9\xd7\xc5\xd4\n");
  Open();
  // The file name 6000.g is the highest in the Inbox, so the message stands in row 0, the row
  // clicked below.
  ASSERT_EQ(Subjects().front(), "\u041f\u0440\u0438\u0432\u0435\u0442");
  EXPECT_EQ(window_->MessageModel()->RowAt(0).from, "Z\u00f6e <zoe@x>");
  QTreeView* list = window_->Messages();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(window_->MessageModel()->index(0, 0)).center());
  const QString date = LocalDateText(*ParseMessageDate("Thu, 17 Dec 2026 09:00:00 +0000"));
  EXPECT_EQ(
      window_->Preview()->toPlainText(),
      QString::fromUtf8("From: Z\u00f6e <zoe@x>\nTo: me@x\nCc: you@x\nDate: ") + date +
          QString::fromUtf8(
              "\nSubject: "
              "\u041f\u0440\u0438\u0432\u0435\u0442\n\n\u041f\u0440\u0438\u0432\u0435\u0442\n"));
}

TEST_F(ExplorerWindowTest, EveryViewFollowsAMoveAtOnce) {
  Open();
  QTreeView* list = window_->Messages();
  // "first" (unread) is opened, which marks it read, then marked as spam.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(window_->MessageModel()->index(2, 0)).center());
  ASSERT_THAT(window_->Preview()->toPlainText().toStdString(), ::testing::HasSubstr("first"));
  // Of the two unread messages, opening "first" has used up one, and "third" is left.
  EXPECT_EQ(window_->FolderCountsText(), "3 messages, 1 unread");
  EXPECT_EQ(Top()->child(0)->text(0), "Inbox (1)");
  window_->MarkSelectedAsSpam();
  // The file lands in cur with its S flag because the message was opened before the move. An
  // unopened one would stay in new, as the test of moves by selection shows.
  EXPECT_THAT(mail_.Files("Spam", "cur"), ElementsAre("1000.a:2,S"));
  EXPECT_EQ(window_->Preview()->toPlainText(), "");
  EXPECT_THAT(Subjects(), ElementsAre("third", "second"));
  EXPECT_EQ(window_->FolderCountsText(), "2 messages, 1 unread");
  // The Inbox label does not change, since the message that left was already read; only the total
  // falls, from 3 to 2.
  EXPECT_EQ(Top()->child(0)->text(0), "Inbox (1)");
  EXPECT_EQ(Top()->child(2)->data(0, FolderTree::kMessagesRole).toLongLong(), 1);
  EXPECT_THAT(window_->statusBar()->currentMessage().toStdString(),
              ::testing::HasSubstr("Marked as spam"));
  // A scan's result replaces the status text of the move.
  window_->FireNewMail();
  EXPECT_EQ(window_->statusBar()->currentMessage(), "");
}

TEST_F(ExplorerWindowTest, TheRawMessageIsShownAsStoredOnRequest) {
  const std::string stored =
      "From: Di <di@x>\nSubject: encoded\nDate: Sun, 13 Dec 2026 09:00:00 +0000\n"
      "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n"
      "\ncaf=C3=A9\n";
  mail_.Deliver("", "new", "500.e", stored);
  Open();
  const std::vector<std::string> subjects = Subjects();
  // The row is looked up by subject, so the test does not depend on where the file name 500.e
  // sorts among the others. The check below it catches a subject that is missing.
  const auto row = std::find(subjects.begin(), subjects.end(), "encoded") - subjects.begin();
  ASSERT_LT(row, static_cast<long>(subjects.size()));
  QTreeView* list = window_->Messages();
  QTest::mouseClick(
      list->viewport(), Qt::LeftButton, {},
      list->visualRect(window_->MessageModel()->index(static_cast<int>(row), 0)).center());
  EXPECT_THAT(window_->Preview()->toPlainText().toStdString(), ::testing::HasSubstr("caf\u00e9\n"));

  auto* showRaw = window_->findChild<QAction*>(QStringLiteral("showRawMessage"));
  ASSERT_NE(showRaw, nullptr);
  // The action is a switch: the first trigger shows the file byte for byte, headers and
  // "caf=C3=A9" included, and the second brings the decoded text back for the same message without
  // another click.
  showRaw->trigger();
  EXPECT_EQ(window_->Preview()->toPlainText().toStdString(), stored);
  showRaw->trigger();
  EXPECT_THAT(window_->Preview()->toPlainText().toStdString(), ::testing::HasSubstr("caf\u00e9\n"));
}

// A move keeps both the flags and the directory of each file: what lay in cur arrives in cur with
// its flags, and the unread "first" goes from new to new through Spam, back to the Inbox and on to
// Trash. It stays unread all the way because it is only ever selected, never opened.
TEST_F(ExplorerWindowTest, MovesExactlyTheSelectedMessagesKeepingTheirFlags) {
  Open();
  SelectSubjects({"second", "third"});
  window_->MoveSelectedTo(FolderId("Mailbox/Lists"));
  EXPECT_THAT(mail_.Files("Lists", "cur"), ElementsAre("2000.b:2,S", "3000.c:2,F"));
  EXPECT_THAT(mail_.Files("", "cur"), IsEmpty());
  EXPECT_THAT(mail_.Files("", "new"), ElementsAre("1000.a"));
  EXPECT_THAT(Subjects(), ElementsAre("first"));

  // Spam, not spam, delete (into a Trash made for it).
  SelectSubjects({"first"});
  window_->MarkSelectedAsSpam();
  EXPECT_THAT(mail_.Files("Spam", "new"), ElementsAre("1000.a"));
  EXPECT_THAT(Subjects(), IsEmpty());
  // The commands act on the selection in the folder on display, so the test has to change folders
  // and select the message again before each further step.
  window_->SelectFolder(FolderId("Mailbox/Spam"));
  EXPECT_THAT(Subjects(), ElementsAre("first"));
  SelectSubjects({"first"});
  window_->MarkSelectedNotSpam();
  EXPECT_THAT(mail_.Files("", "new"), ElementsAre("1000.a"));
  EXPECT_THAT(mail_.Files("Spam", "new"), IsEmpty());
  window_->SelectFolder(FolderId("Mailbox/Inbox"));
  SelectSubjects({"first"});
  window_->DeleteSelected();
  EXPECT_THAT(mail_.Files("Trash", "new"), ElementsAre("1000.a"));
  EXPECT_THAT(mail_.Files("", "new"), IsEmpty());
  EXPECT_NE(FolderId("Mailbox/Trash"), "");
}

TEST_F(ExplorerWindowTest, DropOnTheTreeMovesTheDraggedMessages) {
  Open();
  SelectSubjects({"first", "third"});
  const QModelIndexList rows = window_->Messages()->selectionModel()->selectedRows();
  // The mime data comes from the model itself, as in a real drag. The caller owns it, and the
  // events below only point to it, so it has to live until the last of them has been sent.
  std::unique_ptr<QMimeData> data(window_->MessageModel()->mimeData(rows));
  FolderTree* tree = window_->Folders();
  QTreeWidgetItem* spam = Top()->child(2);
  const QPoint at = tree->visualItemRect(spam).center();
  // The events are sent in the order Qt delivers them in a real drag: enter, move, then drop. They
  // go to the viewport, because that is the widget of a scrolling view that receives them.
  QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tree->viewport(), &enter);
  QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tree->viewport(), &move);
  EXPECT_TRUE(move.isAccepted());
  QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tree->viewport(), &drop);
  // One drop carries both messages, and each keeps its own state: "first" stays unread in new,
  // "third" keeps F in cur.
  EXPECT_THAT(mail_.Files("Spam", "new"), ElementsAre("1000.a"));
  EXPECT_THAT(mail_.Files("Spam", "cur"), ElementsAre("3000.c:2,F"));
  EXPECT_THAT(mail_.Files("", "cur"), ElementsAre("2000.b:2,S"));
  EXPECT_THAT(Subjects(), ElementsAre("second"));

  // The top folder takes no mail.
  QDragMoveEvent onTop(tree->visualItemRect(Top()).center(), Qt::MoveAction, data.get(),
                       Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tree->viewport(), &onTop);
  EXPECT_FALSE(onTop.isAccepted());
}

TEST_F(ExplorerWindowTest, FollowsChangesOtherProgramsMake) {
  Open();
  SelectSubjects({"second"});
  // Makes "second" the current row as well, with NoUpdate so that the selection made above stays
  // as it is.
  window_->Messages()->selectionModel()->setCurrentIndex(window_->MessageModel()->index(1, 0),
                                                         QItemSelectionModel::NoUpdate);
  // Another mail program files "third" away and marks "first" read.
  std::filesystem::rename(mail_.FolderPath("") / "cur" / "3000.c:2,F",
                          mail_.FolderPath("Lists") / "cur" / "3000.c:2,F");
  std::filesystem::rename(mail_.FolderPath("") / "new" / "1000.a",
                          mail_.FolderPath("") / "cur" / "1000.a:2,S");
  // The window hears of the renames from the file system and not from a call of the test, so the
  // change has to be waited for. Two subjects are left once "third" is gone.
  ASSERT_TRUE(WaitUntil([&] { return Subjects().size() == 2; }));
  EXPECT_THAT(Subjects(), ElementsAre("second", "first"));
  // "third" counts as unread in its new folder, having only F, while the Inbox has no unread mail
  // left and so shows no number.
  EXPECT_EQ(Top()->child(1)->text(0), "Lists (1)");
  EXPECT_EQ(Top()->child(1)->data(0, FolderTree::kMessagesRole).toLongLong(), 1);
  EXPECT_EQ(Top()->child(0)->text(0), "Inbox");
  // The selection stays on the message that is still there.
  const QModelIndexList selected = window_->Messages()->selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  // "second" has moved up from row 1 to row 0. A selection kept by row number would now be on
  // "first".
  EXPECT_EQ(window_->MessageModel()->RowAt(selected[0].row()).subject, "second");
}

TEST_F(ExplorerWindowTest, IsDisabledWhileTheToolkitDisablesItsWindow) {
  const HWND explorerWindow =
      CreateMessageWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  Open(explorerWindow);
  window_->FollowToolkitWindow(explorerWindow);
  // The add-ins find that window as the explorer's.
  ComPtr<IOleWindow> oleWindow;
  ASSERT_EQ(client_.Application().Explorer()->QueryInterface(IOleWindow::iid, oleWindow.PutVoid()),
            S_OK);
  HWND found = nullptr;
  ASSERT_EQ(oleWindow->GetWindow(&found), S_OK);
  EXPECT_EQ(found, explorerWindow);
  // A modal dialog of an add-in disables its owner, and enables it again when it ends.
  EnableWindow(explorerWindow, FALSE);
  EXPECT_TRUE(WaitUntil([&] { return !window_->isEnabled(); }));
  EnableWindow(explorerWindow, TRUE);
  EXPECT_TRUE(WaitUntil([&] { return window_->isEnabled(); }));
  // The toolkit window is destroyed only after the window that follows it has been closed.
  window_->close();
  DestroyWindow(explorerWindow);
}

class ExplorerAddinTest : public ExplorerWindowTest {
 protected:
  void SetUp() override {
    ExplorerWindowTest::SetUp();
    std::string error;
    // The add-in must be registered before Open, since it is loaded when the client starts. The
    // Log() after it throws away what registering has logged.
    ASSERT_TRUE(RegisterAddin(library_.path(), kFakeAddin, &error)) << error;
    Log();
  }
};

TEST_F(ExplorerAddinTest, ShowsTheAddinsBarWhoseButtonClicksIntoTheAddin) {
  Open();
  QToolBar* bar = window_->CommandBarToolBar("FakeAddin");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(window_->toolBarArea(bar), Qt::TopToolBarArea);
  QList<QToolButton*> buttons = bar->findChildren<QToolButton*>();
  // The tool bar's own extension button has no action.
  buttons.removeIf([](QToolButton* button) { return button->defaultAction() == nullptr; });
  ASSERT_EQ(buttons.size(), 1);
  Log();
  QTest::mouseClick(buttons[0], Qt::LeftButton);
  EXPECT_THAT(Log(), ElementsAre("Invoke click 1 args=2"));

  // close() ends the session but leaves the window object alive, so the tool bar can still be
  // asked for afterwards. The log must show the whole way out in this order: the add-in hears of
  // the shutdown, is disconnected and destroyed, and only then is its library unloaded.
  window_->close();
  EXPECT_EQ(window_->CommandBarToolBar("FakeAddin"), nullptr);
  EXPECT_THAT(Log(), ElementsAre("OnBeginShutdown", "OnDisconnection mode=0", "destroyed",
                                 "DllCanUnloadNow S_OK", "unloaded"));
}

TEST_F(ExplorerAddinTest, QuitIsCtrlQInTheFileMenuAndClosesInTheShutdownOrder) {
  Open();
  auto* quit = window_->findChild<QAction*>(QStringLiteral("quit"));
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
  EXPECT_THAT(window_->menuBar()->actions().front()->menu()->actions(), Contains(quit));
  // No two commands share a key, and a standard key of the desktop means what it stands for.
  // (The window edits no text: the keys of text editing and formatting are not its.)
  const std::map<QKeySequence::StandardKey, QString> standard = {
      {QKeySequence::Quit, "&Quit"},
      {QKeySequence::Close, "&Close"},
      {QKeySequence::Refresh, "&Refresh"},
      {QKeySequence::Delete, "&Delete"},
      {QKeySequence::Copy, ""},
      {QKeySequence::Cut, ""},
      {QKeySequence::Paste, ""},
      {QKeySequence::SelectAll, ""},
      {QKeySequence::Find, ""},
      {QKeySequence::Save, ""},
      {QKeySequence::Open, ""},
      {QKeySequence::New, ""},
      {QKeySequence::Print, ""},
      {QKeySequence::Undo, ""},
      {QKeySequence::Redo, ""},
      {QKeySequence::Preferences, ""},
      {QKeySequence::Back, ""},
      {QKeySequence::Forward, ""},
      {QKeySequence::HelpContents, ""},
      {QKeySequence::FindNext, ""}};
  std::map<QString, QString> owners;
  for (const QAction* action : window_->findChildren<QAction*>()) {
    for (const QKeySequence& keys : action->shortcuts()) {
      // emplace refuses a key sequence that is already in the map, so a second action with the
      // same shortcut fails here, and the message names both.
      EXPECT_TRUE(owners.emplace(keys.toString(), action->text()).second)
          << keys.toString().toStdString() << " is " << owners[keys.toString()].toStdString()
          << " and " << action->text().toStdString();
      for (const auto& [key, meaning] : standard) {
        if (QKeySequence::keyBindings(key).contains(keys)) {
          EXPECT_EQ(action->text(), meaning) << keys.toString().toStdString();
        }
      }
    }
  }
  EXPECT_EQ(owners["Ctrl+Q"], "&Quit");
  Log();
  // Goes through the real shortcut and not through quit->trigger(), so the key binding itself is
  // tested. The result must be the same shutdown order as that of close().
  QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(window_->CommandBarToolBar("FakeAddin"), nullptr);
  EXPECT_THAT(Log(), ElementsAre("OnBeginShutdown", "OnDisconnection mode=0", "destroyed",
                                 "DllCanUnloadNow S_OK", "unloaded"));
  // Nothing was marked read on the way.
  EXPECT_THAT(mail_.Files("", "new"), ElementsAre("1000.a"));
}

TEST_F(ExplorerAddinTest, MailDeliveredWhileOpenFiresNewMailAndShowsUp) {
  Open();
  Log();
  // Delivers as the Maildir rules ask: the file is written in tmp and then renamed into new, so
  // the watched directory sees it appear complete and in one step.
  mail_.Deliver("", "tmp", "5000.e",
                Message("Dee <d@x>", "fresh", "Wed, 16 Dec 2026 11:00:00 +0000"));
  std::filesystem::rename(mail_.FolderPath("") / "tmp" / "5000.e",
                          mail_.FolderPath("") / "new" / "5000.e");
  ASSERT_TRUE(WaitUntil([&] { return window_->NewMailEvents() == 1; }));
  EXPECT_THAT(Log(), Contains("Invoke application 61443 args=0"));
  // The event and the refreshed list are waited for separately, since the one does not say that
  // the other is done. With "fresh" added to "first" and "third", 3 are unread.
  ASSERT_TRUE(WaitUntil([&] { return Subjects().size() == 4; }));
  EXPECT_EQ(Subjects().front(), "fresh");
  EXPECT_EQ(Top()->child(0)->text(0), "Inbox (3)");
}

#ifdef CORVANE_ADDIN_LIBRARY
// The Corvane add-in itself, loaded as the headless commands load it.
class ExplorerCorvaneAddinTest : public ExplorerWindowTest {
 protected:
  // Adds 30 good and 30 spam messages for training, all marked read, and names their folders in
  // the settings: Spam from the base class, Ham as a value under the "NonSpam Folders" subkey. The
  // training file lies in the test's own directory, so no test sees what another has learned.
  void SetUp() override {
    ExplorerWindowTest::SetUp();
    mail_.MakeFolder("Ham");
    for (int i = 0; i < 30; ++i) {
      const std::string n = std::to_string(i);
      mail_.Deliver("Ham", "cur", "100" + n + ".ham:2,S", CorpusMessage("Minutes", kHamWords, i));
      mail_.Deliver("Spam", "cur", "200" + n + ".spam:2,S", CorpusMessage("WIN", kSpamWords, i));
    }
    ScopedKey key;
    ASSERT_EQ(CreateKeyForWriting(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key), ERROR_SUCCESS);
    ASSERT_EQ(WriteStringValue(key.Get(), "Training File",
                               (mail_.dir().path() / "training.dat").string()),
              ERROR_SUCCESS);
    ScopedKey nonSpam;
    ASSERT_EQ(CreateKeyForWriting(HKEY_CURRENT_USER,
                                  std::string(kCorvaneSettingsKey) + "\\NonSpam Folders", &nonSpam),
              ERROR_SUCCESS);
    ASSERT_EQ(WriteStringValue(nonSpam.Get(), "Ham", "Mailbox/Ham"), ERROR_SUCCESS);
    std::string error;
    ASSERT_TRUE(RegisterAddin(CORVANE_ADDIN_LIBRARY, kCorvaneAddin, &error)) << error;
  }

  QToolButton* Button(QToolBar* bar, const QString& caption) const {
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
      if (button->defaultAction() != nullptr && button->defaultAction()->text() == caption) {
        return button;
      }
    }
    return nullptr;
  }
};

TEST_F(ExplorerCorvaneAddinTest, ShowsTheThreeButtonsTrainsAndScansNewMail) {
  // The explorer has a window, which owns the training's progress dialog.
  const HWND explorerWindow =
      CreateMessageWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  Open(explorerWindow);
  window_->FollowToolkitWindow(explorerWindow);
  QToolBar* bar = window_->CommandBarToolBar("CorvaneAddin");
  ASSERT_NE(bar, nullptr) << ::testing::PrintToString(reports_);
  EXPECT_EQ(window_->toolBarArea(bar), Qt::TopToolBarArea);
  const struct {
    const char* caption;
    const char* tooltip;
  } buttons[] = {{"Train Spam Filter", "Train the spam filter with data."},
                 {"Scan for Spam", "Scan Inbox for spam."},
                 {"Spam Filter Options", "Modify spam filter options."}};
  std::vector<QString> shown;
  for (QToolButton* button : bar->findChildren<QToolButton*>()) {
    if (button->defaultAction() != nullptr) shown.push_back(button->defaultAction()->text());
  }
  // Checked before the loop, which reads three entries of the list by index.
  ASSERT_EQ(shown.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(shown[i], buttons[i].caption);
    QToolButton* button = Button(bar, buttons[i].caption);
    EXPECT_EQ(button->toolTip(), buttons[i].tooltip);
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_FALSE(button->icon().isNull());
  }

  QTest::mouseClick(Button(bar, "Train Spam Filter"), Qt::LeftButton);
  // The click returns only when the training has finished, so the file can be checked without
  // waiting.
  ASSERT_TRUE(std::filesystem::exists(mail_.dir().path() / "training.dat"));
  // A modal dialog disables its owner while it is open; the owner has to be usable again once the
  // training is over.
  EXPECT_TRUE(IsWindowEnabled(explorerWindow));

  const std::filesystem::path inbox = mail_.FolderPath("");
  mail_.Deliver("", "tmp", "9000.spam", CorpusMessage("Prize", kSpamWords, 3));
  std::filesystem::rename(inbox / "tmp" / "9000.spam", inbox / "new" / "9000.spam");
  ASSERT_TRUE(WaitUntil([&] { return window_->NewMailEvents() == 1; }));
  ASSERT_TRUE(WaitUntil(
      [&] { return mail_.Files("Spam", "new") == std::vector<std::string>{"9000.spam"}; }));
  // The ordinary unread "first" is left where it was, so the filter has moved the spam and nothing
  // else.
  EXPECT_THAT(mail_.Files("", "new"), ElementsAre("1000.a"));

  window_->close();
  EXPECT_EQ(window_->CommandBarToolBar("CorvaneAddin"), nullptr);
  DestroyWindow(explorerWindow);
}

// Mark as spam teaches the filter after the retrain delay: mail like the marked messages,
// which the first training knew nothing of, is moved by the next scan.
TEST_F(ExplorerCorvaneAddinTest, RetrainsAfterTheUsersMarksForTheNextScan) {
  ScopedKey key;
  ASSERT_EQ(CreateKeyForWriting(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key), ERROR_SUCCESS);
  // Written before Open, so that the add-in starts with this delay.
  ASSERT_EQ(WriteDwordValue(key.Get(), "Retrain Delay", 1), ERROR_SUCCESS);
  const std::vector<std::string> newWords = {"zorblax",  "quintessa", "flumphery",  "grabnix",
                                             "vortimer", "skellion",  "brandquist", "mollop"};
  for (int i = 0; i < 4; ++i) {
    // These lie in cur and are marked read, and the scan takes unread mail only, so they stay in
    // the Inbox until the test marks them itself.
    mail_.Deliver("", "cur", "800" + std::to_string(i) + ".marked:2,S",
                  CorpusMessage("Zorblax", newWords, i));
  }
  const HWND explorerWindow =
      CreateMessageWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  Open(explorerWindow);
  window_->FollowToolkitWindow(explorerWindow);
  QToolBar* bar = window_->CommandBarToolBar("CorvaneAddin");
  ASSERT_NE(bar, nullptr) << ::testing::PrintToString(reports_);
  QTest::mouseClick(Button(bar, "Train Spam Filter"), Qt::LeftButton);
  const std::filesystem::path inbox = mail_.FolderPath("");
  // The number makes each delivered message differ. 5 and 6 are outside the 0 to 3 used for the
  // marked ones, so the filter has to recognize the words and not a copy of a message it was
  // taught.
  const auto deliver = [&](const std::string& name, int n) {
    mail_.Deliver("", "tmp", name, CorpusMessage("Zorblax", newWords, n));
    std::filesystem::rename(inbox / "tmp" / name, inbox / "new" / name);
  };
  // Before: such mail stays in the Inbox.
  deliver("9100.before", 5);
  ASSERT_TRUE(WaitUntil([&] { return window_->NewMailEvents() == 1; }));
  EXPECT_THAT(mail_.Files("", "new"), Contains("9100.before"));

  SelectSubjects({"Zorblax 0", "Zorblax 1", "Zorblax 2", "Zorblax 3"});
  window_->MarkSelectedAsSpam();
  // 30 spam messages from the fixture and the 4 just marked.
  EXPECT_EQ(mail_.Files("Spam", "cur").size(), 34u);
  ASSERT_TRUE(WaitUntil([&] { return window_->LastActionText().startsWith("Retrained at "); }))
      << window_->LastActionText().toStdString();
  EXPECT_THAT(window_->LastActionText().toStdString(),
              ::testing::EndsWith("from the messages you marked"));

  deliver("9101.after", 6);
  ASSERT_TRUE(WaitUntil([&] { return window_->NewMailEvents() == 2; }));
  // The scan takes the unread mail of the Inbox: the one it left before goes now too.
  EXPECT_TRUE(WaitUntil([&] { return mail_.Files("Spam", "new").size() == 2; }))
      << ::testing::PrintToString(mail_.Files("", "new"));
  EXPECT_THAT(mail_.Files("Spam", "new"),
              ::testing::UnorderedElementsAre("9100.before", "9101.after"));
  window_->close();
  DestroyWindow(explorerWindow);
}
#endif

// A folder of 100,000 messages opens reading only the rows that come into view.
TEST(ExplorerLargeFolderTest, OpensWithoutReadingEveryMessage) {
  // The names run from 1000000.m to 1099999.m, all of one length, so their order as text is also
  // their order as numbers, and the newest message is m99999. The files are written straight into
  // new, since nothing is watching the folder yet.
  MailFixture mail;
  constexpr int kMessages = 100000;
  const std::filesystem::path newDir = mail.FolderPath("") / "new";
  for (int i = 0; i < kMessages; ++i) {
    std::ofstream(newDir / (std::to_string(1000000 + i) + ".m")) << "Subject: m" << i << "\n\nx\n";
  }
  // Every opening of a message file is an inotify event on new/.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Set only after all files are written, so that the test's own opens are not counted. The
  // descriptor is non-blocking, which lets the reading loop below end when no events are left.
  ASSERT_GE(inotify_add_watch(watch, newDir.c_str(), IN_OPEN), 0);

  MailClient client([](const std::string&) {});
  ASSERT_TRUE(client.Start());
  {
    ExplorerWindow window(client, std::nullopt);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets work still waiting in the event queue run before anything is counted, so that late
    // reads are included.
    QCoreApplication::processEvents();
    // The total is known for the whole folder although only a small part of its rows has been
    // read.
    EXPECT_EQ(window.MessageModel()->TotalRows(), kMessages);
    EXPECT_EQ(window.MessageModel()->RowAt(0).subject, "m99999");
    long fileOpens = 0;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // Listing the folder opens the directory itself, which is reported too; the IN_ISDIR test
        // leaves that out, so only message files count.
        if ((event->mask & IN_ISDIR) == 0 && (event->mask & IN_OPEN) != 0) ++fileOpens;
        // On overflow the kernel has dropped events and reports only that it did. A fixed amount
        // is added in their place, so that lost events cannot make the count look small.
        if ((event->mask & IN_Q_OVERFLOW) != 0) fileOpens += 16384;
        // Records vary in length: each is the fixed part followed by len bytes of file name,
        // padding included.
        at += sizeof(inotify_event) + event->len;
      }
    }
    EXPECT_LE(window.MessageModel()->RowsRead(), 4L * MessageListModel::kBatch);
    // RowsRead is the model's own count, and this one comes from the kernel, so reads that bypass
    // the model are caught as well. The check that it is above 0 proves the watch works; without
    // it, a dead watch would pass the limit.
    EXPECT_LE(fileOpens, 8L * MessageListModel::kBatch);
    EXPECT_GT(fileOpens, 0);
    // The window is shut down and leaves its scope while the client it was built on still exists.
    window.Shutdown();
  }
  close(watch);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The platform variable has to be set before this line, because QApplication chooses its
  // platform plugin while it is constructed. The one application object serves all tests.
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
