// Helpers of the desktop back end's tests: Qt's offscreen platform, the back end installed as
// the toolkit installs it, and the windows found from their handles.
#ifndef PLATFORM_TOOLKIT_QT_TESTS_QT_TEST_SUPPORT_H
#define PLATFORM_TOOLKIT_QT_TESTS_QT_TEST_SUPPORT_H

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/toolkit.h"

namespace qt_test {

// The back end, loaded from its library beside the toolkit's (on the offscreen platform unless
// the environment names another).
void InstallDesktopBackend();

// The window that shows `dialog`, and its control `id`.
QWidget* WindowOf(HWND dialog);
template <typename Widget>
Widget* ControlOf(HWND dialog, int id) {
  QWidget* window = WindowOf(dialog);
  if (window == nullptr) return nullptr;
  return window->findChild<Widget*>(QStringLiteral("control_%1").arg(id),
                                    Qt::FindDirectChildrenOnly);
}

// Dispatches every waiting message as a modeless dialog's loop does.
void Pump();

// Runs `action` once the loop that runs next waits for input (inside a modal loop or a message
// box), as the user would act on a shown window.
inline void WhenShown(std::function<void()> action) {
  QTimer::singleShot(0, qApp, std::move(action));
}

// A dialog that records its commands and can end itself.
class RecordingDialog : public CDialog {
 public:
  using CDialog::CDialog;
  std::vector<int> commands;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(LOWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
};

// A template in the usual font with the given controls.
DialogTemplate MakeTemplate(int width, int height, std::vector<DialogControl> controls,
                            DWORD extraStyle = 0);

}  // namespace qt_test

#endif  // PLATFORM_TOOLKIT_QT_TESTS_QT_TEST_SUPPORT_H
