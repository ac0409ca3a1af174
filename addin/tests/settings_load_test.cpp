#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "addin_test_support.h"
#include "settings_key.h"
#include "storewick_binding.h"
#include "testing/mail_fixture.h"
#include "vodiv_erezi.h"

namespace {

namespace fs = std::filesystem;

class SettingsLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(storewick::OpenDefaultMessageStore(mail_.session(), store_.Put()), S_OK);
    ASSERT_EQ(VodivErezi::Create(nullptr, IVodivErezi::iid, part_.PutVoid()), S_OK);
    addin_ = static_cast<VodivErezi*>(part_.Get());
    addin_->m_pStore = store_.Get();
    addin_->m_strProductName = "Corvane";
  }
  HKEY Settings(const char* subkey = nullptr) {
    std::string path = "Software\\Orlenby\\Corvane";
    if (subkey != nullptr) path += std::string("\\") + subkey;
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                   &key, nullptr);
    return key;
  }

  // The value's type and bytes, or nothing.
  std::optional<std::pair<DWORD, std::string>> Value(const char* name, const char* subkey = nullptr) {
    HKEY key = Settings(subkey);
    char data[1024];
    DWORD size = sizeof data;
    DWORD type = REG_NONE;
    const LONG result = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return std::nullopt;
    return std::make_pair(type, std::string(data, size));
  }

  void Store(const char* name, DWORD type, const std::string& bytes, const char* subkey = nullptr) {
    HKEY key = Settings(subkey);
    RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                  static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
  }

  static std::string Sz(const std::string& text) { return text + '\0'; }

  MailFixture mail_;
  fs::path home_ = mail_.dir().path() / "home";
  ScopedHome scopedHome_{home_};
  RecordedMessageBoxes recorded_;
  const std::vector<RecordedBox>& boxes_ = recorded_.boxes();
  ComPtr<IMsgStore> store_;
  ComPtr<IVodivErezi> part_;
  VodivErezi* addin_ = nullptr;
};

TEST_F(SettingsLoadTest, FirstStartEstablishesEveryDefault) {
  ASSERT_TRUE(addin_->LoadSettings());
  const std::string trainingFile = (home_ / "Documents" / "Corvane" / "training.dat").string();
  EXPECT_EQ(addin_->m_strTrainingFile, trainingFile);
  EXPECT_EQ(Value("Training File"), std::make_pair(REG_SZ, Sz(trainingFile)));
  EXPECT_TRUE(fs::is_directory(home_ / "Documents" / "Corvane"));
  const DWORD hundred = 100;
  EXPECT_EQ(Value("Table Read Size"),
            std::make_pair(REG_DWORD, std::string(reinterpret_cast<const char*>(&hundred), 4)));
  EXPECT_EQ(addin_->m_fSpamThreshold, 0.9f);
  EXPECT_FALSE(Value("Spam Threshold"));
  EXPECT_FALSE(Value("NonSpam Bias"));
  EXPECT_FALSE(Value("Combination Max"));
  EXPECT_EQ(Value("MAPI Profile"), std::make_pair(REG_SZ, Sz("Test")));
  EXPECT_EQ(addin_->m_strMapiProfile, "Test");
  EXPECT_EQ(Value("Spam Folder"), std::make_pair(REG_SZ, Sz("Mailbox/Corvane")));
  EXPECT_TRUE(fs::is_directory(mail_.FolderPath("Corvane") / "new"));
  EXPECT_EQ(Value("Inbox", "NonSpam Folders"), std::make_pair(REG_SZ, Sz("Mailbox/Inbox")));
  EXPECT_EQ(addin_->m_nonSpamFolders, std::list<std::string>{"Mailbox/Inbox"});
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SettingsLoadTest, StoredValuesAreReadByTheirRules) {
  Store("Training File", REG_SZ, Sz(std::string(300, 'x')));  // too long: absent
  Store("Spam Threshold", REG_DWORD, [] {
    const float f = 0.75f;
    return std::string(reinterpret_cast<const char*>(&f), 4);
  }());
  Store("Table Read Size", REG_BINARY, std::string("\x07\x00", 2));
  Store("MAPI Profile", REG_EXPAND_SZ, Sz("%PROFILE%"));
  Store("Spam Folder", REG_SZ, Sz("Mailbox/Gone"));  // taken without a lookup
  Store("Work", REG_SZ, Sz("Mailbox/Work"), "NonSpam Folders");
  ASSERT_TRUE(addin_->LoadSettings());
  EXPECT_EQ(addin_->m_strTrainingFile, (home_ / "Documents" / "Corvane" / "training.dat").string());
  EXPECT_EQ(addin_->m_fSpamThreshold, 0.75f);
  EXPECT_EQ(addin_->m_nTableReadSize, 7u);  // two bytes copied over the low end of 100
  EXPECT_EQ(Value("Table Read Size")->first, REG_DWORD);
  EXPECT_EQ(addin_->m_strMapiProfile, "%PROFILE%");
  EXPECT_EQ(addin_->m_strSpamFolder, "Mailbox/Gone");
  EXPECT_EQ(addin_->m_nonSpamFolders, std::list<std::string>{"Mailbox/Work"});
}

TEST_F(SettingsLoadTest, ReloadRebuildsTheFolderList) {
  Store("Work", REG_SZ, Sz("Mailbox/Work"), "NonSpam Folders");
  Store("Inbox", REG_SZ, Sz("Mailbox/Inbox"), "NonSpam Folders");
  ASSERT_TRUE(addin_->LoadSettings());
  HKEY folders = Settings("NonSpam Folders");
  RegDeleteValue(folders, "Work");
  RegCloseKey(folders);
  addin_->m_fSpamThreshold = 0.5f;
  ASSERT_TRUE(addin_->LoadSettings());
  EXPECT_EQ(addin_->m_nonSpamFolders, std::list<std::string>{"Mailbox/Inbox"});
  EXPECT_EQ(addin_->m_fSpamThreshold, 0.5f);  // absent threshold: the one held stays
}

TEST_F(SettingsLoadTest, MissingProfileWithoutSheetCancelsSilently) {
  HKEY profiles = nullptr;
  RegOpenKeyEx(HKEY_CURRENT_USER, settings::kProfilesKey, 0, KEY_READ | KEY_WRITE, &profiles);
  RegDeleteValue(profiles, "DefaultProfile");
  RegCloseKey(profiles);
  EXPECT_FALSE(addin_->LoadSettings());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(Value("MAPI Profile"));
}

TEST_F(SettingsLoadTest, SpamFolderThatCannotBeMadeUnloads) {
  WriteTextFile(mail_.FolderPath("Corvane"), "a file where the folder would go");
  EXPECT_FALSE(addin_->LoadSettings());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            "A spam folder must be selected for Corvane to work properly.  Corvane will now unload.");
  EXPECT_EQ(boxes_[0].caption, "Corvane");
  EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_OK));
}

TEST_F(SettingsLoadTest, NoNonSpamFolderUnloads) {
  Store("Spam Folder", REG_SZ, Sz("Mailbox/Corvane"));
  addin_->m_pStore = nullptr;  // a store that cannot name its receive folder
  EXPECT_FALSE(addin_->LoadSettings());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "You must specify at least one nonspam folder.  Corvane will now unload.");
}

}  // namespace
