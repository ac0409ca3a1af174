#include "qt_test_support.h"

#include <stdlib.h>

#include "platform/window_backend.h"

namespace qt_test {

void InstallDesktopBackend() {
  if (QApplication::instance() != nullptr) return;
  ::setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
  ChooseWindowBackend(WindowBackend::kDesktop);
  // CurrentWindowBackend is what makes the choice and loads the library; until then only the wish
  // is stored.
  ASSERT_EQ(CurrentWindowBackend(), WindowBackend::kDesktop);
  ASSERT_NE(QApplication::instance(), nullptr);
}

QWidget* WindowOf(HWND dialog) {
  for (QWidget* widget : QApplication::allWidgets()) {
    if (widget->property("corvaneWindow").value<quintptr>() == reinterpret_cast<quintptr>(dialog)) {
      return widget;
    }
  }
  return nullptr;
}

void Pump() {
  MSG message{};
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) break;
    // A control's message is offered to its parent dialog first, so that Tab, Enter and Escape
    // work as dialog keys.
    const HWND dialog = GetParent(message.hwnd) != nullptr ? GetParent(message.hwnd) : message.hwnd;
    if (dialog != nullptr && IsDialogMessage(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
}

DialogTemplate MakeTemplate(int width, int height, std::vector<DialogControl> controls,
                            DWORD extraStyle) {
  return DialogTemplate{
      100,
      0,
      0,
      width,
      height,
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | extraStyle,
      "Test Dialog",
      "MS Shell Dlg",
      8,
      std::move(controls)};
}

}  // namespace qt_test

// Under the leak checker: fontconfig keeps a cache for the life of the process on purpose, which
// the checker would report at exit. Without the sanitizers nothing calls this.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
