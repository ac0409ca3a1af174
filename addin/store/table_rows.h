// HasEntryId, EntryIdOf: rows of a contents table whose only column is PR_ENTRYID (read into a
// RowSet, platform/mapi_memory.h).
#ifndef ADDIN_TABLE_ROWS_H
#define ADDIN_TABLE_ROWS_H

#include <optional>
#include <string>

#include "platform/mapi.h"
#include "platform/mapi_memory.h"

// Whether the first column of `row` holds an entry identifier.
inline bool HasEntryId(const SRow& row) {
  return row.cValues >= 1 && row.lpProps[0].ulPropTag == PR_ENTRYID;
}

// The entry identifier in the first column of `row`, or nothing when the row has none.
inline std::optional<std::string> EntryIdOf(const SRow& row) {
  if (!HasEntryId(row)) return std::nullopt;
  const SBinary& id = row.lpProps[0].Value.bin;
  return std::string(reinterpret_cast<const char*>(id.lpb), id.cb);
}

#endif  // ADDIN_TABLE_ROWS_H
