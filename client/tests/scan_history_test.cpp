/*
 * Checks that scan records are appended to a file under the user's state directory, that the
 * oldest are dropped beyond a fixed number, and where that file lies when XDG_STATE_HOME cannot be
 * used.
 */
#include "scan_history.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/scoped_environment.h"
#include "testing/temp_dir.h"

namespace {

TEST(ScanHistoryTest, KeepsTheLastScansUnderTheStateDirectory) {
  TempDir dir;
  const ScopedEnvironment state("XDG_STATE_HOME", dir.File("state").c_str());
  EXPECT_EQ(ScanHistoryPath(), dir.File("state") + "/corvane/scans");
  // Neither the file nor its directory exists yet; that reads as an empty history, and the first
  // append has to make both.
  EXPECT_TRUE(ReadScanHistory().empty());
  std::vector<ScanRecord> written;
  for (int i = 0; i < 25; ++i) {
    // The first field differs in every record, so the comparison below shows which were kept and
    // in what order.
    const ScanRecord record{1700000000 + i, 10L + i, i % 3, i == 7 ? 1 : 0, i != 5};
    std::string error;
    ASSERT_TRUE(AppendScanRecord(record, &error)) << error;
    written.push_back(record);
  }
  const std::vector<ScanRecord> kept = ReadScanHistory();
  ASSERT_EQ(kept.size(), kScanHistoryLength);
  // The newest ones are kept, oldest first: the last record read is the one written with i = 24.
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), written.end() - kScanHistoryLength));
  EXPECT_EQ(std::filesystem::status(dir.File("state") + "/corvane").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  // Without XDG_STATE_HOME, under HOME; a relative XDG_STATE_HOME does not count.
  const ScopedEnvironment relative("XDG_STATE_HOME", "state");
  const ScopedEnvironment home("HOME", dir.File("home").c_str());
  EXPECT_EQ(ScanHistoryPath(), dir.File("home") + "/.local/state/corvane/scans");
  // Nothing was written under this path, so the records above do not show here.
  EXPECT_TRUE(ReadScanHistory().empty());
}

}  // namespace
