/*
 * Draws a FolderNode hierarchy as tree items and turns message drags onto them into a signal. Each
 * item carries its folder's entry id, path, bare name and counts in data roles; the visible text
 * is derived from these and never parsed back. Show rebuilds the whole tree, while ShowCounts and
 * AdjustUnread look up one item by entry id and repaint it. A drop only emits MessagesDropped:
 * whoever is connected moves the mail and brings the counts up to date.
 */
#include "folder_tree.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <algorithm>

#include "message_list_model.h"

namespace {

QByteArray Bytes(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowUnread(QTreeWidgetItem* item, const QString& name, long unread) {
  // The label is rebuilt from the bare name, so repeated updates cannot pile up suffixes: "Inbox"
  // with 3 unread reads "Inbox (3)", and with 0 just "Inbox" again.
  item->setText(0, unread > 0 ? QStringLiteral("%1 (%2)").arg(name).arg(unread) : name);
  QFont font = item->font(0);
  font.setBold(unread > 0);
  item->setFont(0, font);
  item->setData(0, FolderTree::kUnreadRole, static_cast<qlonglong>(unread));
}

// Needs kNameRole and kPathRole set already, since label and tooltip are read from them; Fill
// therefore stores both before it calls this.
void ShowCountsOf(QTreeWidgetItem* item, long messages, long unread) {
  ShowUnread(item, item->data(0, FolderTree::kNameRole).toString(), unread);
  item->setData(0, FolderTree::kMessagesRole, static_cast<qlonglong>(messages));
  item->setToolTip(0, QObject::tr("%1: %2 messages, %3 unread")
                          .arg(item->data(0, FolderTree::kPathRole).toString())
                          .arg(messages)
                          .arg(unread));
}

void Fill(QTreeWidgetItem* item, const FolderNode& node) {
  item->setData(0, FolderTree::kNameRole, QString::fromUtf8(node.name.c_str()));
  item->setData(0, FolderTree::kEntryIdRole, Bytes(node.entryId));
  item->setData(0, FolderTree::kPathRole, QString::fromUtf8(node.path.c_str()));
  ShowCountsOf(item, node.messages, node.unread);
  for (const FolderNode& child : node.children) Fill(new QTreeWidgetItem(item), child);
}

}  // namespace

FolderTree::FolderTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DropOnly);
}

void FolderTree::AdjustUnread(const std::string& entryId, long delta) {
  QTreeWidgetItem* item = ItemOf(entryId);
  if (item == nullptr) return;
  const long unread = static_cast<long>(item->data(0, kUnreadRole).toLongLong()) + delta;
  // The count is clamped at zero, so a delta of -3 on a shown count of 2 gives 0 and not -1.
  ShowUnread(item, item->data(0, kNameRole).toString(), std::max(unread, 0L));
}

void FolderTree::ShowCounts(const FolderNode& counted) {
  if (QTreeWidgetItem* item = ItemOf(counted.entryId)) {
    ShowCountsOf(item, counted.messages, counted.unread);
  }
}

std::string FolderTree::EntryIdOf(const QTreeWidgetItem* item) {
  if (item == nullptr) return {};
  // Entry ids travel as QByteArray with an explicit length, so binary ids with zero bytes survive
  // the round trip.
  const QByteArray id = item->data(0, kEntryIdRole).toByteArray();
  return std::string(id.constData(), static_cast<std::size_t>(id.size()));
}

QTreeWidgetItem* FolderTree::ItemOf(const std::string& entryId) const {
  for (QTreeWidgetItemIterator it(const_cast<FolderTree*>(this)); *it != nullptr; ++it) {
    if (EntryIdOf(*it) == entryId) return *it;
  }
  return nullptr;
}

void FolderTree::Show(const FolderNode& top) {
  const std::string current = EntryIdOf(currentItem());
  // clear() deletes every item, so the current id is copied out beforehand. With the tree's
  // signals blocked, neither the clearing nor the reselection reports a change of current item; a
  // caller that depends on one must act itself.
  const QSignalBlocker blocker(this);
  clear();
  auto* item = new QTreeWidgetItem(this);
  Fill(item, top);
  expandAll();
  if (QTreeWidgetItem* again = ItemOf(current)) setCurrentItem(again);
}

QTreeWidgetItem* FolderTree::DropTarget(const QPoint& position, const QMimeData* mime) const {
  if (mime == nullptr || !mime->hasFormat(QString::fromLatin1(MessageListModel::kMimeType))) {
    return nullptr;
  }
  QTreeWidgetItem* item = itemAt(position);
  // The top folder holds no messages.
  if (item == nullptr || item->parent() == nullptr) return nullptr;
  return item;
}

void FolderTree::dragEnterEvent(QDragEnterEvent* event) {
  // Only the format is tested here, since an ignored enter event would end the drag for this
  // widget; dragMoveEvent then judges each folder passed over.
  if (event->mimeData()->hasFormat(QString::fromLatin1(MessageListModel::kMimeType))) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void FolderTree::dragMoveEvent(QDragMoveEvent* event) {
  if (DropTarget(event->position().toPoint(), event->mimeData()) != nullptr) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void FolderTree::dropEvent(QDropEvent* event) {
  QTreeWidgetItem* target = DropTarget(event->position().toPoint(), event->mimeData());
  std::string fromId;
  std::vector<std::string> messageIds;
  if (target == nullptr || !MessageListModel::DecodeDrag(event->mimeData(), &fromId, &messageIds)) {
    event->ignore();
    return;
  }
  // The list moves the messages itself; the view must not remove rows on its own.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  const std::string toId = EntryIdOf(target);
  // Dropping messages on their own folder is accepted but emits nothing.
  if (toId != fromId) emit MessagesDropped(fromId, messageIds, toId);
}
