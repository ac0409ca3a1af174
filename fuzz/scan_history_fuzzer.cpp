// The scan history file on any bytes, as a crash, a full disk or an editor may leave it:
// reading never fails, every record read comes from one line of the file, and a scan appended
// after them keeps the last of them exactly as they were read, with the new one last.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scan_history.h"

namespace {

namespace fs = std::filesystem;

fs::path* state = nullptr;

std::size_t LineCount(const std::string& text) {
  if (text.empty()) return 0;
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
         (text.back() == '\n' ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::string path = (fs::temp_directory_path() / "corvane-fuzz-XXXXXX").string();
  if (::mkdtemp(path.data()) == nullptr) std::abort();
  state = new fs::path(path);
  ::setenv("XDG_STATE_HOME", path.c_str(), 1);
  fs::create_directories(*state / "corvane");
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(*state, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> path = ScanHistoryPath();
  if (!path || *path != (*state / "corvane" / "scans").string()) std::abort();
  std::ofstream(*path, std::ios::binary | std::ios::trunc) << text;

  const std::vector<ScanRecord> read = ReadScanHistory();
  if (read.size() > LineCount(text)) std::abort();

  const ScanRecord scan{1700000000, 3, 2, 1, true};
  std::string error;
  if (!AppendScanRecord(scan, &error)) std::abort();
  std::vector<ScanRecord> expected = read;
  expected.push_back(scan);
  if (expected.size() > kScanHistoryLength) {
    expected.erase(expected.begin(), expected.end() - kScanHistoryLength);
  }
  if (ReadScanHistory() != expected) std::abort();
  return 0;
}
