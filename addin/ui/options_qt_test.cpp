// The Filter Options page on the desktop back end (Qt's offscreen platform), driven through its
// real widgets with Qt Test: typed text, clicks, the real warning box answered with a key; the
// registry checked afterwards.
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "about_page.h"
#include "dialogs.h"
#include "filter_options_page.h"
#include "platform/window_backend.h"
#include "testing/scoped_registry.h"
#include "ui_test_support.h"

namespace {

// Finds the widget whose "corvaneWindow" property holds the handle as an integer, searching child
// widgets as well as top-level windows. The handle must not be null: a widget without the property
// reads as 0 and would match it.
QWidget* WindowOf(HWND dialog) {
  for (QWidget* widget : QApplication::allWidgets()) {
    if (widget->property("corvaneWindow").value<quintptr>() == reinterpret_cast<quintptr>(dialog)) {
      return widget;
    }
  }
  return nullptr;
}

// Runs `action` once `ready` holds, looking again on each turn of the event loop.
void When(std::function<bool()> ready, std::function<void()> action, int turns = 500) {
  // A condition that holds already runs the action at once, inside the caller, without a turn of
  // the event loop.
  if (ready()) {
    action();
    return;
  }
  // The default of 500 turns, 5 ms apart, gives up after at least 2.5 seconds.
  if (turns == 0) {
    ADD_FAILURE() << "waited in vain";
    // Closes what is shown, so that the modal loops end and the test fails rather than hangs.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible()) window->close();
    }
    return;
  }
  // The timer lets this call return, so the modal loop under test goes on between two looks. The
  // lambda is mutable because it moves both functions on to the next turn.
  QTimer::singleShot(5, qApp,
                     [ready = std::move(ready), action = std::move(action), turns]() mutable {
                       When(std::move(ready), std::move(action), turns - 1);
                     });
}

// The cast gives null when the active modal window is not a message box, so a null result also
// tells that a box has been closed and the sheet is in front again.
QMessageBox* ShownBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

class OptionsOnTheDesktopTest : public ::testing::Test {
 protected:
  // The platform name has to be in the environment before Qt starts. The last argument, 0, keeps a
  // value that is set already, so a run can choose another platform from outside.
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ChooseWindowBackend(WindowBackend::kDesktop);
    ASSERT_EQ(CurrentWindowBackend(), WindowBackend::kDesktop);
  }

  ScopedRegistry registry_;
};

TEST_F(OptionsOnTheDesktopTest, ARefusedThresholdIsWarnedFocusedAndThenStoredWhenCorrected) {
  SettingsValues::Set("Training File", REG_SZ, SettingsValues::Sz("t.dat"));
  CFilterOptionsPage page;
  std::string warning;
  bool refocused = false;
  const INT_PTR result = ShowPage(page, [&](HWND sheet, HWND pageWindow) {
    QWidget* window = WindowOf(sheet);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->findChild<QTabWidget*>()->tabText(0), "Filter Options");
    auto* threshold =
        WindowOf(pageWindow)
            ->findChild<QLineEdit*>(QStringLiteral("control_%1").arg(IDC_SPAM_THRESHOLD));
    ASSERT_NE(threshold, nullptr);
    EXPECT_EQ(threshold->text(), "0.9");
    auto* ok = window->findChild<QPushButton*>(QStringLiteral("control_%1").arg(IDOK));

    threshold->setFocus();
    threshold->selectAll();
    QTest::keyClicks(threshold, "0.49");
    QTest::mouseClick(ok, Qt::LeftButton);
    // The pointers are captured by copy because this script has returned by the time the action
    // runs. The references go to locals of the test body, which waits in ShowPage until the sheet
    // ends.
    When([] { return ShownBox() != nullptr; },
         [&, threshold, ok] {
           warning = ShownBox()->text().toStdString();
           QTest::keyClick(ShownBox(), Qt::Key_Return);
           // Back on the sheet, the refused field has the focus, its text selected.
           When([threshold] { return ShownBox() == nullptr && threshold->hasFocus(); },
                [&, threshold, ok] {
                  refocused = true;
                  EXPECT_EQ(threshold->selectedText(), "0.49");
                  QTest::keyClicks(threshold, "0.5");
                  QTest::mouseClick(ok, Qt::LeftButton);
                });
         });
  });
  EXPECT_EQ(result, IDOK);
  // 0.49 lies just under the limit that the warning must name, and 0.5, typed next, is accepted,
  // so the limit itself is a valid value.
  EXPECT_NE(warning.find("0.5"), std::string::npos) << warning;
  // Fails if the inner wait ran out, in which case its checks never ran.
  EXPECT_TRUE(refocused);
  EXPECT_EQ(SettingsValues::Get("Spam Threshold"),
            std::make_pair(REG_BINARY, SettingsValues::Bytes(0.5f)));
}

TEST_F(OptionsOnTheDesktopTest, EnterOnAFocusedButtonOfThePagePressesThatButton) {
  SettingsValues::Set("Training File", REG_SZ, SettingsValues::Sz("t.dat"));
  CFilterOptionsPage page;
  bool stillOpen = false;
  const INT_PTR result = ShowPage(page, [&](HWND sheet, HWND pageWindow) {
    QWidget* pageWidget = WindowOf(pageWindow);
    auto* threshold =
        pageWidget->findChild<QLineEdit*>(QStringLiteral("control_%1").arg(IDC_SPAM_THRESHOLD));
    auto* byDefault =
        pageWidget->findChild<QPushButton*>(QStringLiteral("control_%1").arg(IDC_FILTER_DEFAULT));
    ASSERT_NE(threshold, nullptr);
    ASSERT_NE(byDefault, nullptr);
    threshold->setFocus();
    threshold->selectAll();
    QTest::keyClicks(threshold, "0.75");
    byDefault->setFocus();
    When([byDefault] { return byDefault->hasFocus(); },
         [&, sheet, threshold, byDefault] {
           QTest::keyClick(byDefault, Qt::Key_Return);
           // Default put the threshold back, and the sheet is still there to be cancelled.
           When([threshold] { return threshold->text() == "0.9"; },
                [&, sheet] {
                  stillOpen = WindowOf(sheet) != nullptr && WindowOf(sheet)->isVisible();
                  WindowOf(sheet)->close();
                });
         });
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(stillOpen);
  // Default changes the field on the page and stores nothing; the cancelled sheet leaves the value
  // absent.
  EXPECT_FALSE(SettingsValues::Get("Spam Threshold"));
}

TEST_F(OptionsOnTheDesktopTest, TheCloseBoxCancelsAndWritesNothing) {
  SettingsValues::Set("Training File", REG_SZ, SettingsValues::Sz("t.dat"));
  CFilterOptionsPage page;
  const INT_PTR result = ShowPage(page, [&](HWND sheet, HWND pageWindow) {
    auto* threshold =
        WindowOf(pageWindow)
            ->findChild<QLineEdit*>(QStringLiteral("control_%1").arg(IDC_SPAM_THRESHOLD));
    threshold->selectAll();
    // 0.75 is a valid threshold, so its absence from the registry afterwards is due to the
    // cancelling and not to a refusal.
    QTest::keyClicks(threshold, "0.75");
    WindowOf(sheet)->close();
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(SettingsValues::Get("Spam Threshold"));
}

}  // namespace
