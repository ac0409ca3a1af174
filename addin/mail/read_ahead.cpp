/*
 * Feeds a contents table through one pipeline, batch after batch: the first loop queues a batch's
 * messages, the second hands each row to visit with its text. Returning early drops what is still
 * queued, since the pipeline ends with the function.
 */
#include "read_ahead.h"

#include <optional>
#include <string>
#include <utility>

#include "message_text_pipeline.h"
#include "table_rows.h"

HRESULT ReadAhead(IMAPITable* table, ULONG batchSize, IMsgStore* store,
                  const std::function<bool()>& beforeBatch,
                  const std::function<bool(const SRow& row, MessageText text)>& visit) {
  MessageTextPipeline texts(
      [store](const std::string& entryId) { return ReadMessageText(store, entryId); });
  for (;;) {
    if (!beforeBatch()) return S_FALSE;
    RowSet rows;
    const HRESULT queried = table->QueryRows(static_cast<LONG>(batchSize), 0, rows.Put());
    if (FAILED(queried)) return queried;
    if (rows->cRows == 0) return S_OK;
    for (ULONG i = 0; i < rows->cRows; ++i) {
      if (std::optional<std::string> entryId = EntryIdOf(rows->aRow[i])) {
        texts.Add(std::move(*entryId));
      }
    }
    for (ULONG i = 0; i < rows->cRows; ++i) {
      const SRow& row = rows->aRow[i];
      MessageText text{MessageReading::kGone, "", ""};
      // Takes must match the Adds above row for row, or texts would go to the wrong messages.
      if (HasEntryId(row)) text = texts.Take();
      if (!visit(row, std::move(text))) return S_FALSE;
    }
  }
}
