/*
 * Checks that subscribing a folder edits the subscriptions file in whichever of its two formats it
 * already has, under a lock file beside it. Each case compares the file's whole content, so a lost
 * entry, a duplicate or a change of format shows up.
 */
#include "maildir_subscriptions.h"

#include <gtest/gtest.h>

#include "test_maildir.h"

namespace mapi {
namespace {

using mapi_test::ReadFile;
using mapi_test::WriteFile;
namespace fs = std::filesystem;

TEST(Subscriptions, AFolderIsAddedOnceInTheFormatTheFileHas) {
  struct Case {
    const char* what;
    const char* before;  // nullptr: no file
    const char* folder;
    const char* after;
  };
  // Version 2 puts a tab between folder levels, so "Lists.Spam" is stored as "Lists\tSpam", while
  // the plain list keeps the dot. A tab inside a folder name would read as a level break in
  // version 2, so that name is not written.
  const Case cases[] = {
      {"no file: Dovecot 2.3's version 2", nullptr, "Lists.Spam", "V\t2\n\nLists\tSpam\n"},
      {"version 2", "V\t2\n\nSent\nLists\tdev\n", "Corvane", "V\t2\n\nSent\nLists\tdev\nCorvane\n"},
      {"version 2, already there", "V\t2\n\nCorvane\nSent\n", "Corvane", "V\t2\n\nCorvane\nSent\n"},
      {"plain list", "Sent\nLists.dev\n", "Lists.Spam", "Sent\nLists.dev\nLists.Spam\n"},
      {"plain list, already there", "Sent\nLists.Spam\n", "Lists.Spam", "Sent\nLists.Spam\n"},
      {"plain list without a last line end", "Sent", "Corvane", "Sent\nCorvane\n"},
      {"empty file: plain", "", "Corvane", "Corvane\n"},
      {"modified UTF-7 kept", "V\t2\n\n", "Entw&APw-rfe", "V\t2\n\nEntw&APw-rfe\n"},
      {"a tab in version 2: left out", "V\t2\n\nSent\n", "Work\tStuff", "V\t2\n\nSent\n"},
      {"a tab in the plain list", "Sent\n", "Work\tStuff", "Sent\nWork\tStuff\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.File(kSubscriptionsFile);
    if (c.before != nullptr) WriteFile(path, c.before);
    // The result is 0 even when nothing is added, as for a folder already listed or one left out.
    ASSERT_EQ(SubscribeFolder(dir.path().string(), c.folder), 0);
    EXPECT_EQ(ReadFile(path), c.after);
    EXPECT_FALSE(fs::exists(path + ".lock"));
  }
}

TEST(Subscriptions, WaitsForDovecotsLockAndTakesOverAStaleOne) {
  TempDir dir;
  const std::string path = dir.File(kSubscriptionsFile);
  WriteFile(path, "Sent\n");
  WriteFile(path + ".lock", "Sent\nhalf");
  EXPECT_EQ(SubscribeFolder(dir.path().string(), "Corvane"), EAGAIN);
  EXPECT_EQ(ReadFile(path), "Sent\n");
  // Backdating the lock makes it stale at once; the fresh one above gave EAGAIN and left the list
  // alone.
  fs::last_write_time(path + ".lock", fs::file_time_type::clock::now() - std::chrono::minutes(5));
  EXPECT_EQ(SubscribeFolder(dir.path().string(), "Corvane"), 0);
  // The "half" line from the abandoned lock file must not reach the list.
  EXPECT_EQ(ReadFile(path), "Sent\nCorvane\n");
}

}  // namespace
}  // namespace mapi
