// IMAPITable over a fixed list of rows.
//
// The rows are taken when the table is made (a contents table's snapshot of its folder), so
// reading in batches while rows leave the folder neither skips nor repeats one. Each row is a
// PropertySource; a column the row cannot give holds a PT_ERROR value. A restriction is
// evaluated on the rows' values when Restrict is called.
//
// The rows are TableRows, which may keep them in a compact form of their own and make a row's
// PropertySource only when the row is read.
#ifndef PLATFORM_MAPI_TABLE_H
#define PLATFORM_MAPI_TABLE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "com_object.h"
#include "platform/com_ptr.h"
#include "platform/mapi.h"
#include "property_value.h"
#include "provider_api.h"

namespace mapi {

// The rows of a table. Calls come one at a time (the table serializes them).
class TableRows {
 public:
  virtual ~TableRows() = default;
  virtual std::size_t Count() const = 0;
  // The properties of row `index` (below Count()), valid until the next call.
  virtual PropertySource& Row(std::size_t index) = 0;
  // The rows that match `restriction`, in order, when the rows can tell without each being
  // read (a server that searches); nothing leaves it to the table, which reads every row. A
  // search that failed sets `*failure`, and the restriction fails with it.
  virtual std::optional<std::vector<std::uint32_t>> Matching(const SRestriction& /*restriction*/,
                                                             HRESULT* /*failure*/) {
    return std::nullopt;
  }
  // The rows that the next calls of Row will ask for, so that rows kept far away can be
  // fetched together rather than one at a time.
  virtual void Prefetch(std::span<const std::uint32_t> /*indices*/) {}
};

class Table final : public RefCounted<IMAPITable> {
 public:
  // `owner` is kept alive as long as the table (the folder or store the rows belong to).
  Table(std::unique_ptr<TableRows> rows, std::vector<ULONG> columns, ULONG sizeLimit,
        ComPtr<IUnknown> owner);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT SetColumns(LPSPropTagArray columns, ULONG flags) override;
  HRESULT GetRowCount(ULONG flags, ULONG* count) override;
  // Supports RES_BITMASK (BMR_EQZ, BMR_NEZ) on a PT_LONG property; a row without the property
  // does not match. Anything else gives MAPI_E_TOO_COMPLEX and leaves the table as it was.
  HRESULT Restrict(LPSRestriction restriction, ULONG flags) override;
  // A negative row count (reading backwards) gives MAPI_E_NO_SUPPORT.
  HRESULT QueryRows(LONG rowCount, ULONG flags, LPSRowSet* rows) override;
  HRESULT SeekRowBeginning() override;
  HRESULT SeekRow(BOOKMARK origin, LONG rowCount, LONG* rowsSought) override;

 private:
  ~Table() override = default;

  const std::unique_ptr<TableRows> rows_;
  const ULONG sizeLimit_;
  const ComPtr<IUnknown> owner_;
  std::mutex mutex_;  // guards columns_, visible_, position_ and the calls into rows_
  std::vector<ULONG> columns_;
  std::vector<std::uint32_t> visible_;  // the rows that match the restriction, in order
  std::size_t position_ = 0;            // index into visible_
};

// Makes a Table and gives it to the caller with one reference.
MAPI_PROVIDER_API HRESULT MakeTable(std::unique_ptr<TableRows> rows, std::vector<ULONG> columns,
                                    ULONG sizeLimit, ComPtr<IUnknown> owner, IMAPITable** table);
// The same over rows made beforehand.
MAPI_PROVIDER_API HRESULT MakeTable(std::vector<std::unique_ptr<PropertySource>> rows,
                                    std::vector<ULONG> columns, ULONG sizeLimit,
                                    ComPtr<IUnknown> owner, IMAPITable** table);

}  // namespace mapi

#endif  // PLATFORM_MAPI_TABLE_H
