// FolderTree: the store's folders as a tree, each with its unread count (bold when not
// zero), that takes drops of messages from the message list.
#ifndef CLIENT_EXPLORER_FOLDER_TREE_H
#define CLIENT_EXPLORER_FOLDER_TREE_H

#include <QTreeWidget>
#include <string>
#include <vector>

#include "mail_store.h"

class FolderTree final : public QTreeWidget {
  Q_OBJECT

 public:
  // Item data, column 0.
  static constexpr int kEntryIdRole = Qt::UserRole;  // QByteArray
  static constexpr int kPathRole = Qt::UserRole + 1;
  static constexpr int kUnreadRole = Qt::UserRole + 2;
  static constexpr int kMessagesRole = Qt::UserRole + 3;
  static constexpr int kNameRole = Qt::UserRole + 4;

  explicit FolderTree(QWidget* parent = nullptr);

  // Shows `top` (the top folder and everything below it, expanded), keeping the current
  // folder when it is still there.
  void Show(const FolderNode& top);
  // Changes the unread count shown for the folder `entryId` by `delta`, without reading the
  // store (counting a large folder takes long).
  void AdjustUnread(const std::string& entryId, long delta);
  // Shows the counts `counted` gives for its folder (a folder not shown is left alone).
  void ShowCounts(const FolderNode& counted);
  // The item of the folder `entryId`, or null.
  QTreeWidgetItem* ItemOf(const std::string& entryId) const;
  static std::string EntryIdOf(const QTreeWidgetItem* item);

 signals:
  // Messages of the folder `fromId` were dropped on the folder `toId`.
  void MessagesDropped(const std::string& fromId, const std::vector<std::string>& messageIds,
                       const std::string& toId);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The folder under `position` that the drag `mime` may go to, or null.
  QTreeWidgetItem* DropTarget(const QPoint& position, const QMimeData* mime) const;
};

#endif  // CLIENT_EXPLORER_FOLDER_TREE_H
