#include "settings_key.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/scoped_registry.h"

namespace {

class SettingsKeyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(settings::OpenSettingsKey(&key_), ERROR_SUCCESS); }
  void TearDown() override { RegCloseKey(key_); }

  void Store(const char* name, DWORD type, const std::string& bytes) {
    ASSERT_EQ(RegSetValueEx(key_, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                            static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }

  ScopedRegistry registry_;
  HKEY key_ = nullptr;
};

TEST_F(SettingsKeyTest, KeyLivesUnderTheCurrentUser) {
  HKEY opened = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Orlenby\\Corvane", 0, KEY_READ, &opened),
            ERROR_SUCCESS);
  RegCloseKey(opened);
}

TEST_F(SettingsKeyTest, ReadingRuleForStrings) {
  using std::string;
  Store("plain", REG_SZ, string("C:\\x\0", 5));
  Store("expand", REG_EXPAND_SZ, string("%HOME%/x\0", 9));
  Store("no nul", REG_SZ, "abc");
  Store("binary", REG_BINARY, string("abc\0", 4));
  Store("longest", REG_SZ, string(259, 'a') + '\0');
  Store("too long", REG_SZ, string(300, 'a') + '\0');
  Store("inner nul", REG_SZ, string("ab\0cd\0", 6));

  EXPECT_EQ(settings::ReadString(key_, "plain"), "C:\\x");
  EXPECT_EQ(settings::ReadString(key_, "expand"), "%HOME%/x");  // used unexpanded
  EXPECT_EQ(settings::ReadString(key_, "no nul"), std::nullopt);
  EXPECT_EQ(settings::ReadString(key_, "binary"), std::nullopt);
  EXPECT_EQ(settings::ReadString(key_, "longest"), string(259, 'a'));
  EXPECT_EQ(settings::ReadString(key_, "too long"), std::nullopt);
  EXPECT_EQ(settings::ReadString(key_, "inner nul"), "ab");
  EXPECT_EQ(settings::ReadString(key_, "missing"), std::nullopt);
}

TEST_F(SettingsKeyTest, WrittenStringsIncludeTheirNul) {
  ASSERT_EQ(settings::WriteString(key_, "Spam Folder", "Mailbox/Corvane"), ERROR_SUCCESS);
  DWORD size = 0;
  ASSERT_EQ(RegQueryValueEx(key_, "Spam Folder", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(settings::ReadString(key_, "Spam Folder"), "Mailbox/Corvane");
}

TEST(NonSpamFolderValueName, IsTheLastComponent) {
  EXPECT_EQ(settings::NonSpamFolderValueName("Mailbox/Inbox"), "Inbox");
  EXPECT_EQ(settings::NonSpamFolderValueName("Archive/2024/Inbox"), "Inbox");
  EXPECT_EQ(settings::NonSpamFolderValueName("Inbox"), "Inbox");
}

}  // namespace
