#include "dialog_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <algorithm>

#include "platform/controls.h"
#include "platform/user_input.h"

namespace toolkit::qt {

// The window of a dialog: the user's close box and dialog keys go to the model.
class DialogWidget final : public QWidget {
 public:
  DialogWidget(HWND dialog, bool child, QWidget* parent)
      : QWidget(parent, child ? Qt::Widget : Qt::Dialog), dialog_(dialog), child_(child) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The model decides whether the window goes (WM_CLOSE is the Cancel command).
    event->ignore();
    UserClose(dialog_);
  }

  void keyPressEvent(QKeyEvent* event) override {
    // A child dialog's keys go on to the window it lies in, which is the one the modal loop
    // hands keys to.
    if (child_) {
      event->ignore();
      return;
    }
    switch (event->key()) {
      case Qt::Key_Escape:
        UserKey(dialog_, VK_ESCAPE);
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        UserKey(dialog_, VK_RETURN);
        break;
      default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
  }

 private:
  const HWND dialog_;
  const bool child_;
};

namespace {

std::vector<QtDialogView*>& Views() {
  static auto* views = new std::vector<QtDialogView*>;
  return *views;
}

unsigned long long last_shown = 0;

bool HoldsProgressBar(const DialogTemplate& dialogTemplate) {
  return std::any_of(
      dialogTemplate.controls.begin(), dialogTemplate.controls.end(),
      [](const DialogControl& control) { return control.kind == ControlKind::kProgressBar; });
}

HWND OwnerOf(const Window& dialog) {
  return dialog.parent != nullptr ? dialog.parent : dialog.owner;
}

// The dialog `handle` is or sits in.
HWND DialogContaining(HWND handle) {
  for (auto window = FindWindowRecord(handle); window; window = FindWindowRecord(window->parent)) {
    if (window->kind == WindowKind::kDialog) return window->handle;
  }
  return nullptr;
}

QSize SizeOf(const RECT& rect) { return QSize(rect.right - rect.left, rect.bottom - rect.top); }

}  // namespace

QtDialogView::QtDialogView(HWND dialog, const DialogTemplate& dialogTemplate, bool modal,
                           const QFont& font)
    : dialog_(dialog),
      child_((dialogTemplate.style & DS_CONTROL) != 0),
      holdsProgressBar_(HoldsProgressBar(dialogTemplate)),
      modal_(modal) {
  const auto record = FindWindowRecord(dialog);
  // A top-level window has no parent widget: Qt would disable it with a disabled owner (as
  // the owner of a modal dialog is), which the model does not.
  QtDialogView* owner = record && child_ ? Find(OwnerOf(*record)) : nullptr;
  window_ = new DialogWidget(dialog, child_, owner != nullptr ? owner->Widget() : nullptr);
  window_->setFont(font);
  // Which dialog a window shows, for tests that look at the windows from outside.
  window_->setObjectName(QStringLiteral("dialog_%1").arg(dialogTemplate.id));
  window_->setProperty("corvaneWindow", QVariant::fromValue(reinterpret_cast<quintptr>(dialog)));
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  if (!child_) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::MSWindowsFixedSizeDialogHint;
    if ((dialogTemplate.style & WS_SYSMENU) != 0)
      flags |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
    window_->setWindowFlags(flags);
    if (modal) window_->setWindowModality(Qt::ApplicationModal);
    window_->setWindowTitle(QString::fromStdString(dialogTemplate.caption));
  }
  if (record) {
    if (!child_) window_->setFixedSize(SizeOf(record->rect));
    for (HWND control : record->controls) {
      if (const auto controlRecord = FindWindowRecord(control)) {
        controls_.push_back(MakeControlView(*controlRecord, window_));
      }
    }
  }
  Views().push_back(this);
}

QtDialogView::~QtDialogView() {
  std::erase(Views(), this);
  for (const auto& control : controls_) control->Detach();
  delete window_.data();
  controls_.clear();
}

QtDialogView* QtDialogView::Find(HWND dialog) {
  if (dialog == nullptr) return nullptr;
  for (QtDialogView* view : Views()) {
    if (view->dialog_ == dialog) return view;
  }
  return nullptr;
}

HWND QtDialogView::LatestProgressDialog() {
  const QtDialogView* latest = nullptr;
  for (const QtDialogView* view : Views()) {
    if (!view->holdsProgressBar_ || view->modal_ || !view->IsShown()) continue;
    if (latest == nullptr || view->shownOrder_ > latest->shownOrder_) latest = view;
  }
  return latest != nullptr ? latest->dialog_ : nullptr;
}

QWidget* QtDialogView::Widget() const { return window_.data(); }

bool QtDialogView::IsShown() const { return window_ && window_->isVisible(); }

ControlView* QtDialogView::ControlOf(HWND control) const {
  for (const auto& view : controls_) {
    if (view->Handle() == control) return view.get();
  }
  return nullptr;
}

void QtDialogView::Changed(HWND window, Change change) {
  if (!window_) return;
  if (window != dialog_) {
    if (ControlView* control = ControlOf(window)) {
      control->Update(change);
      // A tab control's new selection moves the area its pages lie in.
      if (change == Change::kItems || change == Change::kSelection || change == Change::kGeometry) {
        if (!control->DisplayArea().isEmpty()) {
          for (QtDialogView* view : Views()) {
            if (view != this && view->child_) view->PlaceInOwner();
          }
        }
      }
    }
    if (change == Change::kFocus) FocusModelsFocus();
    return;
  }
  const auto record = FindWindowRecord(dialog_);
  if (!record) return;
  switch (change) {
    case Change::kText:
      if (!child_) window_->setWindowTitle(QString::fromStdString(record->text));
      break;
    case Change::kVisible:
      ShowOrHide(record->visible);
      break;
    case Change::kEnabled:
      window_->setEnabled(record->enabled);
      break;
    case Change::kGeometry:
      if (child_) {
        PlaceInOwner();
      } else {
        window_->setFixedSize(SizeOf(record->rect));
        PlaceOnScreen();
      }
      break;
    case Change::kFocus:
      FocusModelsFocus();
      break;
    default:
      break;
  }
}

void QtDialogView::ShowOrHide(bool visible) {
  if (!visible) {
    window_->hide();
    return;
  }
  if (child_) {
    PlaceInOwner();
    window_->show();
    window_->raise();
  } else {
    PlaceOnScreen();
    window_->show();
    // Qt's offscreen platform stacks no windows (and says so for every try).
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
      window_->raise();
      window_->activateWindow();
    }
    // The pages lie in the tab control's area, which is known once the window is laid out.
    for (QtDialogView* view : Views()) {
      if (view->child_) view->PlaceInOwner();
    }
  }
  shownOrder_ = ++last_shown;
  FocusModelsFocus();
}

void QtDialogView::PlaceInOwner() {
  const auto record = FindWindowRecord(dialog_);
  if (!record || !window_) return;
  QtDialogView* owner = Find(OwnerOf(*record));
  if (owner == nullptr || owner->Widget() != window_->parentWidget()) return;
  QRect area;
  for (const auto& control : owner->controls_) {
    area = control->DisplayArea();
    if (!area.isEmpty()) break;
  }
  if (area.isEmpty()) {
    area = QRect(QPoint(record->rect.left, record->rect.top), SizeOf(record->rect));
  }
  window_->setGeometry(area);
  window_->raise();
}

void QtDialogView::PlaceOnScreen() {
  const auto record = FindWindowRecord(dialog_);
  if (!record) return;
  const QSize size = SizeOf(record->rect);
  QPoint position(record->rect.left, record->rect.top);
  if (position.isNull()) {
    // Not placed by the program: centred over the owner's window, else over the application's
    // active window (a host's own window, such as the mail client's, that owns no dialog of
    // ours), else the screen.
    const QtDialogView* owner = Find(DialogContaining(record->owner));
    const QWidget* active = QApplication::activeWindow();
    QRect area;
    if (owner != nullptr && owner->IsShown()) {
      area = owner->Widget()->window()->frameGeometry();
    } else if (active != nullptr && active != window_ && active->isVisible()) {
      area = active->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      area = screen->availableGeometry();
    }
    position = area.center() - QPoint(size.width() / 2, size.height() / 2);
  }
  window_->move(position);
}

void QtDialogView::FocusModelsFocus() {
  const auto record = FindWindowRecord(dialog_);
  if (!record || !window_ || !window_->isVisible()) return;
  if (ControlView* control = ControlOf(record->focus)) {
    if (!control->Widget()->hasFocus()) control->Widget()->setFocus(Qt::OtherFocusReason);
  }
}

QImage QtDialogView::Picture() const {
  if (!window_) return {};
  if (child_) return window_->grab().toImage();
  return FramedPicture(*window_);
}

QImage FramedPicture(QWidget& window) {
  const QPixmap content = window.grab();
  // The desktop's frame is not drawn on every platform (nor offscreen): a plain one of our
  // own, so that a picture shows the caption.
  QFont captionFont = window.font();
  captionFont.setBold(true);
  const QFontMetrics captionMetrics(captionFont);
  const int captionHeight = captionMetrics.height() + 14;
  QImage image(content.width() + 2, content.height() + captionHeight + 1,
               QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0x8a, 0x8f, 0x98));
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 0, captionHeight);
  gradient.setColorAt(0, QColor(0xf4, 0xf6, 0xf9));
  gradient.setColorAt(1, QColor(0xdf, 0xe4, 0xeb));
  painter.fillRect(QRect(1, 1, content.width(), captionHeight - 1), gradient);
  painter.setFont(captionFont);
  painter.setPen(QColor(0x20, 0x24, 0x2a));
  const QRect captionArea(12, 1, content.width() - 48, captionHeight - 1);
  painter.drawText(
      captionArea, Qt::AlignVCenter | Qt::AlignLeft,
      captionMetrics.elidedText(window.windowTitle(), Qt::ElideRight, captionArea.width()));
  if (window.windowFlags().testFlag(Qt::WindowCloseButtonHint)) {
    const int side = captionHeight / 3;
    const QPoint centre(content.width() - captionHeight / 2, captionHeight / 2);
    painter.setPen(QPen(QColor(0x40, 0x44, 0x4a), 1.6));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawLine(centre + QPoint(-side / 2, -side / 2), centre + QPoint(side / 2, side / 2));
    painter.drawLine(centre + QPoint(-side / 2, side / 2), centre + QPoint(side / 2, -side / 2));
  }
  painter.drawPixmap(1, captionHeight, content);
  painter.end();
  return image;
}

}  // namespace toolkit::qt
