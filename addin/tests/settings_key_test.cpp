/*
 * Opens the settings key in a registry scoped to each test, checks where the key lives and how
 * strings are stored in it, and checks how a value name is taken from a folder path.
 */
#include "settings_key.h"

#include <gtest/gtest.h>

#include <string>

#include "settings_reading.h"
#include "testing/scoped_registry.h"

namespace {

class SettingsKeyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(settings::OpenSettingsKey(&key_), ERROR_SUCCESS); }
  void TearDown() override { RegCloseKey(key_); }

  ScopedRegistry registry_;
  HKEY key_ = nullptr;
};

TEST_F(SettingsKeyTest, KeyLivesUnderTheCurrentUser) {
  HKEY opened = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Orlenby\\Corvane", 0, KEY_READ, &opened),
            ERROR_SUCCESS);
  RegCloseKey(opened);
}

TEST_F(SettingsKeyTest, WrittenStringsIncludeTheirNul) {
  ASSERT_EQ(settings::WriteString(key_, "Spam Folder", "Mailbox/Corvane"), ERROR_SUCCESS);
  DWORD size = 0;
  ASSERT_EQ(RegQueryValueEx(key_, "Spam Folder", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  // The 15 characters of the path and the closing NUL make 16 bytes; the reader below gives the
  // text back without the NUL.
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(settings::KeyReader(key_, "k").String("Spam Folder").value, "Mailbox/Corvane");
}

TEST(NonSpamFolderValueName, IsTheLastComponent) {
  EXPECT_EQ(settings::NonSpamFolderValueName("Mailbox/Inbox"), "Inbox");
  EXPECT_EQ(settings::NonSpamFolderValueName("Archive/2024/Inbox"), "Inbox");
  EXPECT_EQ(settings::NonSpamFolderValueName("Inbox"), "Inbox");
}

}  // namespace
