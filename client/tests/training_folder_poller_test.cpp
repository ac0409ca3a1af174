/*
 * Checks how two readings of a folder are compared to find changes that the scans did not make. A
 * reading pairs the message count with the next UID, and both have to fit the reported moves. Each
 * row is compared with the same first reading, 10 messages and next UID 20.
 */
#include "training_folder_poller.h"

#include <gtest/gtest.h>

namespace {

FolderCount Reading(long messages, long nextUid) { return {"Mailbox/Junk", messages, 0, nextUid}; }

// What two readings of a folder say once the scans' own moves are taken out.
TEST(ChangedBeyondScanMovesTest, OnlyWhatTheScansMovesDoNotExplainIsAChange) {
  // Two moves in must give 12 and 22, two moves out 8 and 20, since only arrivals raise the next
  // UID. With one arrival and one departure the count stays 10, and only the UID 21 shows the
  // change.
  struct Case {
    const char* what;
    FolderCount after;
    ScanMoveDirection direction;
    long moves;
    bool changed;
  } cases[] = {
      {"nothing happened", Reading(10, 20), ScanMoveDirection::kNone, 0, false},
      {"another client filed one", Reading(11, 21), ScanMoveDirection::kNone, 0, true},
      {"one left (moved away, expunged)", Reading(9, 20), ScanMoveDirection::kNone, 0, true},
      {"one came and one left", Reading(10, 21), ScanMoveDirection::kNone, 0, true},
      {"the scan moved two in", Reading(12, 22), ScanMoveDirection::kInto, 2, false},
      {"the scan moved two in, another client one", Reading(13, 23), ScanMoveDirection::kInto, 2,
       true},
      {"the scan moved two in, one left", Reading(11, 22), ScanMoveDirection::kInto, 2, true},
      {"two moves in that the folder does not show", Reading(10, 20), ScanMoveDirection::kInto, 2,
       true},
      {"the scan moved two out of the Inbox", Reading(8, 20), ScanMoveDirection::kOutOf, 2, false},
      {"the scan moved two out, one arrived", Reading(9, 21), ScanMoveDirection::kOutOf, 2, true},
      {"moves elsewhere count nowhere else", Reading(10, 20), ScanMoveDirection::kNone, 2, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangedBeyondScanMoves(Reading(10, 20), c.after, c.direction, c.moves), c.changed)
        << c.what;
  }
}

}  // namespace
