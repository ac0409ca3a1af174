/*
 * Serves a fixed list of rows through a second list, `visible_`, which holds the indices of the
 * rows that pass the restriction, and a position in that list. Restrict replaces the list and goes
 * back to its start, SeekRow moves the position, and QueryRows copies a batch of rows from the
 * position on and advances it. One mutex is held for the whole of each of these calls, so threads
 * that share a table also share its position.
 */
#include "table.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace mapi {
namespace {

// A row whose value is missing or not a LONG matches under neither relation. With flags 0 and the
// mask MSGFLAG_READ the masked value is zero, so BMR_EQZ matches and BMR_NEZ does not.
bool Matches(PropertySource& row, const SBitMaskRestriction& bitmask) {
  const Property value = FetchProperty(row, bitmask.ulPropTag);
  const auto* number = std::get_if<LONG>(&value.data);
  if (number == nullptr) return false;
  const bool zero = (static_cast<ULONG>(*number) & bitmask.ulMask) == 0;
  return bitmask.relBMR == BMR_EQZ ? zero : !zero;
}

class PreparedRows final : public TableRows {
 public:
  explicit PreparedRows(std::vector<std::unique_ptr<PropertySource>> rows)
      : rows_(std::move(rows)) {}
  std::size_t Count() const override { return rows_.size(); }
  PropertySource& Row(std::size_t index) override { return *rows_[index]; }

 private:
  const std::vector<std::unique_ptr<PropertySource>> rows_;
};

std::vector<std::uint32_t> AllRows(std::size_t count) {
  std::vector<std::uint32_t> rows(count);
  std::iota(rows.begin(), rows.end(), std::uint32_t{0});
  return rows;
}

}  // namespace

// `visible_` is built from the member `rows_`, not the parameter, which has been moved from by
// then. This needs `rows_` to stay declared before `visible_` in the class.
Table::Table(std::unique_ptr<TableRows> rows, std::vector<ULONG> columns, ULONG sizeLimit,
             ComPtr<IUnknown> owner)
    : rows_(std::move(rows)),
      sizeLimit_(sizeLimit),
      owner_(std::move(owner)),
      columns_(std::move(columns)),
      visible_(AllRows(rows_->Count())) {}

HRESULT Table::QueryInterface(REFIID riid, void** object) {
  return QueryInterfaces<IMAPITable, IUnknown>(this, riid, object);
}

HRESULT Table::SetColumns(LPSPropTagArray columns, ULONG /*flags*/) {
  if (columns == nullptr) return MAPI_E_INVALID_PARAMETER;
  std::lock_guard lock(mutex_);
  columns_ = TagsOf(*columns);
  return S_OK;
}

HRESULT Table::GetRowCount(ULONG /*flags*/, ULONG* count) {
  if (count == nullptr) return MAPI_E_INVALID_PARAMETER;
  std::lock_guard lock(mutex_);
  *count = static_cast<ULONG>(visible_.size());
  return S_OK;
}

HRESULT Table::Restrict(LPSRestriction restriction, ULONG /*flags*/) {
  std::lock_guard lock(mutex_);
  // The new list is built aside, so that each early return below leaves the restriction and the
  // position as they were.
  std::vector<std::uint32_t> visible;
  if (restriction == nullptr) {
    visible = AllRows(rows_->Count());
  } else {
    const SBitMaskRestriction& bitmask = restriction->res.resBitMask;
    // The type is tested first, because `res` is a union and its bitmask member may be read only
    // for RES_BITMASK.
    if (restriction->rt != RES_BITMASK || PROP_TYPE(bitmask.ulPropTag) != PT_LONG ||
        (bitmask.relBMR != BMR_EQZ && bitmask.relBMR != BMR_NEZ)) {
      return MAPI_E_TOO_COMPLEX;
    }
    HRESULT failure = S_OK;
    std::optional<std::vector<std::uint32_t>> matching = rows_->Matching(*restriction, &failure);
    if (FAILED(failure)) return failure;
    if (matching) {
      visible = std::move(*matching);
    } else {
      for (std::uint32_t i = 0; i < rows_->Count(); ++i) {
        if (Matches(rows_->Row(i), bitmask)) visible.push_back(i);
      }
    }
  }
  visible_ = std::move(visible);
  position_ = 0;
  return S_OK;
}

HRESULT Table::QueryRows(LONG rowCount, ULONG /*flags*/, LPSRowSet* rows) {
  if (rows == nullptr) return MAPI_E_INVALID_PARAMETER;
  *rows = nullptr;
  if (rowCount < 0) return MAPI_E_NO_SUPPORT;
  std::lock_guard lock(mutex_);
  // The position never passes the end of `visible_`, so the subtraction cannot wrap. With 5
  // visible rows, position 4 and a row count of 2, one row is read; at the end the set is empty
  // and the result is still S_OK.
  const std::size_t count =
      std::min(static_cast<std::size_t>(rowCount), visible_.size() - position_);
  // SRowSet declares one row; room is made for as many as there are (at least that one).
  const std::size_t bytes =
      offsetof(SRowSet, aRow) + sizeof(SRow) * std::max<std::size_t>(count, 1);
  void* memory = nullptr;
  if (HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(bytes), &memory); FAILED(hr)) return hr;
  auto* set = static_cast<SRowSet*>(memory);
  set->cRows = 0;
  SRow* row = set->aRow;
  rows_->Prefetch(std::span<const std::uint32_t>(visible_).subspan(position_, count));
  for (std::size_t i = 0; i < count; ++i) {
    row[i].ulAdrEntryPad = 0;
    PropertySource& source = rows_->Row(visible_[position_ + i]);
    HRESULT hr = CopyProperties(source, columns_, sizeLimit_, &row[i].cValues, &row[i].lpProps);
    source.ReleaseCachedValues();
    if (FAILED(hr)) {
      FreeProws(set);
      return hr;
    }
    // The count grows only after a row is complete, so that FreeProws on a later failure frees the
    // finished rows and does not touch the unfilled ones.
    set->cRows = static_cast<ULONG>(i + 1);
  }
  // Only a successful batch moves the position; after a failure the same rows can be asked for
  // again.
  position_ += count;
  *rows = set;
  return S_OK;
}

HRESULT Table::SeekRowBeginning() {
  std::lock_guard lock(mutex_);
  position_ = 0;
  return S_OK;
}

HRESULT Table::SeekRow(BOOKMARK origin, LONG rowCount, LONG* rowsSought) {
  std::lock_guard lock(mutex_);
  const auto end = static_cast<long long>(visible_.size());
  long long from = 0;
  switch (origin) {
    case BOOKMARK_BEGINNING:
      from = 0;
      break;
    case BOOKMARK_CURRENT:
      from = static_cast<long long>(position_);
      break;
    case BOOKMARK_END:
      from = end;
      break;
    default:
      return MAPI_E_INVALID_PARAMETER;
  }
  // The sum is made in 64 bits, so a large row count cannot overflow. With 5 rows, BOOKMARK_END
  // and -9, the target -4 is clamped to 0 and `rowsSought` becomes -5.
  const long long to = std::clamp(from + rowCount, 0LL, end);
  if (rowsSought != nullptr) *rowsSought = static_cast<LONG>(to - from);
  position_ = static_cast<std::size_t>(to);
  return S_OK;
}

HRESULT MakeTable(std::unique_ptr<TableRows> rows, std::vector<ULONG> columns, ULONG sizeLimit,
                  ComPtr<IUnknown> owner, IMAPITable** table) {
  if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
  *table = new Table(std::move(rows), std::move(columns), sizeLimit, std::move(owner));
  return S_OK;
}

HRESULT MakeTable(std::vector<std::unique_ptr<PropertySource>> rows, std::vector<ULONG> columns,
                  ULONG sizeLimit, ComPtr<IUnknown> owner, IMAPITable** table) {
  return MakeTable(std::make_unique<PreparedRows>(std::move(rows)), std::move(columns), sizeLimit,
                   std::move(owner), table);
}

}  // namespace mapi
