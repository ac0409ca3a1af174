// The Qt widgets that show a dialog's controls.
#ifndef PLATFORM_TOOLKIT_QT_CONTROL_VIEWS_H
#define PLATFORM_TOOLKIT_QT_CONTROL_VIEWS_H

#include <QRect>
#include <QWidget>
#include <memory>

#include "window_table.h"

namespace toolkit::qt {

// Shows one control as a widget of its dialog's window, and hands the user's actions on the
// widget to the window model (user_input.h), which is the truth: the widget shows what the
// model holds. A user's change the model has not taken yet (a new list selection, another tab)
// is put back at once and comes again through the model, so a change the model refuses (a tab
// that may not be left) never shows.
class ControlView {
 public:
  ControlView(HWND control, QWidget* widget);
  virtual ~ControlView() = default;
  ControlView(const ControlView&) = delete;
  ControlView& operator=(const ControlView&) = delete;

  HWND Handle() const { return control_; }
  QWidget* Widget() const { return widget_; }

  // Reads the changed state from the model.
  void Update(Change change);
  // Reads the whole state from the model.
  void UpdateAll();
  // From now on the widget's signals are ignored (its window is going).
  void Detach() { detached_ = true; }

  // The area of the dialog a tab control leaves for its pages, in the dialog's coordinates;
  // empty for other controls.
  virtual QRect DisplayArea() const { return {}; }

 protected:
  virtual void UpdateText() {}
  virtual void UpdateItems() {}
  virtual void UpdateSelection() {}
  virtual void UpdateValue() {}
  virtual void UpdateStyle() {}

  // Whether a widget's signal comes from the user (not from the model being shown).
  bool FromUser() const { return !syncing_ && !detached_; }

  // Marks the model's own changes to the widget while it lives.
  class Syncing {
   public:
    explicit Syncing(ControlView& view) : view_(view), was_(view.syncing_) { view.syncing_ = true; }
    ~Syncing() { view_.syncing_ = was_; }
    Syncing(const Syncing&) = delete;
    Syncing& operator=(const Syncing&) = delete;

   private:
    ControlView& view_;
    bool was_;
  };

  // The control's record in the model (null once it is gone).
  std::shared_ptr<Window> Record() const { return FindWindowRecord(control_); }

 private:
  void UpdateGeometry();

  HWND control_;
  QWidget* widget_;  // owned by the dialog's window
  bool syncing_ = false;
  bool detached_ = false;
};

// A view of the right kind for the control, its widget a child of `parent`.
std::unique_ptr<ControlView> MakeControlView(const Window& control, QWidget* parent);

// Text as a label shows it: "&&" is a literal ampersand, a single "&" marks the access key
// (dropped), and CR LF line ends are plain line breaks.
QString LabelText(const std::string& text);

}  // namespace toolkit::qt

#endif  // PLATFORM_TOOLKIT_QT_CONTROL_VIEWS_H
