#include "imap_move_settling.h"

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "imap_move_journal.h"

namespace mapi {
namespace {

void Settle(imap::Connection& connection, const PendingMove& move, std::size_t textLimit) {
  if (connection.Select(move.source).uid_validity != move.uidValidity) return;
  const uint32_t uid = move.uid;
  const std::vector<imap::FetchedMessage> original =
      connection.Fetch(std::span<const uint32_t>(&uid, 1), textLimit);
  if (original.empty()) return;  // moved
  // Still in the source: done only if its copy came into the target since the move began.
  connection.Examine(move.target);
  std::vector<uint32_t> arrived;
  for (const uint32_t candidate : connection.SearchAll()) {
    if (candidate >= move.targetUidNext) arrived.push_back(candidate);
  }
  bool copied = false;
  for (const imap::FetchedMessage& message : connection.Fetch(arrived, textLimit)) {
    if (message.text == original.front().text) copied = true;
  }
  if (!copied) return;  // never moved: it stays where it is
  connection.Select(move.source);
  connection.ExpungeOne(move.uid);
}

}  // namespace

void SettlePendingMoves(imap::Connection& connection, const std::string& directory,
                        std::size_t textLimit) {
  for (const std::string& entry : PendingMoveEntries(directory)) {
    if (const std::optional<PendingMove> move = ReadPendingMove(entry)) {
      Settle(connection, *move, textLimit);
    }
    std::error_code error;
    std::filesystem::remove(entry, error);
  }
}

}  // namespace mapi
