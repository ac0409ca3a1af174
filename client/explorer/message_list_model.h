// MessageListModel: the messages of one folder for a QTreeView, read from the folder's
// contents table in batches as the view scrolls to them (canFetchMore / fetchMore), so that
// a large folder opens without reading every message.
//
// Columns: From, Subject, Date, Size. The table lists messages in the order they arrived; the
// model shows them so, newest first, until a column is sorted (sort column -1), by seeking to
// the end of the table and reading backwards one batch at a time. Sorting by a column needs
// every row, so it reads the whole table once; Date sorts by the time the Date field gives
// (one that cannot be read counts as the oldest), and shows it in one local form.
//
// Unread rows are bold. The entry identifier of a row is under Qt::UserRole. Drags carry the
// identifiers of the selected rows and of the folder (kMimeType).
#ifndef CLIENT_EXPLORER_MESSAGE_LIST_MODEL_H
#define CLIENT_EXPLORER_MESSAGE_LIST_MODEL_H

#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <vector>

#include "mail_store.h"

class MessageListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kFrom, kSubject, kDate, kSize, kColumnCount };
  static constexpr const char* kMimeType = "application/x-corvane-messages";
  static constexpr int kBatch = 100;
  // The sort column of the arrival order.
  static constexpr int kArrival = -1;

  MessageListModel(const MailStore& store, QObject* parent = nullptr);

  // Shows the folder `folderId` (empty: nothing), from a fresh snapshot of its table.
  // `keepLoaded` reads at least as many rows as were shown before (a refresh).
  void SetFolder(const std::string& folderId, bool keepLoaded = false);
  const std::string& FolderId() const { return folderId_; }

  // How many rows of the table have been read so far (each read opens a message).
  long RowsRead() const { return rowsRead_; }
  long TotalRows() const { return total_; }
  const MessageRow& RowAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  // The row of the message `entryId` among those read (compared through the store), or -1.
  int RowOf(const std::string& entryId) const;
  // Records a change of read state made elsewhere, without reading the table again.
  void SetReadAt(int row, bool read);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  void sort(int column, Qt::SortOrder order) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;

  // Decodes a drag of kMimeType: the folder and the messages. False when it is none.
  static bool DecodeDrag(const QMimeData* data, std::string* folderId,
                         std::vector<std::string>* messageIds);

 private:
  // Reads the next `count` rows, newest first, after those read.
  std::vector<MessageRow> ReadBatch(long count);
  void SortLoaded();

  const MailStore& store_;
  std::string folderId_;
  ComPtr<IMAPITable> table_;
  long total_ = 0;
  long rowsRead_ = 0;
  int sortColumn_ = kArrival;
  Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
  std::vector<MessageRow> rows_;
};

// The time `secondsUtc` (since 1970) in the one form the window shows dates in: the user's
// locale's short date and time, in local time.
QString LocalDateText(std::int64_t secondsUtc);

#endif  // CLIENT_EXPLORER_MESSAGE_LIST_MODEL_H
