/*
 * Keeps a short text log of scan counts, which is rewritten whole for each new scan. RememberScan
 * reduces a scan's outcome to one record; AppendScanRecord reads the old records, adds the new
 * one, drops the oldest beyond the limit and renames a finished file over the old one. A reader
 * therefore finds either the old history or the new one, not a half-written file.
 */
#include "scan_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "state_directory.h"

namespace {

std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

}  // namespace

std::optional<std::string> ScanHistoryPath() {
  const std::optional<std::string> directory = StateDirectory();
  if (!directory) return std::nullopt;
  return *directory + "/scans";
}

std::vector<ScanRecord> ReadScanHistory() {
  std::vector<ScanRecord> records;
  const std::optional<std::string> path = ScanHistoryPath();
  if (!path) return records;
  std::ifstream file(*path);
  std::string text;
  while (std::getline(file, text)) {
    std::istringstream fields(text);
    ScanRecord record;
    int ran = 0;
    // All five numbers must parse for the line to count; text after them is ignored. A missing
    // file simply gives no lines. As appending writes back only what was read here, a line passed
    // over disappears from the file at the next scan.
    if (fields >> record.time >> record.unread >> record.moved >> record.failed >> ran) {
      record.ran = ran != 0;
      records.push_back(record);
    }
  }
  return records;
}

bool AppendScanRecord(const ScanRecord& record, std::string* error) {
  const std::optional<std::string> path = ScanHistoryPath();
  if (!path) {
    *error = "cannot keep the scan's counts: neither XDG_STATE_HOME nor HOME is set";
    return false;
  }
  std::vector<ScanRecord> records = ReadScanHistory();
  records.push_back(record);
  // With 20 records on file the new one makes 21, so the first, which is the oldest, is erased. A
  // longer file is cut to the limit in one go.
  if (records.size() > kScanHistoryLength) {
    records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(
                                                         records.size() - kScanHistoryLength));
  }
  std::string content;
  for (const ScanRecord& r : records) {
    content += std::to_string(r.time) + " " + std::to_string(r.unread) + " " +
               std::to_string(r.moved) + " " + std::to_string(r.failed) + " " +
               (r.ran ? "1" : "0") + "\n";
  }
  // In the same directory as the history, since rename cannot move a file across file systems.
  const std::string temporary = *path + ".new";
  // Reads errno for its sentence, so it has to be called before anything else changes it.
  const auto fail = [&](const char* what) {
    *error = std::string("cannot keep the scan's counts in ") + *path + ": " + what + ": " +
             std::strerror(errno);
    return false;
  };
  if (!MakeDirectories(DirectoryOf(*path))) return fail("cannot make its directory");
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail("cannot write");
  const bool written =
      ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  const int saved = errno;
  // The close is checked too, as some file systems report a failed write only then. It may
  // overwrite the errno of the write, hence the saved copy.
  if (::close(fd) != 0 || !written) {
    errno = written ? errno : saved;
    ::unlink(temporary.c_str());
    return fail("cannot write");
  }
  if (::rename(temporary.c_str(), path->c_str()) != 0) {
    ::unlink(temporary.c_str());
    return fail("cannot replace it");
  }
  return true;
}

void RememberScan(const ScanOutcome& outcome,
                  const std::function<void(const std::string&)>& report) {
  ScanRecord record;
  record.time = static_cast<std::int64_t>(std::time(nullptr));
  // An unknown Inbox count is stored as 0, the same as an Inbox with no unread mail.
  record.unread = outcome.inboxBefore ? outcome.inboxBefore->unread : 0;
  record.moved = outcome.moved;
  record.failed = static_cast<long>(outcome.failedMoves.size());
  record.ran =
      ScanSucceeded(outcome) || !outcome.failedMoves.empty() || !outcome.unreadable.empty();
  std::string error;
  if (!AppendScanRecord(record, &error)) report(error);
}
