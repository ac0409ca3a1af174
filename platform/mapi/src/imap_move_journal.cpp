/*
 * Keeps one small text file per message move, written before the move and removed after it.
 * RecordMove returns the path of the entry it wrote, and that path is the handle which ForgetMove
 * deletes and ReadPendingMove parses. Whatever PendingMoveEntries still finds in the directory was
 * recorded and not yet forgotten. Failures come back as empty strings, empty lists or nullopt.
 */
#include "imap_move_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace mapi {
namespace {

namespace fs = std::filesystem;

// Turns pairs of hex digits into bytes: "49" gives 4 * 16 + 9 = 73, the letter I. An odd length or
// any other character gives nothing, while an empty string gives an empty name.
std::optional<std::string> Unhex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // The check comes first because std::stoi throws on a character that is no digit.
    const int high = std::isxdigit(static_cast<unsigned char>(hex[i]))
                         ? std::stoi(hex.substr(i, 1), nullptr, 16)
                         : -1;
    const int low = std::isxdigit(static_cast<unsigned char>(hex[i + 1]))
                        ? std::stoi(hex.substr(i + 1, 1), nullptr, 16)
                        : -1;
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// A move's entry, as RecordMove leaves it; not one it was writing when it was stopped (that
// move never began).
bool IsPendingMove(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_regular_file(error) && entry.path().extension() != ".tmp";
}

}  // namespace

std::string RecordMove(const std::string& directory, const PendingMove& move) {
  if (directory.empty()) return {};
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) return {};
  fs::permissions(directory, fs::perms::owner_all, error);
  // The same message recorded again gets the same name, so its newer entry replaces the older one.
  const std::string entry = directory + "/" + std::to_string(move.uidValidity) + "-" +
                            std::to_string(move.uid) + "-" + HexName(move.source);
  const std::string temporary = entry + ".tmp";
  {
    std::ofstream file(temporary, std::ios::trunc);
    file << HexName(move.source) << " " << move.uidValidity << " " << move.uid << " "
         << HexName(move.target) << " " << move.targetUidNext << "\n";
    // Flushed before the check, so that a failed write shows in the stream's state.
    file.flush();
    if (!file) return {};
  }
  // The rename puts the entry in place whole: its final name never stands for a half-written line.
  if (::rename(temporary.c_str(), entry.c_str()) != 0) return {};
  return entry;
}

void ForgetMove(const std::string& entry) {
  // An empty name is what RecordMove gives when it wrote nothing.
  if (!entry.empty()) ::unlink(entry.c_str());
}

std::vector<std::string> PendingMoveEntries(const std::string& directory) {
  std::vector<std::string> entries;
  if (directory.empty()) return entries;
  std::error_code error;
  // A directory that cannot be opened sets `error` and yields no entries.
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    if (IsPendingMove(entry)) entries.push_back(entry.path().string());
  }
  return entries;
}

std::size_t PendingMoveCount(const std::string& directory) {
  return PendingMoveEntries(directory).size();
}

std::optional<PendingMove> ReadPendingMove(const std::string& entry) {
  std::ifstream file(entry);
  std::string source, target;
  PendingMove move;
  // The fields are read in the order RecordMove writes them; the hex form keeps blanks in mailbox
  // names from splitting a field.
  if (!(file >> source >> move.uidValidity >> move.uid >> target >> move.targetUidNext)) {
    return std::nullopt;
  }
  std::optional<std::string> sourceName = Unhex(source);
  std::optional<std::string> targetName = Unhex(target);
  // IMAP never gives a message the UID 0.
  if (!sourceName || !targetName || move.uid == 0) return std::nullopt;
  move.source = std::move(*sourceName);
  move.target = std::move(*targetName);
  return move;
}

}  // namespace mapi
