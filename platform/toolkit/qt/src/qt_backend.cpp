#include "qt_backend.h"

#include <dlfcn.h>

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "dialog_view.h"
#include "font_scaled_style.h"
#include "platform/cursor.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"

namespace toolkit::qt {
namespace {

// Posted to the thread (no window) when a message box is answered, to end its loop's wait.
constexpr UINT kMessageBoxAnswered = 0xC0F1;

QMessageBox::Icon BoxIcon(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

int ResultOf(QMessageBox::StandardButton button, UINT buttons) {
  switch (button) {
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Ok:
      return IDOK;
    default:
      // Closed without a button: the answer that changes nothing.
      return buttons == MB_YESNO ? IDNO : buttons == MB_OKCANCEL ? IDCANCEL : IDOK;
  }
}

}  // namespace

QtBackend::QtBackend() {
  SetThreadEventLoop(&loop_);
  // The cursor set before any window chose this back end.
  if (GetCursor() != LoadCursor(nullptr, IDC_ARROW)) {
    ShowCursor(GetCursor() == LoadCursor(nullptr, IDC_WAIT) ? IDC_WAIT : 0);
  }
}

QtBackend::~QtBackend() { SetThreadEventLoop(nullptr); }

QFont QtBackend::DialogFont(int pointSize) {
  QFont font = QApplication::font();
  if (pointSize > 0 && pointSize != 8) {
    const qreal systemSize = font.pointSizeF() > 0 ? font.pointSizeF() : 9;
    font.setPointSizeF(systemSize * pointSize / 8);
  }
  return font;
}

FontMetrics QtBackend::MeasureFont(const std::string& /*name*/, int pointSize) {
  const QFontMetrics metrics(DialogFont(pointSize));
  // The average width of the letters, as dialog units have always been measured, with a tenth
  // more: the templates were laid out for a narrower font than today's desktop fonts, whose
  // capitals and punctuation are wider beside their letters, and their one-line labels would
  // otherwise wrap and be cut off.
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  const int averageCharWidth = static_cast<int>(std::lround(letters / 52.0 * 1.1));
  return {std::max(1, averageCharWidth), std::max(1, metrics.height())};
}

RECT QtBackend::Screen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {0, 0, 1024, 768};
  const QRect area = screen->availableGeometry();
  return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

std::unique_ptr<DialogView> QtBackend::CreateView(HWND dialog, const DialogTemplate& dialogTemplate,
                                                  bool modal) {
  return std::make_unique<QtDialogView>(dialog, dialogTemplate, modal,
                                        DialogFont(dialogTemplate.fontSize));
}

int QtBackend::ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                              UINT type) {
  const UINT buttons = type & 0x0F;
  QMessageBox box(BoxIcon(type), QString::fromStdString(caption), QString::fromStdString(text),
                  buttons == MB_YESNO      ? QMessageBox::Yes | QMessageBox::No
                  : buttons == MB_OKCANCEL ? QMessageBox::Ok | QMessageBox::Cancel
                                           : QMessageBox::Ok);
  box.setDefaultButton(buttons == MB_YESNO ? QMessageBox::Yes : QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.setTextFormat(Qt::PlainText);

  int result = 0;
  static std::atomic<WPARAM> last_box{0};
  const WPARAM thisBox = ++last_box;
  QObject::connect(&box, &QMessageBox::finished, &box, [&](int answer) {
    result = ResultOf(static_cast<QMessageBox::StandardButton>(answer), buttons);
    PostMessage(nullptr, kMessageBoxAnswered, thisBox, 0);
  });
  // The window to give the keyboard back to: not every platform does (offscreen does not).
  const QPointer<QWidget> active = QApplication::activeWindow();
  box.show();
  if (const QtDialogView* over = QtDialogView::Find(owner); over != nullptr && over->IsShown()) {
    box.move(over->Widget()->window()->frameGeometry().center() - box.rect().center());
  }

  MSG message{};
  while (result == 0) {
    if (GetMessage(&message, nullptr, 0, 0) == 0) {
      // A quit request ends the box unanswered; the loops around see it again.
      PostQuitMessage(static_cast<int>(message.wParam));
      result = ResultOf(QMessageBox::NoButton, buttons);
      break;
    }
    if (message.hwnd == nullptr && message.message == kMessageBoxAnswered) continue;
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  box.hide();
  if (active && active->isVisible()) active->activateWindow();
  return result;
}

void QtBackend::ShowCursor(int id) {
  if (cursorOverridden_) {
    QApplication::restoreOverrideCursor();
    cursorOverridden_ = false;
  }
  if (id == IDC_ARROW) return;
  QApplication::setOverrideCursor(id == IDC_WAIT ? QCursor(Qt::WaitCursor)
                                                 : QCursor(Qt::BlankCursor));
  cursorOverridden_ = true;
}

HWND QtBackend::InterruptTarget() { return QtDialogView::LatestProgressDialog(); }

bool QtBackend::SaveWindowImage(HWND dialog, const std::string& path) {
  // Lays out and paints what the model changed since the loop last ran.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QImage picture;
  if (dialog == nullptr) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return false;
    picture = FramedPicture(*box);
  } else {
    const QtDialogView* view = QtDialogView::Find(dialog);
    if (view == nullptr || !view->IsShown()) return false;
    picture = view->Picture();
  }
  return !picture.isNull() && picture.save(QString::fromStdString(path), "PNG");
}

namespace {

// Whether Qt's X11 platform, the one it takes unless told otherwise, can open the display. Qt
// ends the process when it cannot; asked first, the toolkit shows its windows on the console
// instead (a stale DISPLAY over ssh, a Wayland session without X). Asked of the X library Qt's
// platform uses, loaded for the question only.
bool X11DisplayOpens() {
  void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (xcb == nullptr) return false;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  Connect connect = nullptr;
  HasError hasError = nullptr;
  Disconnect disconnect = nullptr;
  void* symbol = ::dlsym(xcb, "xcb_connect");
  std::memcpy(&connect, &symbol, sizeof symbol);
  symbol = ::dlsym(xcb, "xcb_connection_has_error");
  std::memcpy(&hasError, &symbol, sizeof symbol);
  symbol = ::dlsym(xcb, "xcb_disconnect");
  std::memcpy(&disconnect, &symbol, sizeof symbol);
  bool opens = false;
  if (connect != nullptr && hasError != nullptr && disconnect != nullptr) {
    void* connection = connect(nullptr, nullptr);
    opens = connection != nullptr && hasError(connection) == 0;
    if (connection != nullptr) disconnect(connection);
  }
  ::dlclose(xcb);
  return opens;
}

// Qt's choice of platform: QT_QPA_PLATFORM, else X11.
bool PlatformCanStart() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string_view name = platform != nullptr ? platform : "";
  if (!name.empty() && !name.starts_with("xcb")) return true;  // Qt's own to judge
  return X11DisplayOpens();
}

}  // namespace
}  // namespace toolkit::qt

toolkit::Backend* CorvaneCreateDesktopBackend() {
  if (QCoreApplication::instance() == nullptr) {
    if (!toolkit::qt::PlatformCanStart()) return nullptr;
    // Lives as long as the process: windows may be shown until the end.
    static int argc = 1;
    static char name[] = "corvane";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    return nullptr;  // a program's own non-widget application: widgets cannot be shown
  }
  // Also on an application a program made itself (the explorer window's): one look for all.
  toolkit::qt::ApplyDesktopLook();
  return new toolkit::qt::QtBackend();
}
