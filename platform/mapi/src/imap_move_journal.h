// The journal of the IMAP store's moves, so that a move a kill or a dropped connection
// interrupted is finished or undone at the next logon and every message ends in exactly one
// mailbox.
//
// Before a move, one file per move in
//   ${XDG_STATE_HOME:-~/.local/state}/corvane/imap-moves/<account>/
// records the source mailbox, its UIDVALIDITY, the UID, the target mailbox and the target's
// UIDNEXT before the move; the file is removed once the move is done. Settling a pending move:
// the message gone from the source means the move was done; still there, it was done only if a
// message of the same text came into the target since (UID COPY made, its \Deleted and UID
// EXPUNGE not), and then the original is expunged, alone; else the move never happened and
// the message stays where it is (imap_move_settling.h, which needs the IMAP client; the journal
// itself does not, so that removing a profile can count its pending moves). A journal that cannot
// be written does not stop a move (the connection's own order still never leaves a message in no
// mailbox).
#ifndef PLATFORM_MAPI_IMAP_MOVE_JOURNAL_H
#define PLATFORM_MAPI_IMAP_MOVE_JOURNAL_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imap_account_directory.h"
#include "provider_api.h"

namespace mapi {

struct PendingMove {
  std::string source;
  uint32_t uidValidity = 0;
  uint32_t uid = 0;
  std::string target;
  uint32_t targetUidNext = 0;
};

// Records `move` before it is made; the name of its entry, empty when it could not be written.
MAPI_PROVIDER_API std::string RecordMove(const std::string& directory, const PendingMove& move);
MAPI_PROVIDER_API void ForgetMove(const std::string& entry);

// The entries of the moves the journal in `directory` holds that are not settled yet (none
// for an empty `directory`), and how many there are.
MAPI_PROVIDER_API std::vector<std::string> PendingMoveEntries(const std::string& directory);
std::size_t PendingMoveCount(const std::string& directory);

// The move an entry records; nothing when the entry cannot be read or makes no sense.
MAPI_PROVIDER_API std::optional<PendingMove> ReadPendingMove(const std::string& entry);

}  // namespace mapi

#endif  // PLATFORM_MAPI_IMAP_MOVE_JOURNAL_H
