/*
 * Ties a folder tree, a message list and a preview to a mail store, and shows the add-ins' command
 * bars as Qt toolbars. Choosing a folder fills the list, and choosing a message fills the preview
 * and may mark it read. Changes made here go to the store and then through Refresh, while outside
 * changes arrive as notifications that start short timers leading to the same reloads. Scans and
 * trainings take a run guard so that they do not overlap. shutDown_ is tested by the handlers that
 * can run late, since a click or an event may close the window before it returns.
 */
#include "explorer_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <chrono>
#include <filesystem>
#include <utility>

#include "addin_settings.h"
#include "command_bar_button_object.h"
#include "command_bars_object.h"
#include "connected_run.h"
#include "dialog_password_prompt.h"
#include "explorer_object.h"
#include "face_icons.h"
#include "folder_counts.h"
#include "new_mail_watcher.h"
#include "platform/message_queue.h"

namespace {

// How long the lists wait after a change to the store before they are read again, so that a
// scan moving a hundred messages refreshes them once.
constexpr int kRefreshDelayMs = 300;
// How often the toolkit's message queue (the Inbox watcher's notifications) is looked at.
constexpr int kPumpIntervalMs = 50;

QString Text(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::ToolBarArea AreaOf(MsoBarPosition position) {
  switch (position) {
    case msoBarLeft:
      return Qt::LeftToolBarArea;
    case msoBarRight:
      return Qt::RightToolBarArea;
    case msoBarBottom:
      return Qt::BottomToolBarArea;
    // A position without a case of its own goes to the top.
    case msoBarTop:
    default:
      return Qt::TopToolBarArea;
  }
}

Qt::ToolButtonStyle ButtonStyleOf(MsoButtonStyle style) {
  switch (style) {
    case msoButtonCaption:
      return Qt::ToolButtonTextOnly;
    case msoButtonIconAndCaption:
      return Qt::ToolButtonTextBesideIcon;
    case msoButtonIcon:
    case msoButtonAutomatic:
    default:
      return Qt::ToolButtonIconOnly;
  }
}

}  // namespace

// Pairs a command bar with the toolbar drawn for it. The ComPtr keeps the bar alive, so the
// pointer comparison in SyncCommandBars cannot match a new object at a reused address. The toolbar
// is a child of the window, but it is deleted explicitly when its bar goes.
struct ExplorerWindow::BarView {
  ComPtr<CommandBarObject> bar;
  QToolBar* toolBar = nullptr;
};

ExplorerWindow::ExplorerWindow(MailClient& client, std::optional<MapiProfile> profile,
                               QWidget* parent)
    : QMainWindow(parent),
      client_(client),
      maildir_(profile && profile->provider == MapiProvider::kMaildir ? profile->maildir
                                                                      : std::string()),
      store_(client.Session()) {
  setWindowTitle(!profile || profile->name.empty() ? tr("Corvane")
                                                   : tr("%1 - Corvane").arg(Text(profile->name)));
  // As large as the font asks for: about 1000 by 650 at 10 points.
  const QFontMetrics windowMetrics(font());
  resize(140 * windowMetrics.averageCharWidth(), 40 * windowMetrics.height());

  // The tree, list and preview are made without a parent; the splitters take them over in
  // addWidget, and setCentralWidget gives the splitters to the window, so none of them is deleted
  // by hand.
  tree_ = new FolderTree;
  model_ = new MessageListModel(store_, this);
  list_ = new QTreeView;
  list_->setModel(model_);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setDragEnabled(true);
  list_->setDragDropMode(QAbstractItemView::DragOnly);
  list_->setDefaultDropAction(Qt::MoveAction);
  // As the messages arrived, newest first, until a column is sorted; a third click on a
  // column goes back to that order.
  list_->header()->setSortIndicator(MessageListModel::kArrival, Qt::DescendingOrder);
  list_->header()->setSortIndicatorClearable(true);
  list_->setSortingEnabled(true);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  QHeaderView* header = list_->header();
  header->setStretchLastSection(false);
  // Widths from the text they hold, in the bold of an unread row, so that a date or a size is
  // never cut at any font size.
  QFont bold = list_->font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  const int padding = 3 * metrics.averageCharWidth();
  header->resizeSection(MessageListModel::kFrom, 28 * metrics.averageCharWidth());
  header->setSectionResizeMode(MessageListModel::kSubject, QHeaderView::Stretch);
  const QDateTime widest(QDate(2026, 12, 30), QTime(23, 59, 59));
  header->resizeSection(
      MessageListModel::kDate,
      metrics.horizontalAdvance(LocalDateText(widest.toSecsSinceEpoch())) + padding);
  header->resizeSection(MessageListModel::kSize,
                        metrics.horizontalAdvance(QStringLiteral("9999 KiB")) + padding);
  preview_ = new QTextEdit;
  preview_->setReadOnly(true);
  preview_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

  auto* right = new QSplitter(Qt::Vertical);
  right->addWidget(list_);
  right->addWidget(preview_);
  right->setStretchFactor(0, 3);
  right->setStretchFactor(1, 2);
  auto* split = new QSplitter(Qt::Horizontal);
  split->addWidget(tree_);
  split->addWidget(right);
  split->setStretchFactor(1, 4);
  setCentralWidget(split);

  lastAction_ = new QLabel;
  folderCounts_ = new QLabel;
  statusBar()->addPermanentWidget(lastAction_);
  statusBar()->addPermanentWidget(folderCounts_);

  BuildActions();

  // Connected before the tree is filled below, because it is the change of current item in
  // SelectFolder that loads the Inbox into the list.
  connect(tree_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { ShowFolderOf(item); });
  // The selection model is the one setModel created above. Another setModel on the list would
  // replace it and leave this connection on the old one.
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { ShowCurrentMessage(); });
  connect(tree_, &FolderTree::MessagesDropped, this,
          [this](const std::string& fromId, const std::vector<std::string>& ids,
                 const std::string& toId) { MoveMessages(fromId, ids, toId, tr("Moved")); });

  // These timers fire once, and each start() begins the wait again: changes at 0, 100 and 200 ms
  // give one refresh at 500 ms. The retraining timer gets its interval in ScheduleRetraining.
  refreshTimer_ = new QTimer(this);
  refreshTimer_->setSingleShot(true);
  refreshTimer_->setInterval(kRefreshDelayMs);
  connect(refreshTimer_, &QTimer::timeout, this, [this] { Refresh(); });
  inboxRefreshTimer_ = new QTimer(this);
  inboxRefreshTimer_->setSingleShot(true);
  inboxRefreshTimer_->setInterval(kRefreshDelayMs);
  connect(inboxRefreshTimer_, &QTimer::timeout, this, [this] { RefreshInbox(); });
  retrainTimer_ = new QTimer(this);
  retrainTimer_->setSingleShot(true);
  connect(retrainTimer_, &QTimer::timeout, this, [this] { Retrain(); });

  SyncCommandBars();
  if (const std::optional<FolderNode> top = store_.Tree()) tree_->Show(*top);
  SelectFolder(store_.InboxId());

  if (profile) WatchStore(*profile);
  // Drives the toolkit's queue while Qt's own loop runs the window; UseToolkitMessageLoop stops it
  // when the toolkit's loop takes over.
  pumpTimer_ = new QTimer(this);
  pumpTimer_->setInterval(kPumpIntervalMs);
  connect(pumpTimer_, &QTimer::timeout, this, [this] { PumpToolkitQueue(); });
  pumpTimer_->start();
}

ExplorerWindow::~ExplorerWindow() { Shutdown(); }

void ExplorerWindow::BuildActions() {
  const auto add = [this](QMenu* menu, const QString& text, const QKeySequence& keys,
                          auto handler) {
    auto* action = new QAction(text, this);
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, handler);
    menu->addAction(action);
    return action;
  };
  QMenu* file = menuBar()->addMenu(tr("&File"));
  add(file, tr("&Refresh"), QKeySequence::Refresh, [this] { Refresh(); });
  add(file, tr("&Close"), QKeySequence::Close, [this] { close(); });
  file->addSeparator();
  // Ctrl+Q also where the platform names no key for Quit (Qt's offscreen platform).
  const QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
  QAction* quit =
      add(file, tr("&Quit"), quitKeys.isEmpty() ? QKeySequence(tr("Ctrl+Q")) : quitKeys.front(),
          [this] { close(); });
  quit->setMenuRole(QAction::QuitRole);
  quit->setObjectName(QStringLiteral("quit"));
  QMenu* message = menuBar()->addMenu(tr("&Message"));
  const QList<QAction*> onMessages = {
      add(message, tr("Mark &read"), QKeySequence(tr("Ctrl+K")), [this] { MarkSelected(true); }),
      add(message, tr("Mark &unread"), QKeySequence(tr("Ctrl+Shift+K")),
          [this] { MarkSelected(false); }),
      add(message, tr("&Move to..."), QKeySequence(tr("Ctrl+Shift+V")),
          [this] {
            QStringList paths;
            std::vector<std::string> ids;
            // paths and ids are filled in step, so the position of the chosen path is also the
            // position of its entry id. The top folder is left out of both.
            for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
              if ((*it)->parent() == nullptr) continue;  // the top folder holds no mail
              paths << (*it)->data(0, FolderTree::kPathRole).toString();
              ids.push_back(FolderTree::EntryIdOf(*it));
            }
            bool ok = false;
            const QString chosen =
                QInputDialog::getItem(this, tr("Move to"), tr("Folder:"), paths, 0, false, &ok);
            const auto index = paths.indexOf(chosen);
            if (ok && index >= 0) MoveSelectedTo(ids[static_cast<std::size_t>(index)]);
          }),
      add(message, tr("&Delete"), QKeySequence::Delete, [this] { DeleteSelected(); }),
      add(message, tr("Mark as &spam"), QKeySequence(tr("Ctrl+J")),
          [this] { MarkSelectedAsSpam(); }),
      add(message, tr("&Not spam"), QKeySequence(tr("Ctrl+Shift+J")),
          [this] { MarkSelectedNotSpam(); }),
  };
  // The list's context menu policy is Qt::ActionsContextMenu, so adding the menu's actions to it
  // makes them its context menu too.
  list_->addActions(onMessages);
  message->addSeparator();
  showRaw_ = add(message, tr("Show r&aw message"), QKeySequence(tr("Ctrl+U")), [this] {
    // Forgetting the shown id gets past the early return in ShowCurrentMessage, which would
    // otherwise leave the same message drawn in the former mode.
    shownMessage_.clear();
    ShowCurrentMessage();
  });
  showRaw_->setCheckable(true);
  showRaw_->setObjectName(QStringLiteral("showRawMessage"));
}

QToolBar* ExplorerWindow::CommandBarToolBar(const std::string& name) const {
  for (const auto& view : bars_) {
    if (view->bar->Name() == name) return view->toolBar;
  }
  return nullptr;
}

// Brings the toolbars in line with the visible command bars: views whose bar has gone are dropped,
// new bars get a toolbar, and a bar already shown keeps the one it has. After Shutdown the
// explorer counts as null, the wanted list is empty, and so every toolbar is removed.
void ExplorerWindow::SyncCommandBars() {
  ExplorerObject* explorer = shutDown_ ? nullptr : client_.Application().Explorer();
  std::vector<ComPtr<CommandBarObject>> shown;
  if (explorer != nullptr) {
    for (const ComPtr<CommandBarObject>& bar : explorer->CommandBars().Bars()) {
      if (bar->Visible()) shown.push_back(bar);
    }
  }
  // Old views must go first. They are matched by object, while the loop below looks bars up by
  // name: a bar made anew under the same name would otherwise be taken for the old one and get no
  // toolbar.
  std::erase_if(bars_, [&](const std::unique_ptr<BarView>& view) {
    const bool stays = std::any_of(
        shown.begin(), shown.end(),
        [&](const ComPtr<CommandBarObject>& bar) { return bar.Get() == view->bar.Get(); });
    if (stays) return false;
    removeToolBar(view->toolBar);
    delete view->toolBar;
    return true;
  });
  for (const ComPtr<CommandBarObject>& bar : shown) {
    if (CommandBarToolBar(bar->Name()) != nullptr) continue;
    auto view = std::make_unique<BarView>();
    view->bar = bar;
    view->toolBar = new QToolBar(Text(bar->Name()), this);
    view->toolBar->setObjectName(Text(bar->Name()));
    for (const ComPtr<CommandBarButtonObject>& button : bar->Controls().Buttons()) {
      if (!button->Visible()) continue;
      auto* action =
          new QAction(FaceIcon(button->FaceId()), Text(button->Caption()), view->toolBar);
      action->setToolTip(Text(button->TooltipText()));
      action->setEnabled(button->Enabled());
      CommandBarButtonObject* target = button.Get();
      connect(action, &QAction::triggered, this, [this, target] { ClickButton(target); });
      auto* tool = new QToolButton;
      tool->setDefaultAction(action);
      tool->setToolButtonStyle(ButtonStyleOf(button->Style()));
      view->toolBar->addWidget(tool);
    }
    addToolBar(AreaOf(bar->Position()), view->toolBar);
    bars_.push_back(std::move(view));
  }
}

// Returns false when nothing was clicked, either because the window is shut down or because
// another run holds the guard; Retrain relies on this to try again. It returns true even if the
// click itself closed the window.
bool ExplorerWindow::ClickButton(CommandBarButtonObject* button) {
  if (shutDown_) return false;
  // The button may go away during its own click (an add-in removing its bar): hold it.
  const ComPtr<CommandBarButtonObject> held(button);
  const std::string caption = held->Caption();
  // A scan or a training holds the profile's run lock for its click; the options do not.
  std::optional<RunGuard> guard;
  if (caption == kScanButton || caption == kTrainButton) {
    guard.emplace();
    if (!guard->MayRun()) {
      lastAction_->setText(tr("A scan or training is running already"));
      return false;
    }
  }
  // The scan's result is told as the growth of the spam folder: 12 messages before and 15 after
  // give "3 moved to spam". The first count must therefore come before the click.
  const long spamBefore = SpamCount();
  held->Click();
  // The click can process events and so close the window. After Shutdown the client is stopped,
  // and nothing below may use it.
  if (shutDown_) return true;
  const QString time = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm"));
  if (caption == kScanButton) {
    ShowLastAction(tr("Last scan %1: %2 moved to spam").arg(time).arg(SpamCount() - spamBefore));
  } else if (caption == kTrainButton) {
    ShowLastAction(tr("Training ran at %1").arg(time));
  }
  // The guard is released before FireNewMail below, which takes one of its own and would be
  // refused while this one is held.
  guard.reset();
  SyncCommandBars();
  Refresh();
  // The flag is cleared before the call, not after it: FireNewMail may be refused and set it
  // again, and that request must not be lost.
  if (std::exchange(newMailWaiting_, false)) FireNewMail();
  return true;
}

// Starts the countdown to a training after messages were marked. A delay of zero turns this off,
// and so do settings that cannot be read. With a delay of 30 seconds, marks at 0 and 20 seconds
// lead to one training at 50 seconds.
void ExplorerWindow::ScheduleRetraining() {
  std::string ignored;
  const std::optional<AddinSettings> settings = ReadAddinSettings(&ignored);
  if (!settings || settings->retrainDelay.count() == 0) return;
  // Each mark starts the delay again, so that a row of marks trains once.
  retrainTimer_->start(
      std::chrono::duration_cast<std::chrono::milliseconds>(settings->retrainDelay));
}

// Trains by clicking the add-in's own train button, so that the guard, the refresh and any waiting
// new mail are handled as for a user's click. Without that bar or button nothing happens.
void ExplorerWindow::Retrain() {
  if (shutDown_) return;
  const ComPtr<CommandBarObject> bar =
      client_.Application().Explorer()->CommandBars().Find(kCorvaneBar);
  const ComPtr<CommandBarButtonObject> train =
      bar ? bar->Controls().FindButton(kTrainButton) : ComPtr<CommandBarButtonObject>();
  if (!train) return;
  // Shutdown was ruled out above, so false here means the guard was refused. start() without an
  // argument reuses the delay that ScheduleRetraining set.
  if (!ClickButton(train.Get())) {
    retrainTimer_->start();  // another run of this process is on: after it
    return;
  }
  if (shutDown_) return;
  const QString time = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm"));
  // Replaces the "Training ran at" text that ClickButton has just set.
  ShowLastAction(tr("Retrained at %1 from the messages you marked").arg(time));
}

// Passes a new-mail event to the add-ins and tells how much the spam folder grew, as ClickButton
// does for a scan. If a run is on already, only newMailWaiting_ is set; being a flag and not a
// count, it turns five arrivals during one training into a single event afterwards.
void ExplorerWindow::FireNewMail() {
  if (shutDown_) return;
  ++newMailEvents_;
  std::optional<RunGuard> guard(std::in_place);
  if (!guard->MayRun()) {
    // Inside a training's pumps: the mail is scanned once the training is done.
    newMailWaiting_ = true;
    lastAction_->setText(tr("New mail: it is scanned after the training"));
    return;
  }
  const long spamBefore = SpamCount();
  client_.Application().FireNewMail();
  if (shutDown_) return;
  const long moved = SpamCount() - spamBefore;
  guard.reset();
  ShowLastAction(tr("New mail at %1: %2 moved to spam")
                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm")))
                     .arg(moved));
  Refresh();
}

std::optional<std::string> ExplorerWindow::SpamFolderPath() const {
  std::string error;
  const std::optional<AddinSettings> settings = ReadAddinSettings(&error);
  if (!settings) return std::nullopt;
  return settings->spamFolder;
}

// A folder that cannot be counted gives 0 and not an error. One that becomes countable during a
// scan and then holds 3 messages still gives 3 - 0 = 3.
long ExplorerWindow::SpamCount() const {
  const std::optional<std::string> path = SpamFolderPath();
  if (!path) return 0;
  const std::optional<FolderCount> count = FolderCounter(client_.Session()).Folder(*path);
  return count ? count->messages : 0;
}

// An id that is not in the tree falls back to the Inbox; Refresh passes an empty id for just that
// purpose.
void ExplorerWindow::SelectFolder(const std::string& entryId) {
  QTreeWidgetItem* item = tree_->ItemOf(entryId);
  if (item == nullptr) item = tree_->ItemOf(store_.InboxId());
  if (item != nullptr) tree_->setCurrentItem(item);
}

void ExplorerWindow::ShowFolderOf(QTreeWidgetItem* item) {
  // No item and the tree's top item both give the empty folder id, which RefreshInbox tests for
  // before it compares folders.
  model_->SetFolder(item == nullptr || item->parent() == nullptr ? std::string()
                                                                 : FolderTree::EntryIdOf(item));
  ClearPreview();
  ShowFolderCounts();
}

QString ExplorerWindow::FolderCountsText() const { return folderCounts_->text(); }

void ExplorerWindow::ShowFolderCounts() {
  const QTreeWidgetItem* item = tree_->currentItem();
  folderCounts_->setText(item == nullptr || item->parent() == nullptr
                             ? QString()
                             : tr("%1 messages, %2 unread")
                                   .arg(item->data(0, FolderTree::kMessagesRole).toLongLong())
                                   .arg(item->data(0, FolderTree::kUnreadRole).toLongLong()));
}

QString ExplorerWindow::LastActionText() const { return lastAction_->text(); }

void ExplorerWindow::ShowLastAction(const QString& text) {
  lastAction_->setText(text);
  // A warning or a move told before is over now.
  statusBar()->clearMessage();
}

void ExplorerWindow::ClearPreview() {
  preview_->clear();
  shownMessage_.clear();
}

void ExplorerWindow::ShowCurrentMessage() {
  const QModelIndex current = list_->currentIndex();
  if (!current.isValid()) return;
  const MessageRow& row = model_->RowAt(current.row());
  // A message already shown is left alone, which saves another fetch and keeps the reader's place.
  // ClearPreview and the raw toggle empty shownMessage_ to force a new drawing.
  if (row.entryId == shownMessage_) return;
  shownMessage_ = row.entryId;
  // The fixed font at the size of the window's own.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSizeF(font().pointSizeF());
  // One opening for what is shown and the read mark, which on an IMAP account is one fetch
  // (BODY.PEEK, so that reading it sets no flag) and then the store's own flag change.
  const std::optional<ReadableMessage> message =
      store_.Readable(row.entryId, showRaw_->isChecked(), !row.read);
  preview_->clear();
  preview_->document()->setDefaultFont(font());
  if (!message) {
    preview_->setPlainText(tr("This message is no longer there."));
  } else if (showRaw_->isChecked()) {
    preview_->document()->setDefaultFont(fixed);
    preview_->setPlainText(message->raw ? Text(*message->raw)
                                        : tr("This message is too large to show as stored."));
  } else {
    // The fields a reader looks at, names in bold, then the body in a fixed font, as plain
    // text mail is written for one.
    QTextCursor cursor(preview_->document());
    QTextCharFormat name;
    name.setFontWeight(QFont::Bold);
    const QTextCharFormat value;
    const QString date = message->sent ? LocalDateText(*message->sent) : Text(message->date);
    const std::pair<QString, QString> fields[] = {{tr("From"), Text(message->from)},
                                                  {tr("To"), Text(message->to)},
                                                  {tr("Cc"), Text(message->cc)},
                                                  {tr("Date"), date},
                                                  {tr("Subject"), Text(message->subject)}};
    for (const auto& [label, text] : fields) {
      // Empty fields are left out, except the subject, whose line shows even when the message has
      // none.
      if (text.isEmpty() && label != tr("Subject")) continue;
      cursor.insertText(label + QStringLiteral(": "), name);
      cursor.insertText(text, value);
      cursor.insertBlock();
    }
    cursor.insertBlock();
    QTextCharFormat body;
    body.setFont(fixed);
    cursor.insertText(Text(message->body), body);
    preview_->moveCursor(QTextCursor::Start);
  }
  // Only a mark the store really set is followed up. The row and the folder's unread count are
  // changed in place, 5 unread becoming 4, instead of reading the lists again, and the change is
  // noted first so that its notification starts no refresh.
  if (message && message->markedRead) {
    NoteOwnChange();
    model_->SetReadAt(current.row(), true);
    tree_->AdjustUnread(model_->FolderId(), -1);
    ShowFolderCounts();
  }
}

// Gives entry ids and not rows, since rows shift when the list is reloaded or sorted while an id
// still finds its message.
std::vector<std::string> ExplorerWindow::SelectedIds() const {
  std::vector<std::string> ids;
  for (const QModelIndex& index : list_->selectionModel()->selectedRows()) {
    ids.push_back(model_->RowAt(index.row()).entryId);
  }
  return ids;
}

// Restores selection and current row after a reload. Ids no longer in the list are skipped, and
// each range spans all columns, because selectedRows reports only rows selected in full.
void ExplorerWindow::Reselect(const std::vector<std::string>& ids, const std::string& current) {
  QItemSelection selection;
  for (const std::string& id : ids) {
    const int row = model_->RowOf(id);
    if (row >= 0)
      selection.select(model_->index(row, 0),
                       model_->index(row, MessageListModel::kColumnCount - 1));
  }
  QItemSelectionModel* selectionModel = list_->selectionModel();
  // With signals blocked, the restored current row does not reach ShowCurrentMessage, which could
  // fetch a message and mark it read without the user choosing it. The view misses the change as
  // well, hence the explicit repaint at the end.
  const QSignalBlocker blocker(selectionModel);
  const int currentRow = model_->RowOf(current);
  if (currentRow >= 0) {
    // NoUpdate moves the current row without touching the selection, which is set as a whole
    // below.
    selectionModel->setCurrentIndex(model_->index(currentRow, 0), QItemSelectionModel::NoUpdate);
  }
  selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
  list_->viewport()->update();
}

void ExplorerWindow::Refresh() {
  if (shutDown_) return;
  // The folder is remembered by its id and looked up again after Show, so no item pointer is kept
  // across the update of the tree.
  const std::string folder = FolderTree::EntryIdOf(tree_->currentItem());
  if (const std::optional<FolderNode> top = store_.Tree()) tree_->Show(*top);
  if (tree_->ItemOf(folder) == nullptr) {
    SelectFolder({});  // the folder has gone: show the Inbox
  } else {
    ReloadMessages();
  }
  ShowFolderCounts();
  // Run on each refresh so that folders made since the last one are watched too.
  if (!maildir_.empty()) WatchMaildir();
  // What changed up to now is shown; the notifications of it are still on their way.
  refreshTimer_->stop();
  inboxRefreshTimer_->stop();
  NoteOwnChange();
}

// The smaller refresh for news of the Inbox: it counts that one folder again and reloads the list
// only if the Inbox is the folder on show. SameEntry is asked because in MAPI different entry ids
// can name the same object.
void ExplorerWindow::RefreshInbox() {
  if (shutDown_) return;
  const std::string inbox = store_.InboxId();
  if (const std::optional<FolderNode> counted = store_.Counted(inbox)) {
    tree_->ShowCounts(*counted);
  }
  if (!model_->FolderId().empty() && store_.SameEntry(model_->FolderId(), inbox)) {
    ReloadMessages();
  }
  ShowFolderCounts();
  NoteOwnChange();
}

// Reads the same folder again while keeping the user's place. Selection and current message are
// taken as ids before SetFolder changes the rows, then found again by Reselect, which leaves the
// preview untouched.
void ExplorerWindow::ReloadMessages() {
  const std::vector<std::string> selected = SelectedIds();
  const QModelIndex currentIndex = list_->currentIndex();
  const std::string current =
      currentIndex.isValid() ? model_->RowAt(currentIndex.row()).entryId : std::string();
  model_->SetFolder(model_->FolderId(), true);
  Reselect(selected, current);
  // A message that moved away or was removed is not shown any more.
  if (!shownMessage_.empty() && model_->RowOf(shownMessage_) < 0) ClearPreview();
}

void ExplorerWindow::MarkSelected(bool read) {
  const std::vector<std::string> ids = SelectedIds();
  if (ids.empty()) return;
  if (!store_.SetRead(ids, read)) {
    statusBar()->showMessage(tr("Some messages could not be marked: they are no longer there"));
  }
  // Refreshes after a failure too, as some of the messages may have been marked.
  Refresh();
}

// The common path for drops, the move command, deletion and both spam marks. An empty selection,
// an empty target or a move within one folder does nothing. `what` opens the status text, as in
// "Moved 3 message(s) to Lists".
void ExplorerWindow::MoveMessages(const std::string& fromId, const std::vector<std::string>& ids,
                                  const std::string& toId, const QString& what) {
  if (ids.empty() || toId.empty() || fromId == toId) return;
  const bool moved = store_.Move(fromId, ids, toId);
  // The target's name is read before Refresh updates the tree.
  QTreeWidgetItem* target = tree_->ItemOf(toId);
  const QString name =
      target == nullptr ? QString() : target->data(0, FolderTree::kPathRole).toString();
  statusBar()->showMessage(moved ? tr("%1 %2 message(s) to %3").arg(what).arg(ids.size()).arg(name)
                                 : tr("Some messages could not be moved to %1").arg(name));
  Refresh();
}

void ExplorerWindow::MoveSelectedTo(const std::string& folderId) {
  MoveMessages(model_->FolderId(), SelectedIds(), folderId, tr("Moved"));
}

void ExplorerWindow::DeleteSelected() {
  const std::vector<std::string> ids = SelectedIds();
  if (ids.empty()) return;
  // Asked only once something is selected. Deleting is a move to this folder; nothing is erased
  // here.
  const std::string trash = store_.TopLevelFolderId("Trash");
  if (trash.empty()) {
    statusBar()->showMessage(tr("There is no Trash folder and none can be made"));
    return;
  }
  MoveMessages(model_->FolderId(), ids, trash, tr("Deleted"));
}

void ExplorerWindow::MarkSelectedAsSpam() {
  const std::optional<std::string> path = SpamFolderPath();
  const std::string spam = path ? store_.FolderId(*path) : std::string();
  if (spam.empty()) {
    // An empty folder id has two causes, told apart by path: with a path the configured folder was
    // not found, without one the settings could not be read.
    statusBar()->showMessage(path ? tr("The spam folder %1 does not exist").arg(Text(*path))
                                  : tr("No spam folder is set (Spam Filter Options)"));
    return;
  }
  const std::vector<std::string> ids = SelectedIds();
  if (ids.empty()) return;
  MoveMessages(model_->FolderId(), ids, spam, tr("Marked as spam:"));
  ScheduleRetraining();
}

void ExplorerWindow::MarkSelectedNotSpam() {
  const std::vector<std::string> ids = SelectedIds();
  if (ids.empty()) return;
  // The target is the Inbox, whichever folder the messages were in before.
  MoveMessages(model_->FolderId(), ids, store_.InboxId(), tr("Not spam:"));
  ScheduleRetraining();
}

void ExplorerWindow::WatchStore(const MapiProfile& profile) {
  std::string error;
  inboxWatcher_ = WatchInbox(
      profile, [this] { FireNewMail(); },
      [this](const std::string& why) { statusBar()->showMessage(Text(why)); }, &error,
      [this] { OnInboxChanged(); });
  // A watcher that fails to start is dropped, so a non-null inboxWatcher_ is one that Shutdown has
  // to stop. The window works on without it and shows the reason in the status bar.
  if (inboxWatcher_ && !inboxWatcher_->Start(&error)) inboxWatcher_.reset();
  if (!inboxWatcher_) statusBar()->showMessage(Text(error));
  if (!maildir_.empty()) WatchMaildir();
}

void ExplorerWindow::WatchMaildir() {
  if (changes_ == nullptr) {
    changes_ = new QFileSystemWatcher(this);
    connect(changes_, &QFileSystemWatcher::directoryChanged, this, [this] { OnStoreChanged(); });
  }
  // The Maildir itself (folders made or removed), and new/ and cur/ of every folder in it:
  // directories only; no message is read here.
  QStringList wanted{Text(maildir_)};
  const QDir root(Text(maildir_));
  // "." stands for the Maildir's own new/ and cur/; the pattern asks for a dot and at least one
  // more character, so ".Lists" adds ".Lists/new" and ".Lists/cur".
  QStringList folders{QStringLiteral(".")};
  folders +=
      root.entryList({QStringLiteral(".?*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  for (const QString& folder : folders) {
    for (const char* part : {"new", "cur"}) {
      wanted << root.filePath(folder + QLatin1Char('/') + QLatin1String(part));
    }
  }
  const QStringList watched = changes_->directories();
  QStringList added;
  for (const QString& path : wanted) {
    // Only directories that exist and are not watched yet are added, which makes repeated calls
    // harmless.
    if (!watched.contains(path) && QFileInfo(path).isDir()) added << path;
  }
  if (!added.isEmpty()) changes_->addPaths(added);
}

void ExplorerWindow::NoteOwnChange() {
  // Notifications of a change arrive later and do not say who made it, so they are told apart by
  // time: after a change of ours at 1000 ms, those before 1300 ms are ignored.
  ownChangeUntilMs_ = QDateTime::currentMSecsSinceEpoch() + kRefreshDelayMs;
}

void ExplorerWindow::OnStoreChanged() {
  if (QDateTime::currentMSecsSinceEpoch() < ownChangeUntilMs_) return;
  refreshTimer_->start();
}

void ExplorerWindow::OnInboxChanged() {
  // A pending full refresh covers the Inbox as well, so no second timer is started.
  if (QDateTime::currentMSecsSinceEpoch() < ownChangeUntilMs_ || refreshTimer_->isActive()) return;
  inboxRefreshTimer_->start();
}

void ExplorerWindow::PumpToolkitQueue() {
  MSG message{};
  // shutDown_ is tested for each message, because the one just dispatched may have closed the
  // window.
  while (!shutDown_ && PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      close();  // a quit request (a signal) ends the window as closing it does
      return;
    }
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
}

// Copies the enabled state of the toolkit's window to this one by polling, so that an add-in's
// modal dialog, which disables its owner, blocks this window too. After Shutdown the state is
// forced to enabled.
void ExplorerWindow::FollowToolkitWindow(HWND window) {
  toolkitWindow_ = window;
  auto* follow = new QTimer(this);
  follow->setInterval(kPumpIntervalMs);
  connect(follow, &QTimer::timeout, this, [this] {
    const bool enabled = shutDown_ || toolkitWindow_ == nullptr || IsWindowEnabled(toolkitWindow_);
    if (isEnabled() != enabled) setEnabled(enabled);
  });
  follow->start();
}

// To be called before the toolkit's loop starts. The pump would take messages meant for that loop,
// and the loop ends only on the quit message that closeEvent posts once quitOnClose_ is set.
void ExplorerWindow::UseToolkitMessageLoop() {
  pumpTimer_->stop();
  quitOnClose_ = true;
}

// Ends the window's work once, whether closeEvent, the end of the message loop or the destructor
// comes first. The flag is set before anything else, so that handlers run by the steps below
// return early and a nested call does nothing.
void ExplorerWindow::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  if (pumpTimer_ != nullptr) pumpTimer_->stop();
  if (refreshTimer_ != nullptr) refreshTimer_->stop();
  if (inboxRefreshTimer_ != nullptr) inboxRefreshTimer_->stop();
  if (retrainTimer_ != nullptr) retrainTimer_->stop();
  // A question of the watcher's thread is answered now, or its end would never come.
  if (passwordPrompt_ != nullptr) passwordPrompt_->StopAsking();
  if (inboxWatcher_) inboxWatcher_->Stop();
  inboxWatcher_.reset();
  // Stopped after the watcher, whose new-mail callback uses the client.
  client_.Stop();
  // The add-ins' temporary bars end with their connection.
  SyncCommandBars();
}

void ExplorerWindow::closeEvent(QCloseEvent* event) {
  // Gone at once: stopping an IMAP account's watcher waits for the end of its IDLE round.
  hide();
  Shutdown();
  event->accept();
  // exchange makes sure the quit message is posted once, even if another close event follows.
  if (std::exchange(quitOnClose_, false)) PostQuitMessage(0);
}
