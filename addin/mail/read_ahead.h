// ReadAhead: the messages of a contents table in the table's order, their texts read ahead.
#ifndef ADDIN_READ_AHEAD_H
#define ADDIN_READ_AHEAD_H

#include <functional>

#include "message_text.h"
#include "platform/mapi.h"

// Reads `table` (PR_ENTRYID its first column) in batches of `batchSize` rows, until QueryRows
// fails or gives no row, and calls `visit` for every row in the table's order with the text
// of its message in `store`. Every message of a batch is queued before the first of them is
// visited, so the texts are read on threads of their own while `visit` works (see
// MessageTextPipeline); `visit` still sees exactly what reading one message after the other
// would show it. A row without an entry identifier is visited with a text that is kGone, and
// nothing is read for it. `beforeBatch` is asked before each QueryRows. S_OK when the table
// ran out; S_FALSE when `beforeBatch` or `visit` said to stop (returned false); QueryRows'
// own failure when it failed, every row before it visited: the caller tells a table that
// could be read no further from a store out of reach.
HRESULT ReadAhead(IMAPITable* table, ULONG batchSize, IMsgStore* store,
                  const std::function<bool()>& beforeBatch,
                  const std::function<bool(const SRow& row, MessageText text)>& visit);

#endif  // ADDIN_READ_AHEAD_H
