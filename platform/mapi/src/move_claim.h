// The name under which a move across file systems holds its claimed message in the source
// folder's tmp/ (see maildir_transfer.h): it records all that a recovery needs to finish or
// undo the move, so that no other file has to be written, or can be lost, on the way.
#ifndef PLATFORM_MAPI_MOVE_CLAIM_H
#define PLATFORM_MAPI_MOVE_CLAIM_H

#include <optional>
#include <string>
#include <string_view>

#include "maildir_message_file.h"

namespace mapi {

// Every claim name starts with it; nothing else in a tmp/ does.
inline constexpr std::string_view kClaimPrefix = "corvane-claim,";

// What a claim name records.
struct MoveClaim {
  MessageDirectory directory = MessageDirectory::kNew;
  std::string target;        // the target folder's directory, relative to the source folder's
  std::string targetUnique;  // the unique name in the target; empty: the original one
  std::string name;          // the original file name

  friend bool operator==(const MoveClaim&, const MoveClaim&) = default;
};

// "corvane-claim,<new|cur>,<target>,<target unique>,<name>", the two middle fields with '%',
// ',' and '/' escaped as %XX.
std::string ClaimFileName(const MoveClaim& claim);
// The claim a name records; nothing for a name that is not a well-formed claim.
std::optional<MoveClaim> ParseClaimFileName(std::string_view fileName);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MOVE_CLAIM_H
