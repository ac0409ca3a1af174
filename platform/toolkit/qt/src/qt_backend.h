// The desktop back end: the toolkit's windows shown with Qt 6 Widgets.
//
// Built as libcorvane-toolkit-qt.so, which the toolkit loads only when a window is first shown
// on a desktop, through the one exported entry point below; nothing else links it, so that
// programs that show no window never load Qt.
#ifndef PLATFORM_TOOLKIT_QT_QT_BACKEND_H
#define PLATFORM_TOOLKIT_QT_QT_BACKEND_H

#include <QFont>

#include "backend.h"
#include "event_loop.h"

namespace toolkit::qt {

// Needs the QApplication of the process, on the thread that made it; that thread's message
// queue waits in Qt's event loop from then on.
class QtBackend final : public Backend {
 public:
  QtBackend();
  ~QtBackend() override;
  QtBackend(const QtBackend&) = delete;
  QtBackend& operator=(const QtBackend&) = delete;

  // The system font stands for every dialog font at 8 points; other sizes scale it.
  static QFont DialogFont(int pointSize);

  FontMetrics MeasureFont(const std::string& name, int pointSize) override;
  RECT Screen() override;
  std::unique_ptr<DialogView> CreateView(HWND dialog, const DialogTemplate& dialogTemplate,
                                         bool modal) override;
  // A Qt message box, modal to the application, shown while a message loop of its own
  // dispatches the queue's messages (as the desktop's own message boxes do).
  int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                     UINT type) override;
  void ShowCursor(int id) override;
  // The latest progress dialog shown: Ctrl-C in the terminal the program runs in cancels it
  // as on the console.
  HWND InterruptTarget() override;
  bool SaveWindowImage(HWND dialog, const std::string& path) override;

 private:
  QtEventLoop loop_;
  bool cursorOverridden_ = false;
};

}  // namespace toolkit::qt

// Makes the QApplication when there is none yet and returns a new back end (the caller owns
// it), or null when Qt cannot be used here. The windows' font is the desktop's, or at the size
// in points that CORVANE_FONT_SIZE gives (4 to 72), for a large font on any desktop and for
// pictures made on Qt's offscreen platform, which has no desktop settings; icons, indicators
// and tree arrows grow with it (FontScaledStyle). Both apply to an application that was there
// before, too.
extern "C" PLATFORM_API toolkit::Backend* CorvaneCreateDesktopBackend();

#endif  // PLATFORM_TOOLKIT_QT_QT_BACKEND_H
