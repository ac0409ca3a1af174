// A dialog of the window model shown as a Qt window.
#ifndef PLATFORM_TOOLKIT_QT_DIALOG_VIEW_H
#define PLATFORM_TOOLKIT_QT_DIALOG_VIEW_H

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "control_views.h"

namespace toolkit::qt {

class DialogWidget;

// A top-level dialog is a window of its own, sized as its template says in pixels of the
// dialog font, with its controls where the template puts them. A child dialog (DS_CONTROL, a
// property page) is laid into its owner's window, over the display area of the owner's tab
// control when it has one. The user's clicks, keys and the close box reach the model as
// messages (user_input.h); the window shows the model's state as the model reports changes.
class QtDialogView final : public DialogView {
 public:
  QtDialogView(HWND dialog, const DialogTemplate& dialogTemplate, bool modal, const QFont& font);
  ~QtDialogView() override;
  QtDialogView(const QtDialogView&) = delete;
  QtDialogView& operator=(const QtDialogView&) = delete;

  void Changed(HWND window, Change change) override;

  // The view of the dialog `dialog`; null when it has none here.
  static QtDialogView* Find(HWND dialog);
  // The shown modeless dialog with a progress bar, the latest shown first; null for none.
  static HWND LatestProgressDialog();

  QWidget* Widget() const;
  HWND Handle() const { return dialog_; }
  bool IsShown() const;
  // The window as a picture, with a drawn frame and caption for a top-level window.
  QImage Picture() const;

 private:
  ControlView* ControlOf(HWND control) const;
  void ShowOrHide(bool visible);
  void PlaceInOwner();
  void PlaceOnScreen();
  void FocusModelsFocus();

  const HWND dialog_;
  const bool child_;
  const bool holdsProgressBar_;
  const bool modal_;
  QPointer<DialogWidget> window_;
  std::vector<std::unique_ptr<ControlView>> controls_;
  // When it was last shown, to find the latest.
  unsigned long long shownOrder_ = 0;
};

// A top-level window as a picture, under a plain caption bar of our own drawing.
QImage FramedPicture(QWidget& window);

}  // namespace toolkit::qt

#endif  // PLATFORM_TOOLKIT_QT_DIALOG_VIEW_H
