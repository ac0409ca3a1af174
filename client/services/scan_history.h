// The last scans' counts, kept by the client for `corvane stats` in a small text file under
// the XDG state directory: $XDG_STATE_HOME/corvane/scans, or ~/.local/state/corvane/scans.
// One line per scan, oldest first: the time (seconds since the epoch), the unread messages of
// the Inbox before it, the messages moved, the messages that could not be moved, and 1 when
// the scan ran or 0 when it did not.
#ifndef CLIENT_COMMANDS_SCAN_HISTORY_H
#define CLIENT_COMMANDS_SCAN_HISTORY_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "summaries.h"

struct ScanRecord {
  std::int64_t time = 0;
  long unread = 0;
  long moved = 0;
  long failed = 0;
  bool ran = false;

  friend bool operator==(const ScanRecord&, const ScanRecord&) = default;
};

inline constexpr std::size_t kScanHistoryLength = 20;

// The file's path; nothing when neither XDG_STATE_HOME (absolute) nor HOME is set.
std::optional<std::string> ScanHistoryPath();

// The records kept, oldest first; lines that do not read as records are passed over.
std::vector<ScanRecord> ReadScanHistory();

// Adds `record`, keeping the last kScanHistoryLength. The file is replaced whole (a new file
// renamed over it), its directory made (mode 0700) when missing. False, with `*error` a
// sentence, when it cannot be written.
bool AppendScanRecord(const ScanRecord& record, std::string* error);

// Keeps what `outcome` says of a scan that just ended (a scan that ran or failed to move some
// messages counts as run); a history that cannot be kept is told to `report`, and nothing else
// depends on it.
void RememberScan(const ScanOutcome& outcome,
                  const std::function<void(const std::string&)>& report);

#endif  // CLIENT_COMMANDS_SCAN_HISTORY_H
