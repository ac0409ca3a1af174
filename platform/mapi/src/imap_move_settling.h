// Settling the moves that the journal (imap_move_journal.h) holds, at each connection of an
// IMAP store, before anyone reads a table: each message ends in exactly one mailbox.
#ifndef PLATFORM_MAPI_IMAP_MOVE_SETTLING_H
#define PLATFORM_MAPI_IMAP_MOVE_SETTLING_H

#include <cstddef>
#include <string>

#include "platform/imap/connection.h"

namespace mapi {

// Settles every pending move of the journal in `directory` on `connection` (texts compared up
// to `textLimit` bytes). Throws imap::Error when the server fails; what is settled is
// forgotten.
void SettlePendingMoves(imap::Connection& connection, const std::string& directory,
                        std::size_t textLimit);

}  // namespace mapi

#endif  // PLATFORM_MAPI_IMAP_MOVE_SETTLING_H
