// The desktop back end on Qt's offscreen platform: dialogs from templates, the user's input
// through the one event loop, the progress dialog's pump, message boxes, the cursor, pictures.
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/cursor.h"
#include "platform/window_backend.h"
#include "platform/toolkit_testing.h"
#include "qt_test_support.h"

namespace {

using qt_test::ControlOf;
using qt_test::MakeTemplate;
using qt_test::Pump;
using qt_test::RecordingDialog;
using qt_test::WhenShown;
using qt_test::WindowOf;

// Calls on the Win32-style API are checked for what they change in the Qt widgets, and synthetic
// clicks and keys for the commands, messages and results they bring back. A dialog made with
// Create returns at once and is examined directly, while DoModal and MessageBox block, so their
// checks and clicks are handed to WhenShown beforehand and run inside the loop. The fixture's
// tests share one installed back end and the thread's message queue, so a test that posts a quit
// has to take it out again before it ends. The last test must start where no back end was chosen
// and therefore stands outside the fixture.
constexpr int kStatus = 1001;
constexpr int kBar = 1002;
constexpr int kAgain = 1003;

// Again is the first tab stop and so holds the focus when the dialog opens, while OK is the
// default button. The Enter cases below depend on those two being different buttons. The label is
// 24 units high, room for three lines of 8.
DialogTemplate ButtonsTemplate() {
  return MakeTemplate(
      200, 80,
      {{ControlKind::kStatic, kStatus, 7, 7, 186, 24,
        "A line of text long enough that the label has to wrap it onto a second line.", SS_LEFT},
       {ControlKind::kPushButton, kAgain, 7, 59, 50, 14, "&Again", BS_PUSHBUTTON | WS_TABSTOP},
       {ControlKind::kPushButton, IDOK, 89, 59, 50, 14, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
       {ControlKind::kPushButton, IDCANCEL, 143, 59, 50, 14, "Cancel", BS_PUSHBUTTON | WS_TABSTOP}},
      WS_VISIBLE);
}

class QtBackendTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { qt_test::InstallDesktopBackend(); }
  // Messages a test left in the queue are handled here, so that they do not turn up in the next
  // test's loop.
  void TearDown() override { Pump(); }
};

// Labels as the add-in's templates size them: one line of text in a rectangle as wide as the
// template's font needed. Today's desktop fonts are wider; the text must still fit on its line.
TEST_F(QtBackendTest, OneLineLabelsKeepTheirWholeText) {
  struct Label {
    const char* text;
    int width;
  };
  const std::vector<Label> labels = {{"MAPI Profile:", 42},          {"Training Data File:", 59},
                                     {"MAPI Table Query Size:", 76}, {"NonSpam Bias Factor:", 71},
                                     {"Combination Maximum:", 74},   {"Spam Threshold:", 54},
                                     {"NonSpam Folders:", 59},       {"Spam Folder:", 43}};
  std::vector<DialogControl> controls;
  int id = 1100;
  for (const Label& label : labels) {
    // Rows are 10 units apart and take their place from the id: 1102 lies at 7 + 10 * 2 = 27. The
    // last of the eight, 1107, ends at 77 + 8 = 85, inside the dialog's 100 units.
    controls.push_back(
        {ControlKind::kStatic, id, 7, 7 + 10 * (id - 1100), label.width, 8, label.text, SS_LEFT});
    ++id;
  }
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create(MakeTemplate(200, 100, controls, WS_VISIBLE)));
  // After the loop above id is one past the last label, 1108 for eight labels, so it serves as the
  // end of the range.
  for (int control = 1100; control < id; ++control) {
    auto* label = ControlOf<QLabel>(dialog.m_hWnd, control);
    ASSERT_NE(label, nullptr);
    // The advance is the width of the text on a single line, so a label narrower than this would
    // have to wrap or cut it.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
        << label->text().toStdString();
  }
}

TEST_F(QtBackendTest, DialogUnitsFollowTheFontsRealMetrics) {
  const DialogTemplate dialogTemplate = ButtonsTemplate();
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create(dialogTemplate));
  QWidget* window = WindowOf(dialog.m_hWnd);
  ASSERT_NE(window, nullptr);

  const QFontMetrics metrics(window->font());
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The unit's base width is the mean width of the 52 letters plus a tenth, rounded to the nearest
  // pixel. If the letters measure 364 pixels together, the mean is 7, with the tenth 7.7, and
  // charWidth becomes 8.
  const int charWidth = static_cast<int>(std::lround(letters / 52.0 * 1.1));
  // A horizontal unit is a quarter of charWidth and a vertical one an eighth of the font's height.
  // Adding half the divisor rounds to the nearest pixel: with charWidth 8, 89 units give (712 + 2)
  // / 4 = 178.
  const auto x = [&](int units) { return (units * charWidth + 2) / 4; };
  const auto y = [&](int units) { return (units * metrics.height() + 4) / 8; };
  EXPECT_EQ(window->size(), QSize(x(200), y(80)));

  auto* ok = ControlOf<QPushButton>(dialog.m_hWnd, IDOK);
  ASSERT_NE(ok, nullptr);
  // Sizes are the difference of two mapped edges, not a mapped width. With charWidth 7 the edges
  // 89 and 139 fall on 156 and 243, which makes the button 87 wide, while mapping its 50 units
  // alone would give 88.
  EXPECT_EQ(ok->geometry(), QRect(x(89), y(59), x(139) - x(89), y(73) - y(59)));
  EXPECT_EQ(ok->font(), window->font());

  // Four by eight units are exactly one character cell, so the rounding drops out and the result
  // must equal charWidth and the font's height.
  RECT mapped{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(dialog.m_hWnd, &mapped));
  EXPECT_EQ(mapped.right, charWidth);
  EXPECT_EQ(mapped.bottom, metrics.height());
}

TEST_F(QtBackendTest, ALargerDialogFontMakesALargerWindow) {
  DialogTemplate small = ButtonsTemplate();
  DialogTemplate large = ButtonsTemplate();
  // The templates differ in nothing but the font size, so any growth of the window comes from the
  // font. The bound below is one and a half times: a small window 400 pixels wide needs a large
  // one of more than 600.
  large.fontSize = 16;
  RecordingDialog smallDialog;
  RecordingDialog largeDialog;
  ASSERT_TRUE(smallDialog.Create(small));
  ASSERT_TRUE(largeDialog.Create(large));
  const QSize smallSize = WindowOf(smallDialog.m_hWnd)->size();
  const QSize largeSize = WindowOf(largeDialog.m_hWnd)->size();
  EXPECT_GT(largeSize.width(), smallSize.width() * 3 / 2);
  EXPECT_GT(largeSize.height(), smallSize.height() * 3 / 2);
}

TEST_F(QtBackendTest, ADialogWithNoOwnerOfOursIsCentredOverTheActiveWindow) {
  // A host program's own window, such as the mail client's, away from the screen's centre.
  QWidget host;
  host.setGeometry(300, 200, 400, 300);
  host.show();
  QApplication::setActiveWindow(&host);
  // Activation is asynchronous. Without this wait the dialog could be created before the host
  // counts as the active window, and there would be nothing to centre it over.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create(ButtonsTemplate()));
  const QPoint offset =
      WindowOf(dialog.m_hWnd)->frameGeometry().center() - host.frameGeometry().center();
  // Two centres in whole pixels can differ by one on each axis when a size is odd, so a sum of 2
  // still counts as centred.
  EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
}

TEST_F(QtBackendTest, ControlsShowTheTemplateAndTheModelsChanges) {
  const DialogTemplate dialogTemplate = ButtonsTemplate();
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create(dialogTemplate));
  QWidget* window = WindowOf(dialog.m_hWnd);
  ASSERT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Test Dialog");

  auto* label = ControlOf<QLabel>(dialog.m_hWnd, kStatus);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->wordWrap());
  EXPECT_TRUE(ControlOf<QPushButton>(dialog.m_hWnd, IDOK)->isDefault());
  EXPECT_FALSE(ControlOf<QPushButton>(dialog.m_hWnd, IDCANCEL)->isDefault());
  // The ampersand stays in the button's text because Qt marks the shortcut letter in the same way.
  EXPECT_EQ(ControlOf<QPushButton>(dialog.m_hWnd, kAgain)->text(), "&Again");

  dialog.SetWindowText("Another caption");
  // In the model's text a doubled ampersand stands for one literal ampersand, and a line ends with
  // carriage return and line feed. The label has to receive a single ampersand and a plain
  // newline.
  dialog.SetDlgItemText(kStatus, "Fish && chips\r\nsecond line");
  ::EnableWindow(GetDlgItem(dialog.m_hWnd, kAgain), FALSE);
  EXPECT_EQ(window->windowTitle(), "Another caption");
  EXPECT_EQ(label->text(), "Fish & chips\nsecond line");
  EXPECT_FALSE(ControlOf<QPushButton>(dialog.m_hWnd, kAgain)->isEnabled());

  dialog.ShowWindow(SW_HIDE);
  EXPECT_FALSE(window->isVisible());
  dialog.DestroyWindow();
  // Once the window is destroyed the lookup gives null, so window and label above must not be used
  // from here on.
  EXPECT_EQ(WindowOf(dialog.m_hWnd), nullptr);
}

TEST_F(QtBackendTest, AClickInsideTheModalLoopIsTheButtonsCommand) {
  const DialogTemplate dialogTemplate = ButtonsTemplate();
  RecordingDialog dialog(dialogTemplate);
  HWND shown = nullptr;
  // DoModal does not return until the dialog ends, so the clicks are arranged before it is called
  // and run from its loop.
  WhenShown([&] {
    shown = GetFocus() != nullptr ? GetParent(GetFocus()) : nullptr;
    // The dialog is found by its object name, which carries the template's id; the controls' names
    // carry theirs, so control_1 is IDOK.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isVisible() && widget->objectName() == "dialog_100") {
        auto* again = widget->findChild<QPushButton*>("control_1003");
        // Again does not end the dialog, which is why the click on OK can follow in the same step
        // and both commands are recorded in order.
        QTest::mouseClick(again, Qt::LeftButton);
        QTest::mouseClick(widget->findChild<QPushButton*>("control_1"), Qt::LeftButton);
      }
    }
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.commands, (std::vector<int>{kAgain, IDOK}));
}

TEST_F(QtBackendTest, EscapeEnterAndTheCloseBoxReachTheDialog) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    // The commands expected in order. The last one ends the dialog and is therefore also what
    // DoModal must return.
    std::vector<int> commands;
  };
  const auto key = [](Qt::Key pressed) {
    // The key is captured by value because the returned function runs after this call is over.
    return [pressed](QWidget* window) { QTest::keyClick(window, pressed); };
  };
  const std::vector<Case> cases = {
      {"Escape", key(Qt::Key_Escape), {IDCANCEL}},
      // Enter presses the focused button (the first tab stop has the focus), then Escape.
      {"Enter",
       [&](QWidget* w) {
         // Return presses Again, which leaves the dialog open. Without the Escape after it DoModal
         // would not come back.
         key(Qt::Key_Return)(w);
         key(Qt::Key_Escape)(w);
       },
       {kAgain, IDCANCEL}},
      {"Enter on OK",
       [&](QWidget* w) {
         // The widget carries its window handle as an integer property, which is turned back into
         // a HWND for the lookup.
         ControlOf<QPushButton>(
             reinterpret_cast<HWND>(w->property("corvaneWindow").value<quintptr>()), IDOK)
             ->setFocus();
         // The key is sent on a later turn of the loop, once the focus change is done. By then the
         // enclosing function has returned, so the window and the helper are captured by value.
         QTimer::singleShot(0, qApp, [w, key] { key(Qt::Key_Enter)(w); });
       },
       {IDOK}},
      {"close box", [](QWidget* w) { w->close(); }, {IDCANCEL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DialogTemplate dialogTemplate = ButtonsTemplate();
    RecordingDialog dialog(dialogTemplate);
    QWidget* window = nullptr;
    WhenShown([&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == "dialog_100") window = widget;
      }
      if (window != nullptr) c.act(window);
    });
    EXPECT_EQ(dialog.DoModal(), c.commands.back());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dialog.commands, c.commands);
  }
}

DialogTemplate ProgressTemplate() {
  return MakeTemplate(
      186, 74,
      {{ControlKind::kStatic, kStatus, 7, 7, 172, 8, "", SS_LEFT},
       {ControlKind::kProgressBar, kBar, 7, 28, 172, 14, "", PBS_SMOOTH | WS_BORDER},
       {ControlKind::kPushButton, IDCANCEL, 67, 53, 50, 14, "Cancel", BS_PUSHBUTTON | WS_TABSTOP}},
      WS_VISIBLE);
}

// The training run's pump: peek without removing, stop at the cancel, hand a quit back.
class ProgressDialog : public RecordingDialog {
 public:
  bool cancelled = false;
  bool sawQuit = false;

  // Runs until the queue is empty, a quit arrives or Cancel is handled. The flag is tested before
  // the peek, so after a cancel no further message is looked at.
  void PumpMessages() {
    MSG message{};
    while (!cancelled && ::PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      // The first peek left the message in the queue and this one takes it out. If it has gone in
      // the meantime, there is nothing to dispatch.
      if (!::PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) return;
      // The quit has just been removed, so it is posted again for whoever runs the outer loop.
      // Returning at once matters: another turn would find the same quit and post it again without
      // end.
      if (message.message == WM_QUIT) {
        sawQuit = true;
        ::PostQuitMessage(0);
        return;
      }
      // The dialog gets the message first, and one it has used must not be dispatched a second
      // time.
      if (!PreTranslateMessage(&message)) {
        ::TranslateMessage(&message);
        ::DispatchMessage(&message);
      }
    }
  }

 protected:
  // Notes the wish to cancel and leaves the window open, since the loop that created the dialog
  // decides when to stop.
  void OnCancel() override { cancelled = true; }
};

TEST_F(QtBackendTest, TheProgressDialogIsAModelessWindowWhosePumpSeesCancel) {
  const DialogTemplate dialogTemplate = ProgressTemplate();
  ProgressDialog dialog;
  ASSERT_TRUE(dialog.Create(dialogTemplate));
  QWidget* window = WindowOf(dialog.m_hWnd);
  ASSERT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowModality(), Qt::NonModal);
  auto* bar = ControlOf<QProgressBar>(dialog.m_hWnd, kBar);
  ASSERT_NE(bar, nullptr);

  const HWND barHandle = GetDlgItem(dialog.m_hWnd, kBar);
  SendMessage(barHandle, PBM_SETRANGE32, 0, 40);
  SendMessage(barHandle, PBM_SETPOS, 10, 0);
  dialog.SetDlgItemText(kStatus, "Training on message 10 of 40");
  // The widget is read without pumping in between, so the bar must follow the messages
  // immediately.
  EXPECT_EQ(bar->maximum(), 40);
  EXPECT_EQ(bar->value(), 10);
  EXPECT_EQ(ControlOf<QLabel>(dialog.m_hWnd, kStatus)->text(), "Training on message 10 of 40");

  EXPECT_TRUE(SaveWindowImageForTesting(
      dialog.m_hWnd,
      (std::filesystem::path(testing::TempDir()) / "corvane-progress.png").string()));

  // The click happens in Qt's loop, which only the pump's peeks run.
  bool clicked = false;
  QTimer::singleShot(20, qApp, [&] {
    QTest::mouseClick(ControlOf<QPushButton>(dialog.m_hWnd, IDCANCEL), Qt::LeftButton);
    clicked = true;
  });
  // If the click is lost, the loop ends after ten seconds and the checks below fail, where it
  // would otherwise run for ever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int steps = 0;
  while (!dialog.cancelled && std::chrono::steady_clock::now() < deadline) {
    SendMessage(barHandle, PBM_STEPIT, 0, 0);
    ++steps;
    // The pause gives the 20 millisecond timer time to fall due, so the loop makes a number of
    // turns before the click comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    dialog.PumpMessages();
  }
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(dialog.cancelled);
  EXPECT_EQ(dialog.commands, std::vector<int>{IDCANCEL});

  // A quit request is handed back, not swallowed.
  PostQuitMessage(3);
  // The flag is still set from the click, and with it set the pump would return without looking at
  // the quit.
  dialog.cancelled = false;
  dialog.PumpMessages();
  EXPECT_TRUE(dialog.sawQuit);
  MSG message{};
  // Takes out the quit that the pump posted again. This proves it was handed back and also keeps
  // it from ending a later test's loop.
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
}

TEST_F(QtBackendTest, GetMessageWaitingInQtWakesForAPostFromAnotherThread) {
  // A window of this thread receives the other thread's post.
  const HWND window = CreateMessageWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  std::thread poster([window] {
    // The delay gives this test's main thread time to be waiting inside GetMessage, so that the
    // post has to wake it and is not merely found in the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PostMessage(window, WM_APP + 5, 0, 0);
  });
  MSG message{};
  ASSERT_TRUE(GetMessage(&message, nullptr, 0, 0));
  // The thread is joined before the window is destroyed, so its post cannot meet a handle that is
  // already gone.
  poster.join();
  DestroyWindow(window);
  EXPECT_EQ(message.message, WM_APP + 5);
}

// Null both when no modal window is open and when the open one is not a message box.
QMessageBox* ShownBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

TEST_F(QtBackendTest, MessageBoxesShowTheIconAndButtonsAskedFor) {
  struct Case {
    UINT type;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton press;
    int result;
  };
  // The question appears twice with different buttons pressed, so a result that ignored the button
  // would fail one of the two.
  const std::vector<Case> cases = {
      {MB_OK | MB_ICONERROR, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, IDOK},
      {MB_OK | MB_ICONINFORMATION, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok,
       IDOK},
      {MB_YESNO | MB_ICONQUESTION, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
       QMessageBox::No, IDNO},
      {MB_YESNO | MB_ICONQUESTION, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
       QMessageBox::Yes, IDYES},
      {MB_OKCANCEL | MB_ICONWARNING, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel,
       QMessageBox::Cancel, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // A failed ASSERT inside the function below leaves that function alone, not the test. The flag
    // shows that the checks were reached and passed their first condition.
    bool checked = false;
    WhenShown([&] {
      QMessageBox* box = ShownBox();
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), "Corvane");
      EXPECT_EQ(box->text(), "The selected folder does not exist.  Create it?");
      EXPECT_EQ(box->icon(), c.icon);
      EXPECT_EQ(box->standardButtons(), c.buttons);
      checked = true;
      // The click comes last because it ends the box, after which the pointer must not be used.
      QTest::mouseClick(box->button(c.press), Qt::LeftButton);
    });
    EXPECT_EQ(
        MessageBox(nullptr, "The selected folder does not exist.  Create it?", "Corvane", c.type),
        c.result);
    EXPECT_TRUE(checked);
  }
}

TEST_F(QtBackendTest, AMessageBoxKeepsDispatchingTheQueueAndEndsAtAQuitRequest) {
  // The box's loop dispatches the thread's messages (a window keeps working under it).
  int received = 0;
  const HWND target = CreateMessageWindow([&](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_APP + 7) ++received;
    return 0;
  });
  WhenShown([&] {
    PostMessage(target, WM_APP + 7, 0, 0);
    // Escape follows 20 milliseconds later, which leaves the box's loop time to dispatch the
    // message posted just before. On a Yes/No box Escape counts as No.
    QTimer::singleShot(20, qApp, [] { QTest::keyClick(ShownBox(), Qt::Key_Escape); });
  });
  EXPECT_EQ(MessageBox(nullptr, "text", "caption", MB_YESNO), IDNO);
  EXPECT_EQ(received, 1);

  // A quit request closes the box unanswered and stays for the outer loop.
  WhenShown([] { PostQuitMessage(4); });
  EXPECT_EQ(MessageBox(nullptr, "text", "caption", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(ShownBox(), nullptr);
  MSG message{};
  // The quit is still queued with its code 4 after the box has closed. Removing it here keeps it
  // away from the tests that follow.
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 4u);
  DestroyWindow(target);
}

TEST_F(QtBackendTest, APictureOfTheMessageBoxShownNow) {
  const std::string path = (std::filesystem::path(testing::TempDir()) / "corvane-box.png").string();
  // With a null handle the function takes the message box on screen, and with none open it must
  // report failure.
  EXPECT_FALSE(SaveWindowImageForTesting(nullptr, path));
  BOOL saved = FALSE;
  WhenShown([&] {
    saved = SaveWindowImageForTesting(nullptr, path);
    QTest::keyClick(ShownBox(), Qt::Key_Escape);
  });
  MessageBox(nullptr, "The selected folder does not exist.  Create it?", "Corvane",
             MB_YESNO | MB_ICONQUESTION);
  EXPECT_TRUE(saved);
  QImage picture;
  EXPECT_TRUE(picture.load(QString::fromStdString(path), "PNG"));
}

TEST_F(QtBackendTest, TheWaitCursorIsTheApplicationsCursor) {
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // The arrow takes the override away instead of laying a second one over it, so no wait cursor is
  // left for the next test.
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(QtBackendTest, APictureOfAShownDialogIsAPngWithItsCaption) {
  const DialogTemplate dialogTemplate = ButtonsTemplate();
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create(dialogTemplate));
  const std::filesystem::path directory = testing::TempDir();
  const std::string path = (directory / "corvane-qt-picture.png").string();
  ASSERT_TRUE(SaveWindowImageForTesting(dialog.m_hWnd, path));
  QImage picture;
  ASSERT_TRUE(picture.load(QString::fromStdString(path), "PNG"));
  const QSize window = WindowOf(dialog.m_hWnd)->size();
  // The picture has a border of one pixel on either side: a window 400 wide gives a picture 402
  // wide.
  EXPECT_EQ(picture.width(), window.width() + 2);
  EXPECT_GT(picture.height(), window.height() + 10);  // and the caption above

  dialog.ShowWindow(SW_HIDE);
  EXPECT_FALSE(SaveWindowImageForTesting(dialog.m_hWnd, path + ".hidden"));
  // The window is shown again so that the next failure can come from the path alone and not from
  // the window being hidden.
  dialog.ShowWindow(SW_SHOW);
  EXPECT_FALSE(SaveWindowImageForTesting(dialog.m_hWnd, "/nonexistent-directory/picture.png"));
  std::filesystem::remove(path);
}

}  // namespace

namespace {

// In a process of its own (the death test's), where no back end was chosen yet.
[[noreturn]] void ChooseTheDesktopWithADisplayThatDoesNotOpen() {
  ::unsetenv("QT_QPA_PLATFORM");
  ::unsetenv("WAYLAND_DISPLAY");
  ::setenv("DISPLAY", ":79", 1);
  // With the platform setting and the Wayland display unset, DISPLAY is what Qt has left to go by,
  // and it names a server that is not expected to run.
  ChooseWindowBackend(WindowBackend::kDesktop);
  // The outcome leaves the process as its exit status: 0 if the console was chosen and no
  // QApplication is left behind, 1 otherwise. _Exit ends at once without running destructors or
  // exit handlers.
  std::_Exit(
      CurrentWindowBackend() == WindowBackend::kConsole && QApplication::instance() == nullptr ? 0
                                                                                               : 1);
}

TEST(QtDesktopChoiceTest, ADisplayThatCannotBeOpenedLeavesTheConsoleNotAnEndedProgram) {
  // This style starts the test program anew for the child, so the back end that other tests
  // installed in this process is not inherited, as it would be by a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ChooseTheDesktopWithADisplayThatDoesNotOpen(), testing::ExitedWithCode(0),
              "Desktop windows cannot be shown");
}

}  // namespace
