/*
 * Shows each control of a dialog as a Qt widget and keeps the widget in step with the window
 * model. MakeControlView picks the ControlView subclass for the control's kind and fills it once
 * through UpdateAll; later changes arrive through Update, which hands them to the subclass's
 * Update hooks. These hooks read the model afresh, from the control's record or by messages such
 * as LB_GETCURSEL. User actions travel the other way: a widget's signal is checked with FromUser
 * and passed to a User... call of the model. Hooks whose changes to the widget could raise such
 * signals hold a Syncing meanwhile, so the model's own changes are not reported back as the
 * user's.
 */
#include "control_views.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/progress_ctrl.h"
#include "platform/user_input.h"

namespace toolkit::qt {
namespace {

// A RECT's right and bottom lie just outside it, so their differences are the width and height
// QRect takes: left 10 and right 50 give a width of 40.
QRect ToQRect(const RECT& rect) {
  return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Tells the model when the user moves the focus to a control by a click or the Tab key.
class FocusWatcher final : public QObject {
 public:
  FocusWatcher(HWND control, QObject* parent) : QObject(parent), control_(control) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // When the dialog view gives a widget the focus because the model moved it, GetFocus already
    // answers this control, and the comparison stops the change from being sent back. The event
    // still goes on to the widget, which needs it to draw its focus.
    if (event->type() == QEvent::FocusIn && GetFocus() != control_) UserFocus(control_);
    return QObject::eventFilter(watched, event);
  }

 private:
  HWND control_;
};

// A string read from a control through a length message and a text message.
template <typename Index>
std::string ReadEntry(HWND control, UINT lengthMessage, UINT textMessage, Index index) {
  // A negative length, the list messages' error answer, yields an empty string without asking for
  // the text. Otherwise the buffer gets one byte more than the length for the terminating null: a
  // length of 5 makes 6 bytes.
  const LRESULT length = SendMessage(control, lengthMessage, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  SendMessage(control, textMessage, static_cast<WPARAM>(index),
              reinterpret_cast<LPARAM>(text.data()));
  // Drops the terminator, and anything after an earlier null if the text proves shorter than
  // announced. With 6 bytes holding "Apple" this is min(5, 5) = 5; if only "App" was written it is
  // 3.
  text.resize(std::min(text.size() - 1, std::string(text.c_str()).size()));
  return text;
}

class StaticView final : public ControlView {
 public:
  StaticView(const Window& control, QWidget* parent)
      : ControlView(control.handle, new QLabel(parent)), label_(static_cast<QLabel*>(Widget())) {
    // Plain text keeps Qt from reading a caption that contains angle brackets as rich text.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }

 protected:
  void UpdateText() override {
    if (const auto record = Record()) label_->setText(LabelText(record->text));
  }

 private:
  QLabel* label_;
};

class PushButtonView final : public ControlView {
 public:
  PushButtonView(const Window& control, QWidget* parent)
      : ControlView(control.handle, new QPushButton(parent)),
        button_(static_cast<QPushButton*>(Widget())) {
    // The default button is decided by BS_DEFPUSHBUTTON alone, in UpdateStyle, not by Qt's own
    // auto-default handling.
    button_->setAutoDefault(false);
    QObject::connect(button_, &QPushButton::clicked, button_, [this] {
      if (FromUser()) UserClick(Handle());
    });
  }

 protected:
  void UpdateText() override {
    // The ampersands stay in, unlike in LabelText, because Qt buttons read "&" and "&&" in the
    // same way: access key and literal ampersand.
    if (const auto record = Record()) button_->setText(QString::fromStdString(record->text));
  }
  void UpdateStyle() override {
    if (const auto record = Record()) button_->setDefault((record->style & BS_DEFPUSHBUTTON) != 0);
  }

 private:
  QPushButton* button_;
};

class CheckBoxView final : public ControlView {
 public:
  CheckBoxView(const Window& control, QWidget* parent)
      : ControlView(control.handle, new QCheckBox(parent)),
        box_(static_cast<QCheckBox*>(Widget())) {
    // Qt emits clicked when the box is activated, but not when code calls setChecked.
    QObject::connect(box_, &QCheckBox::clicked, box_, [this] {
      if (FromUser()) UserClick(Handle());
    });
  }

 protected:
  void UpdateText() override {
    if (const auto record = Record()) box_->setText(QString::fromStdString(record->text));
  }

 private:
  QCheckBox* box_;
};

class GroupBoxView final : public ControlView {
 public:
  GroupBoxView(const Window& control, QWidget* parent)
      : ControlView(control.handle, new QGroupBox(parent)),
        box_(static_cast<QGroupBox*>(Widget())) {}

 protected:
  void UpdateText() override {
    if (const auto record = Record()) box_->setTitle(LabelText(record->text));
  }

 private:
  QGroupBox* box_;
};

class EditView final : public ControlView {
 public:
  EditView(const Window& control, QWidget* parent)
      : ControlView(control.handle, new QLineEdit(parent)),
        edit_(static_cast<QLineEdit*>(Widget())) {
    // textEdited is emitted for the user's edits and not for setText. The model receives the whole
    // new text each time, not the difference.
    QObject::connect(edit_, &QLineEdit::textEdited, edit_, [this](const QString& text) {
      if (FromUser()) UserEditText(Handle(), text.toStdString());
    });
  }

 protected:
  void UpdateText() override {
    const auto record = Record();
    if (!record) return;
    const QString text = QString::fromStdString(record->text);
    // Leaves the field alone when it already shows the text, as when a change comes back from the
    // user's own typing. Without this, the cursor would jump to the start in the middle of typing.
    if (edit_->text() == text) return;
    const Syncing syncing(*this);
    edit_->setText(text);
    // setText leaves the cursor at the end, which would scroll a long text to its tail; this shows
    // its beginning.
    edit_->setCursorPosition(0);
  }
  void UpdateSelection() override {
    // With no pointers given, EM_GETSEL answers both ends packed in one value, the start in the
    // low word and the end in the high word. An answer of 0x00050002 means start 2 and end 5, so
    // three characters are selected from position 2.
    const auto range = static_cast<std::uintptr_t>(SendMessage(Handle(), EM_GETSEL, 0, 0));
    const int start = LOWORD(range);
    const int end = HIWORD(range);
    const Syncing syncing(*this);
    if (end > start) {
      edit_->setSelection(start, end - start);
    } else {
      edit_->deselect();
    }
  }
  void UpdateStyle() override {
    const auto record = Record();
    if (!record) return;
    const bool readOnly = (record->style & ES_READONLY) != 0;
    edit_->setReadOnly(readOnly);
    // A field the user cannot change looks it: on the window's colour, not the input colour.
    QPalette palette = edit_->parentWidget()->palette();
    if (readOnly) palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    // The palette starts from the parent's each time, not from the field's own, so clearing
    // ES_READONLY brings the input colour back.
    edit_->setPalette(palette);
  }

 private:
  QLineEdit* edit_;
};

class ListBoxView final : public ControlView {
 public:
  ListBoxView(const Window& control, QWidget* parent)
      : ControlView(control.handle, new QListWidget(parent)),
        list_(static_cast<QListWidget*>(Widget())) {
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy((control.style & WS_HSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                                          : Qt::ScrollBarAlwaysOff);
    // The selection, not the current row: Qt makes the first row current when the list gets
    // the focus, which selects nothing.
    QObject::connect(list_, &QListWidget::itemSelectionChanged, list_, [this] {
      if (!FromUser()) return;
      const QList<QListWidgetItem*> selected = list_->selectedItems();
      // A signal that leaves nothing selected is not a choice of an entry and is not passed on.
      if (selected.size() != 1) return;
      const int row = list_->row(selected.front());
      // Puts the widget back on the model's selection once the signal is over, whether or not the
      // model took the row. It is queued so that the selection is not changed from within its own
      // signal, and Qt drops the call if list_ is deleted first. The row has been read already,
      // and the call into the model comes last, so nothing here is used after the program has
      // reacted.
      QMetaObject::invokeMethod(
          list_, [this] { UpdateSelection(); }, Qt::QueuedConnection);
      UserSelectEntry(Handle(), row);
    });
  }

 protected:
  void UpdateItems() override {
    const Syncing syncing(*this);
    list_->clear();
    const auto count = SendMessage(Handle(), LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      list_->addItem(QString::fromStdString(ReadEntry(Handle(), LB_GETTEXTLEN, LB_GETTEXT, i)));
    }
    UpdateSelection();
  }
  void UpdateSelection() override {
    // Also runs inside UpdateItems, which holds a Syncing of its own. Each one restores the value
    // it found, so the end of this inner one does not let signals through too early.
    const Syncing syncing(*this);
    const auto selected = static_cast<int>(SendMessage(Handle(), LB_GETCURSEL, 0, 0));
    if (selected < 0) {
      list_->clearSelection();
    } else {
      // ClearAndSelect makes the row both current and the sole selected one.
      list_->setCurrentRow(selected, QItemSelectionModel::ClearAndSelect);
    }
  }

 private:
  QListWidget* list_;
};

class ComboBoxView final : public ControlView {
 public:
  ComboBoxView(const Window& control, QWidget* parent)
      : ControlView(control.handle, new QComboBox(parent)),
        combo_(static_cast<QComboBox*>(Widget())) {
    QObject::connect(combo_, &QComboBox::activated, combo_, [this](int index) {
      if (!FromUser()) return;
      // Puts the box back on the model's entry before the choice is handed over. If the model
      // holds entry 1 and the user picks 3, the box returns to 1 and the model is asked for 3; the
      // box shows 3 once the model reports that selection.
      UpdateSelection();
      UserSelectEntry(Handle(), index);
    });
  }

  // The template's height is that of the open list; the closed box is as high as it needs.
  void Place(const QRect& rect) {
    // A template rectangle 120 high with a size hint of 24 gives a box 24 high; a rectangle lower
    // than the hint keeps its own height.
    Widget()->setGeometry(rect.x(), rect.y(), rect.width(),
                          std::min(rect.height(), Widget()->sizeHint().height()));
  }

 protected:
  void UpdateItems() override {
    const Syncing syncing(*this);
    combo_->clear();
    const auto count = SendMessage(Handle(), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      combo_->addItem(
          QString::fromStdString(ReadEntry(Handle(), CB_GETLBTEXTLEN, CB_GETLBTEXT, i)));
    }
    // Needed even when the selection has not changed: Qt selects the first entry by itself when
    // entries are added to an empty combo box. An answer of -1 from the model leaves the box
    // without a current entry.
    UpdateSelection();
  }
  void UpdateSelection() override {
    const Syncing syncing(*this);
    combo_->setCurrentIndex(static_cast<int>(SendMessage(Handle(), CB_GETCURSEL, 0, 0)));
  }

 private:
  QComboBox* combo_;
};

class ProgressBarView final : public ControlView {
 public:
  ProgressBarView(const Window& control, QWidget* parent)
      : ControlView(control.handle, new QProgressBar(parent)),
        bar_(static_cast<QProgressBar*>(Widget())) {
    bar_->setTextVisible(false);
  }

 protected:
  void UpdateValue() override {
    const auto lower = static_cast<int>(SendMessage(Handle(), PBM_GETRANGE, TRUE, 0));
    const auto upper = static_cast<int>(SendMessage(Handle(), PBM_GETRANGE, FALSE, 0));
    // Qt needs the smaller limit first, so a reversed range of 100 to 0 is shown as 0 to 100. The
    // range is set before the value because Qt ignores a value outside the current range.
    bar_->setRange(std::min(lower, upper), std::max(lower, upper));
    bar_->setValue(static_cast<int>(SendMessage(Handle(), PBM_GETPOS, 0, 0)));
  }

 private:
  QProgressBar* bar_;
};

// An image of an image list: drawn from its SVG or PNG data at the list's size, or one of
// the two folder pictures of our own when there is no list or its data cannot be read.
QIcon ImageIcon(const CImageList* images, int index, bool selected) {
  // A null list or an index outside 0 to count - 1 falls through to the folder pictures at the
  // end.
  if (images != nullptr && index >= 0 && index < images->GetImageCount()) {
    const QByteArray data = QByteArray::fromStdString(images->ImageData(index));
    // At least one pixel each way, since a pixmap of size zero cannot be painted on.
    const QSize size(std::max(images->Width(), 1), std::max(images->Height(), 1));
    QSvgRenderer svg(data);
    if (svg.isValid()) {
      // At the list's size and larger, for views whose icons grow with the font and for
      // high-density screens: an icon is scaled down well, but never up.
      QIcon icon;
      // A list of 16 by 16 images gives pixmaps of 16, 32 and 48 pixels, each rendered from the
      // SVG itself rather than enlarged from a smaller one.
      for (const int scale : {1, 2, 3}) {
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        svg.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
      }
      return icon;
    }
    QPixmap pixmap;
    // Data that is no valid SVG is tried as a bitmap image, whose format Qt detects from the data.
    // This one keeps its own size, not the list's.
    if (pixmap.loadFromData(data)) return QIcon(pixmap);
  }
  return QIcon(selected ? QStringLiteral(":/corvane/icons/folder-open.svg")
                        : QStringLiteral(":/corvane/icons/folder-closed.svg"));
}

class TreeView final : public ControlView {
 public:
  TreeView(const Window& control, QWidget* parent)
      : ControlView(control.handle, new QTreeWidget(parent)),
        tree_(static_cast<QTreeWidget*>(Widget())) {
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setRootIsDecorated((control.style & TVS_LINESATROOT) != 0);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setUniformRowHeights(true);
    // Together with the unstretched last section, this makes the column as wide as its contents,
    // so long or deeply nested items can be scrolled to sideways instead of being cut short.
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree_->header()->setStretchLastSection(false);
    QObject::connect(tree_, &QTreeWidget::itemExpanded, tree_,
                     [this](QTreeWidgetItem* item) { UserExpands(item, true); });
    QObject::connect(tree_, &QTreeWidget::itemCollapsed, tree_,
                     [this](QTreeWidgetItem* item) { UserExpands(item, false); });
    QObject::connect(tree_, &QTreeWidget::currentItemChanged, tree_,
                     [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
                       // The current item can also become null, for instance when the tree is
                       // emptied; that is no selection by the user.
                       if (!FromUser() || item == nullptr) return;
                       const HTREEITEM handle = ItemHandle(item);
                       ShowModelLater();
                       UserSelectItem(Handle(), handle);
                     });
  }

 protected:
  void UpdateItems() override {
    const Syncing syncing(*this);
    // Clearing the tree loses the scroll position, so it is kept across the rebuild.
    const int scroll = tree_->verticalScrollBar()->value();
    tree_->clear();
    const auto* images = reinterpret_cast<const CImageList*>(
        SendMessage(Handle(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
    const auto root =
        reinterpret_cast<HTREEITEM>(SendMessage(Handle(), TVM_GETNEXTITEM, TVGN_ROOT, 0));
    AddItems(nullptr, root, images);
    tree_->verticalScrollBar()->setValue(scroll);
  }
  // The selection also decides which of its two images an item shows, and AddItems reads both
  // together, so the items are built again.
  void UpdateSelection() override { UpdateItems(); }

 private:
  // Reads back the model's handle that AddItems stored in column 0 as an integer. It ties a widget
  // item to its model item across rebuilds, which a QTreeWidgetItem pointer cannot do.
  static HTREEITEM ItemHandle(const QTreeWidgetItem* item) {
    return reinterpret_cast<HTREEITEM>(item->data(0, Qt::UserRole).value<qulonglong>());
  }

  // Shows the model again once the widget's signal is over: the items are made anew, and the
  // one the signal is about must outlive it.
  void ShowModelLater() {
    QMetaObject::invokeMethod(
        tree_, [this] { UpdateItems(); }, Qt::QueuedConnection);
  }

  void UserExpands(QTreeWidgetItem* item, bool expand) {
    if (!FromUser()) return;
    const HTREEITEM handle = ItemHandle(item);
    // The handle is read first, as the widget item may be gone once the model has been called. The
    // queued rebuild shows what the model then holds, so an expansion it refuses folds up again.
    ShowModelLater();
    UserExpandItem(Handle(), handle, expand);
  }

  // Adds `first` and its following siblings under `parent`, or at the top level when that is null,
  // and calls itself for each item's children. A null `first` adds nothing, which ends the
  // recursion at items without children and covers an empty tree. The caller must hold a Syncing,
  // because the steps below raise the tree's signals.
  void AddItems(QTreeWidgetItem* parent, HTREEITEM first, const CImageList* images) {
    for (HTREEITEM item = first; item != nullptr;
         item = reinterpret_cast<HTREEITEM>(
             SendMessage(Handle(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      char text[1024] = {};
      TVITEM data{};
      data.mask =
          TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN;
      data.hItem = item;
      data.stateMask = TVIS_SELECTED | TVIS_EXPANDED;
      data.pszText = text;
      data.cchTextMax = static_cast<int>(sizeof text);
      // An item that cannot be read is left out together with its children; the loop still moves
      // on to its next sibling.
      if (SendMessage(Handle(), TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&data)) == 0) continue;

      auto* shown = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
      shown->setText(0, QString::fromUtf8(text));
      shown->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<qulonglong>(item)));
      const bool selected = (data.state & TVIS_SELECTED) != 0;
      shown->setIcon(0, ImageIcon(images, selected ? data.iSelectedImage : data.iImage, selected));
      // The expander follows the model's cChildren, not the items added here, so an item can offer
      // to expand before its children exist in the model.
      shown->setChildIndicatorPolicy(data.cChildren != 0
                                         ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicatorWhenChildless);
      const auto child = reinterpret_cast<HTREEITEM>(
          SendMessage(Handle(), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
      AddItems(shown, child, images);
      // Raises itemExpanded, which UserExpands ignores while UpdateItems holds its Syncing.
      shown->setExpanded((data.state & TVIS_EXPANDED) != 0);
      if (selected) {
        tree_->setCurrentItem(shown);
        tree_->scrollToItem(shown);
      }
    }
  }

  QTreeWidget* tree_;
};

class TabControlView final : public ControlView {
 public:
  TabControlView(const Window& control, QWidget* parent)
      : ControlView(control.handle, new QTabWidget(parent)),
        tabs_(static_cast<QTabWidget*>(Widget())) {
    tabs_->setUsesScrollButtons(true);
    QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_, [this](int index) {
      // The index is -1 when no tab is left.
      if (!FromUser() || index < 0) return;
      // Goes back to the model's tab before asking for the new one, so the tab moves only if the
      // model reports the change.
      UpdateSelection();
      UserSelectTab(Handle(), index);
    });
  }

  QRect DisplayArea() const override {
    const QWidget* page = tabs_->currentWidget();
    // Without a current page the first one serves. With no tabs the answer is an empty rectangle,
    // which callers take to mean that there is no page area.
    if (page == nullptr) page = tabs_->widget(0);
    if (page == nullptr) return {};
    // The page lies inside widgets internal to QTabWidget, so its position is mapped to the
    // dialog, the tab widget's parent.
    return QRect(page->mapTo(tabs_->parentWidget(), QPoint(0, 0)), page->size());
  }

 protected:
  void UpdateItems() override {
    const Syncing syncing(*this);
    // Existing tabs are renamed in place rather than made anew. With four tabs shown and a count
    // of 2, pages 3 and 2 are deleted, which removes their tabs, and tabs 0 and 1 get fresh
    // captions; missing ones are appended.
    const auto count = static_cast<int>(SendMessage(Handle(), TCM_GETITEMCOUNT, 0, 0));
    while (tabs_->count() > count) delete tabs_->widget(tabs_->count() - 1);
    for (int i = 0; i < count; ++i) {
      std::string caption;
      SendMessage(Handle(), TCM_GETITEMTEXT, static_cast<WPARAM>(i),
                  reinterpret_cast<LPARAM>(&caption));
      if (i < tabs_->count()) {
        tabs_->setTabText(i, QString::fromStdString(caption));
      } else {
        // The page is a dialog of its own, laid over this empty area.
        tabs_->addTab(new QWidget, QString::fromStdString(caption));
      }
    }
    UpdateSelection();
  }
  void UpdateSelection() override {
    const Syncing syncing(*this);
    tabs_->setCurrentIndex(static_cast<int>(SendMessage(Handle(), TCM_GETCURSEL, 0, 0)));
  }

 private:
  QTabWidget* tabs_;
};

}  // namespace

// Runs before the subclass is constructed, so its Update hooks cannot be called from here;
// MakeControlView calls UpdateAll afterwards.
ControlView::ControlView(HWND control, QWidget* widget) : control_(control), widget_(widget) {
  // Found by id, as a program finds its controls (tests and accessibility tools do).
  widget_->setObjectName(QStringLiteral("control_%1").arg(GetDlgCtrlID(control)));
  // The watcher is a child of the widget and is deleted with it.
  widget_->installEventFilter(new FocusWatcher(control, widget_));
}

void ControlView::Update(Change change) {
  const auto record = Record();
  if (!record) return;
  switch (change) {
    case Change::kText:
      UpdateText();
      break;
    case Change::kVisible:
      widget_->setVisible(record->visible);
      break;
    case Change::kEnabled:
      widget_->setEnabled(record->enabled);
      break;
    case Change::kValue:
      UpdateValue();
      break;
    case Change::kItems:
      UpdateItems();
      break;
    case Change::kSelection:
      UpdateSelection();
      break;
    // The dialog view moves the focus itself, after this call, since only it knows which control
    // the dialog's record names.
    case Change::kFocus:
      break;
    case Change::kGeometry:
      UpdateGeometry();
      break;
    case Change::kStyle:
      UpdateStyle();
      break;
  }
}

// Views with items read their selection within UpdateItems, so it has no step here. Visibility
// comes last, when the widget already has its place and contents.
void ControlView::UpdateAll() {
  const auto record = Record();
  if (!record) return;
  const DWORD style = record->style;
  // A widget that Qt gives no focus, such as a label, stays that way. Of the others, those with
  // WS_TABSTOP are reached by Tab and by click, the rest by click alone.
  widget_->setFocusPolicy(widget_->focusPolicy() == Qt::NoFocus ? Qt::NoFocus
                          : (style & WS_TABSTOP) != 0           ? Qt::StrongFocus
                                                                : Qt::ClickFocus);
  UpdateGeometry();
  UpdateStyle();
  UpdateText();
  UpdateItems();
  UpdateValue();
  widget_->setEnabled(record->enabled);
  widget_->setVisible(record->visible);
}

void ControlView::UpdateGeometry() {
  const auto record = Record();
  if (!record) return;
  // A combo box needs its own placing, as its rectangle includes the open list.
  if (auto* combo = dynamic_cast<ComboBoxView*>(this)) {
    combo->Place(ToQRect(record->rect));
  } else {
    widget_->setGeometry(ToQRect(record->rect));
  }
}

std::unique_ptr<ControlView> MakeControlView(const Window& control, QWidget* parent) {
  std::unique_ptr<ControlView> view;
  switch (control.control) {
    case ControlKind::kStatic:
      view = std::make_unique<StaticView>(control, parent);
      break;
    case ControlKind::kPushButton:
      view = std::make_unique<PushButtonView>(control, parent);
      break;
    case ControlKind::kCheckBox:
      view = std::make_unique<CheckBoxView>(control, parent);
      break;
    case ControlKind::kEdit:
      view = std::make_unique<EditView>(control, parent);
      break;
    case ControlKind::kGroupBox:
      view = std::make_unique<GroupBoxView>(control, parent);
      break;
    case ControlKind::kListBox:
      view = std::make_unique<ListBoxView>(control, parent);
      break;
    case ControlKind::kComboBox:
      view = std::make_unique<ComboBoxView>(control, parent);
      break;
    case ControlKind::kTreeView:
      view = std::make_unique<TreeView>(control, parent);
      break;
    case ControlKind::kProgressBar:
      view = std::make_unique<ProgressBarView>(control, parent);
      break;
    case ControlKind::kTabControl:
      view = std::make_unique<TabControlView>(control, parent);
      break;
  }
  // Filling waits until the object is complete, so that the subclass's hooks run. This relies on
  // the switch having set `view`: a new ControlKind needs a case above.
  view->UpdateAll();
  return view;
}

// "Save && &Exit" becomes "Save & Exit": the pair yields one ampersand and skips its second
// character, and the single one is dropped while the E after it stays.
QString LabelText(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
      // The bounds test comes first, so an ampersand at the very end counts as a single one and is
      // dropped.
      if (i + 1 < text.size() && text[i + 1] == '&') {
        shown += '&';
        ++i;
      }
      continue;
    }
    if (c == '\r') continue;
    shown += c;
  }
  return QString::fromStdString(shown);
}

}  // namespace toolkit::qt
