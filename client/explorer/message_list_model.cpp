/*
 * Shows a folder's contents table as a Qt table, reading it in batches from its end so that the
 * newest messages come first. `rows_` holds what is loaded and `total_` how many rows the table
 * has; ReadBatch works out its next position from these two, so both must be right before it is
 * called. In arrival order the view pulls further batches through canFetchMore and fetchMore,
 * while sorting by a column loads the rest first. Dragged messages leave through mimeData and are
 * read back by DecodeDrag.
 */
#include "message_list_model.h"

#include <QDataStream>
#include <QDateTime>
#include <QFont>
#include <QIODevice>
#include <QLocale>
#include <QMimeData>
#include <algorithm>

#include "platform/mapi_memory.h"

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Copies by length, since an entry identifier may contain zero bytes; String is the way back.
QByteArray Bytes(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string String(const QByteArray& bytes) {
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString SizeText(long size) { return QLocale::system().formattedDataSize(size, 0); }

}  // namespace

QString LocalDateText(std::int64_t secondsUtc) {
  return QLocale().toString(QDateTime::fromSecsSinceEpoch(secondsUtc).toLocalTime(),
                            QLocale::ShortFormat);
}

MessageListModel::MessageListModel(const MailStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store) {}

// With `keepLoaded` at least as many rows are read as were loaded before, so a refresh does not
// shorten the list. An empty identifier, or a table that cannot be opened or counted, leaves the
// list empty.
void MessageListModel::SetFolder(const std::string& folderId, bool keepLoaded) {
  // The first batch at once, so that the first screen is there when the folder is shown.
  const long wanted = std::max<long>(keepLoaded ? static_cast<long>(rows_.size()) : 0, kBatch);
  beginResetModel();
  folderId_ = folderId;
  // Must come before ReadBatch, which would take old rows for rows of the new table already
  // loaded.
  rows_.clear();
  total_ = 0;
  table_ = folderId.empty() ? nullptr : store_.ContentsTable(folderId);
  ULONG count = 0;
  if (table_ && SUCCEEDED(table_->GetRowCount(0, &count))) total_ = static_cast<long>(count);
  // A column order holds only over the whole folder, so every row is read here, not just a batch.
  if (sortColumn_ != kArrival) {
    rows_ = ReadBatch(total_);
    SortLoaded();
  } else {
    rows_ = ReadBatch(wanted);
  }
  endResetModel();
}

// Returns the next `count` older rows, newest first, without adding them to `rows_`; the caller
// appends them. Empty means that nothing is left or that a table call failed.
std::vector<MessageRow> MessageListModel::ReadBatch(long count) {
  std::vector<MessageRow> batch;
  const long loaded = static_cast<long>(rows_.size());
  count = std::min(count, total_ - loaded);
  if (!table_ || count <= 0) return batch;
  // Rows loaded..loaded+count, newest first, are these rows of the table.
  const long first = total_ - loaded - count;
  // With 500 rows in the table, 100 loaded and 100 wanted, `first` is 300: rows 300 to 399 are
  // read and then reversed, so that 399 follows the already loaded 400.
  if (FAILED(table_->SeekRow(BOOKMARK_BEGINNING, static_cast<LONG>(first), nullptr))) return batch;
  LPSRowSet raw = nullptr;
  if (FAILED(table_->QueryRows(static_cast<LONG>(count), 0, &raw))) return batch;
  const RowSet rows(raw);
  rowsRead_ += static_cast<long>(rows->cRows);
  for (ULONG i = 0; i < rows->cRows; ++i) batch.push_back(MailStore::RowFrom(rows->aRow[i]));
  std::reverse(batch.begin(), batch.end());
  return batch;
}

// Asks the store instead of comparing bytes, because a message's identifier changes when its file
// is renamed. Searches loaded rows only, so -1 can also mean not loaded yet.
int MessageListModel::RowOf(const std::string& entryId) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (store_.SameEntry(rows_[i].entryId, entryId)) return static_cast<int>(i);
  }
  return -1;
}

// Changes the row shown, not the message in the store. Rows out of range are ignored, so the -1 of
// RowOf may be passed. Only the font role is announced, as bold type is what marks unread.
void MessageListModel::SetReadAt(int row, bool read) {
  if (row < 0 || row >= rowCount()) return;
  rows_[static_cast<std::size_t>(row)].read = read;
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1), {Qt::FontRole});
}

int MessageListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MessageListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const MessageRow& row = RowAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case kFrom:
          return FromUtf8(row.from);
        case kSubject:
          return FromUtf8(row.subject);
        case kDate:
          return row.sent ? LocalDateText(*row.sent) : QString();
        case kSize:
          return SizeText(row.size);
        default:
          return {};
      }
    case Qt::FontRole:
      if (!row.read) {
        QFont font;
        font.setBold(true);
        return font;
      }
      return {};
    case Qt::ToolTipRole:
      // What a date that cannot be read says.
      if (index.column() == kDate && !row.sent) return FromUtf8(row.date);
      return {};
    case Qt::TextAlignmentRole:
      if (index.column() == kSize) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case Qt::UserRole:
      return Bytes(row.entryId);
    default:
      return {};
  }
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kFrom:
      return tr("From");
    case kSubject:
      return tr("Subject");
    case kDate:
      return tr("Date");
    case kSize:
      return tr("Size");
    default:
      return {};
  }
}

bool MessageListModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && static_cast<long>(rows_.size()) < total_;
}

void MessageListModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid()) return;
  std::vector<MessageRow> batch = ReadBatch(kBatch);
  // Lowering `total_` makes canFetchMore false; otherwise the view would keep asking for rows that
  // do not come.
  if (batch.empty()) {
    // The table could not be read further: show what there is.
    total_ = static_cast<long>(rows_.size());
    return;
  }
  const int first = rowCount();
  // Qt wants the last row inclusive: 50 rows added to 100 are announced as 100 to 149.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(batch.size()) - 1);
  std::move(batch.begin(), batch.end(), std::back_inserter(rows_));
  endInsertRows();
}

void MessageListModel::sort(int column, Qt::SortOrder order) {
  if (column < kArrival || column >= kColumnCount) return;
  // Arrival has a single direction, so a change of `order` alone does nothing there.
  if (column == sortColumn_ && (order == sortOrder_ || column == kArrival)) return;
  beginResetModel();
  const bool wasWhole = sortColumn_ != kArrival;
  sortColumn_ = column;
  sortOrder_ = order;
  if (column == kArrival) {
    // Newest first, read lazily again from the end.
    const long shown = wasWhole ? kBatch : static_cast<long>(rows_.size());
    // Emptied first so that ReadBatch starts from the table's end again.
    rows_.clear();
    rows_ = ReadBatch(std::max<long>(shown, kBatch));
  } else {
    // The loaded rows are the newest ones, and ReadBatch cuts the count to what is left: with 100
    // of 500 loaded it reads the other 400.
    if (static_cast<long>(rows_.size()) < total_) {
      std::vector<MessageRow> rest = ReadBatch(total_);
      std::move(rest.begin(), rest.end(), std::back_inserter(rows_));
    }
    SortLoaded();
  }
  endResetModel();
}

// Moves rows without telling the view, so it must run between beginResetModel and endResetModel,
// as both callers do.
void MessageListModel::SortLoaded() {
  const auto key = [this](const MessageRow& row) -> QString {
    switch (sortColumn_) {
      case kFrom:
        return FromUtf8(row.from).toCaseFolded();
      case kSubject:
        return FromUtf8(row.subject).toCaseFolded();
      default:
        return {};
    }
  };
  // Stable, so rows with equal keys keep the order they had. Each direction has its own strict
  // comparison, because negating one would make equal rows compare as less, which std::stable_sort
  // does not allow.
  std::stable_sort(rows_.begin(), rows_.end(), [&](const MessageRow& a, const MessageRow& b) {
    if (sortColumn_ == kDate) {
      // A message without a readable date counts as the oldest: first when ascending, last when
      // descending.
      const std::int64_t left = a.sent.value_or(INT64_MIN);
      const std::int64_t right = b.sent.value_or(INT64_MIN);
      return sortOrder_ == Qt::AscendingOrder ? left < right : left > right;
    }
    if (sortColumn_ == kSize)
      return sortOrder_ == Qt::AscendingOrder ? a.size < b.size : a.size > b.size;
    const int compared = QString::compare(key(a), key(b));
    return sortOrder_ == Qt::AscendingOrder ? compared < 0 : compared > 0;
  });
}

Qt::ItemFlags MessageListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid()) flags |= Qt::ItemIsDragEnabled;
  return flags;
}

QStringList MessageListModel::mimeTypes() const { return {QString::fromLatin1(kMimeType)}; }

Qt::DropActions MessageListModel::supportedDragActions() const { return Qt::MoveAction; }

// A selected row can arrive as one index per column, so rows are sorted and made unique: 3, 1, 3,
// 1 becomes 1, 3. The stream holds the folder identifier, a 32-bit count and the message
// identifiers, in the order DecodeDrag reads them.
QMimeData* MessageListModel::mimeData(const QModelIndexList& indexes) const {
  std::vector<int> rows;
  for (const QModelIndex& index : indexes) {
    if (index.isValid()) rows.push_back(index.row());
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  QByteArray encoded;
  QDataStream stream(&encoded, QIODevice::WriteOnly);
  stream << Bytes(folderId_) << static_cast<qint32>(rows.size());
  for (int row : rows) stream << Bytes(RowAt(row).entryId);
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kMimeType), encoded);
  return data;
}

// On false the outputs are not to be used: `messageIds` may be partly filled, while `folderId` is
// set only on success.
bool MessageListModel::DecodeDrag(const QMimeData* data, std::string* folderId,
                                  std::vector<std::string>* messageIds) {
  if (data == nullptr || !data->hasFormat(QString::fromLatin1(kMimeType))) return false;
  QDataStream stream(data->data(QString::fromLatin1(kMimeType)));
  QByteArray folder;
  qint32 count = 0;
  stream >> folder >> count;
  if (stream.status() != QDataStream::Ok || count < 0) return false;
  messageIds->clear();
  for (qint32 i = 0; i < count; ++i) {
    QByteArray id;
    stream >> id;
    // Checked for each identifier, so a count larger than the data ends the loop at the first
    // missing one.
    if (stream.status() != QDataStream::Ok) return false;
    messageIds->push_back(String(id));
  }
  *folderId = String(folder);
  return true;
}
