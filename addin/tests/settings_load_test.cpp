/*
 * Runs settings::LoadSettings against a registry and a mail store set up for the test, and checks
 * where a load leaves its results: the values in memory, the values stored, the message boxes and
 * the event log. A test typically stores or deletes values, calls Load and compares. The values,
 * the filter and the repair belong to the fixture and are handed to each load, so a second Load in
 * the same test starts from what the first one left. Several tests rely on this: they load once to
 * put the defaults in place and then disturb one of them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "addin_test_support.h"
#include "corvane_events.h"
#include "platform/event_log.h"
#include "platform/registry_testing.h"
#include "options_sheet.h"
#include "settings_key.h"
#include "settings_load.h"
#include "settings_test_support.h"
#include "storewick_binding.h"
#include "testing/mail_fixture.h"
#include "testing/scoped_permission_checks.h"

namespace {

namespace fs = std::filesystem;

class SettingsLoadTest : public ::testing::Test, protected SettingsValues {
 protected:
  // The store is opened here and not in a member initializer so that a failure can be asserted,
  // which also keeps the test body from running without a store.
  void SetUp() override {
    ASSERT_EQ(storewick::OpenDefaultMessageStore(mail_.session(), store_.Put()), S_OK);
    loadedFrom_ = store_.Get();
  }
  // A load as the connection starts it, with the options sheet shown when a setting is missing.
  bool Load() {
    // The context is built anew for each call, so a test that changes loadedFrom_ affects its next
    // load.
    const settings::LoadContext context{
        loadedFrom_, "Corvane", [](OptionsPageSet pages) { return ShowOptions(nullptr, pages); }};
    return settings::LoadSettings(context, values_, filter_, repair_);
  }
  // Creates the key when it is absent, so it cannot be used to test whether a key exists. The
  // caller closes the handle.
  HKEY Settings(const char* subkey = nullptr) {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, Path(subkey).c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                   nullptr, &key, nullptr);
    return key;
  }

  // Leaves the key itself in place, even when its last value goes. Through Settings it also
  // creates an absent subkey.
  void Delete(const char* name, const char* subkey = nullptr) {
    HKEY key = Settings(subkey);
    RegDeleteValue(key, name);
    RegCloseKey(key);
  }

  // Returns an AssertionResult and not a bool, so that a failed EXPECT_TRUE prints both strings.
  static ::testing::AssertionResult Contains(const std::string& text, const std::string& part) {
    if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" does not hold \"" << part << "\"";
  }

  // The order of the members matters, as they are built from top to bottom: home_ is a path inside
  // the directory of mail_, scopedHome_ takes home_, and boxes_ refers into recorded_.
  MailFixture mail_;
  fs::path home_ = mail_.dir().path() / "home";
  ScopedHome scopedHome_{home_};
  RecordedMessageBoxes recorded_;
  const std::vector<RecordedBox>& boxes_ = recorded_.boxes();
  ComPtr<IMsgStore> store_;
  // Borrowed from store_, which keeps the reference. A test may set it to null to load without a
  // store.
  IMsgStore* loadedFrom_ = nullptr;
  settings::Values values_;
  Quastor filter_;
  // Holds a value after a load refused a stored setting: the options page that mends it and the
  // text of the problem.
  std::optional<settings::SettingsRepair> repair_;
};

TEST_F(SettingsLoadTest, FirstStartEstablishesEveryDefault) {
  ASSERT_TRUE(Load());
  const std::string trainingFile = (home_ / "Documents" / "Corvane" / "training.dat").string();
  EXPECT_EQ(values_.trainingFile, trainingFile);
  EXPECT_EQ(Get("Training File"), std::make_pair(REG_SZ, Sz(trainingFile)));
  EXPECT_TRUE(fs::is_directory(home_ / "Documents" / "Corvane"));
  // The stored bytes are compared with those of a DWORD in memory, so the check holds in either
  // byte order.
  const DWORD hundred = 100;
  EXPECT_EQ(Get("Table Read Size"),
            std::make_pair(REG_DWORD, std::string(reinterpret_cast<const char*>(&hundred), 4)));
  EXPECT_EQ(values_.spamThreshold, 0.9f);
  // The defaults of the filter's numbers are held in memory only. The training file, read size,
  // profile and folders are written to the registry as well.
  EXPECT_FALSE(Get("Spam Threshold"));
  EXPECT_FALSE(Get("NonSpam Bias"));
  EXPECT_FALSE(Get("Combination Max"));
  EXPECT_EQ(Get("MAPI Profile"), std::make_pair(REG_SZ, Sz("Test")));
  EXPECT_EQ(values_.mapiProfile, "Test");
  EXPECT_EQ(Get("Spam Folder"), std::make_pair(REG_SZ, Sz("Mailbox/Corvane")));
  // The folder is made in the mail store too, not just named in the registry; its "new" directory
  // shows that.
  EXPECT_TRUE(fs::is_directory(mail_.FolderPath("Corvane") / "new"));
  EXPECT_EQ(Get("Inbox", "NonSpam Folders"), std::make_pair(REG_SZ, Sz("Mailbox/Inbox")));
  EXPECT_EQ(values_.nonSpamFolders, std::list<std::string>{"Mailbox/Inbox"});
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SettingsLoadTest, StoredValuesAreReadByTheirRules) {
  // The lengths, 300 and 5000 characters, are there to go past a buffer of fixed size: a load that
  // used a short one would cut the string or fail.
  const std::string trainingFile = "/data/" + std::string(300, 't') + "/training.dat";
  const std::string spamFolder = "Mailbox/" + std::string(5000, 's');
  Set("Training File", REG_SZ, Sz(trainingFile));  // long strings are read whole
  Set("Spam Threshold", REG_BINARY, Bytes(0.75f));
  Set("Table Read Size", REG_DWORD, Bytes(DWORD{500}));
  // An expandable string is accepted as a string, but its %PROFILE% is kept as written and not
  // replaced from the environment.
  Set("MAPI Profile", REG_EXPAND_SZ, Sz("%PROFILE%"));
  Set("Spam Folder", REG_SZ, Sz(spamFolder));  // taken without a lookup
  Set("Work", REG_SZ, Sz("Mailbox/Work"), "NonSpam Folders");
  // Here the name of the value is long as well as its data, since the folder list is read by
  // enumerating names.
  Set(std::string(300, 'w').c_str(), REG_SZ, Sz("Mailbox/" + std::string(5000, 'w')),
      "NonSpam Folders");
  ASSERT_TRUE(Load());
  EXPECT_EQ(values_.trainingFile, trainingFile);
  EXPECT_EQ(values_.spamThreshold, 0.75f);
  EXPECT_EQ(values_.tableReadSize, 500u);
  EXPECT_EQ(values_.mapiProfile, "%PROFILE%");
  EXPECT_EQ(values_.spamFolder, spamFolder);
  EXPECT_EQ(values_.nonSpamFolders,
            (std::list<std::string>{"Mailbox/Work", "Mailbox/" + std::string(5000, 'w')}));
  // Nothing that was there has been replaced.
  EXPECT_EQ(Get("Training File"), std::make_pair(REG_SZ, Sz(trainingFile)));
  EXPECT_EQ(Get("Spam Folder"), std::make_pair(REG_SZ, Sz(spamFolder)));
  EXPECT_EQ(Get("Table Read Size"), std::make_pair(REG_DWORD, Bytes(DWORD{500})));
  EXPECT_TRUE(boxes_.empty());
}

// Each stored value on its own: used; or refused without being replaced, the load stopped
// with a message box and an event that name the value and how to mend it, and the page that
// mends it kept for the options command; or, for the filter's own values of another type and
// a nonspam folder that is no string, ignored with one warning that names it.
TEST_F(SettingsLoadTest, NumbersAndStringsOfTheWrongKindStopTheLoadOrAreIgnored) {
  enum Outcome { kUsed, kRefused, kIgnored };
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
    Outcome outcome;
    const char* text = nullptr;  // what the message or warning says
    const char* subkey = nullptr;
  };
  // The page expected in the repair: the filter's three numbers share one page, the spam folder
  // has its own, and the other names fall to the general page.
  const auto pageOf = [](const std::string& name) {
    if (name == "Spam Threshold" || name == "NonSpam Bias" || name == "Combination Max") {
      return OptionsPage::kFilter;
    }
    return name == "Spam Folder" ? OptionsPage::kFolder : OptionsPage::kGeneral;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  // The numbers sit on both sides of each limit: 0.5 and 1 are used while 0.49 and 1.01 are
  // refused, and 50 and 2000000000 are used while 49 and 2000000001 are refused. Other rows have
  // the right size but the wrong type, such as "0.9" as a string, which is 4 bytes with its NUL,
  // as many as a float. The byte counts in the texts include that NUL: "Mailbox/Work" is 12
  // characters and 13 bytes.
  const Case cases[] = {
      {"Spam Threshold", REG_BINARY, Bytes(0.5f), kUsed},
      {"Spam Threshold", REG_BINARY, Bytes(1.0f), kUsed},
      {"Spam Threshold", REG_BINARY, Bytes(0.49f), kRefused, "REG_BINARY data holding 0.49"},
      {"Spam Threshold", REG_BINARY, Bytes(1.01f), kRefused, "REG_BINARY data holding 1.01"},
      {"Spam Threshold", REG_BINARY, Bytes(nan), kRefused, "REG_BINARY data holding nan"},
      {"Spam Threshold", REG_DWORD, Bytes(0.9f), kRefused, "is REG_DWORD data of 4 bytes"},
      {"Spam Threshold", REG_SZ, Sz("0.9"), kRefused, "is REG_SZ data of 4 bytes"},
      {"Spam Threshold", REG_BINARY, Bytes(0.9), kRefused, "is REG_BINARY data of 8 bytes"},
      {"Table Read Size", REG_DWORD, Bytes(DWORD{50}), kUsed},
      {"Table Read Size", REG_DWORD, Bytes(DWORD{2000000000}), kUsed},
      {"Table Read Size", REG_DWORD, Bytes(DWORD{0}), kRefused, "REG_DWORD data holding 0"},
      {"Table Read Size", REG_DWORD, Bytes(DWORD{49}), kRefused, "REG_DWORD data holding 49"},
      {"Table Read Size", REG_DWORD, Bytes(DWORD{2000000001}), kRefused, "holding 2000000001"},
      {"Table Read Size", REG_BINARY, std::string("\x07\x00", 2), kRefused,
       "REG_BINARY data of 2 bytes"},
      {"Table Read Size", REG_SZ, Sz("100"), kRefused, "is REG_SZ data of 4 bytes"},
      {"Combination Max", REG_DWORD, Bytes(DWORD{1}), kUsed},
      {"Combination Max", REG_DWORD, Bytes(DWORD{0xFFFFFFFF}), kUsed},
      {"Combination Max", REG_DWORD, Bytes(DWORD{0}), kRefused, "REG_DWORD data holding 0"},
      {"Combination Max", REG_BINARY, Bytes(DWORD{15}), kIgnored, "is REG_BINARY data of 4 bytes"},
      {"NonSpam Bias", REG_BINARY, Bytes(-3.5f), kUsed},
      {"NonSpam Bias", REG_BINARY, Bytes(0.0f), kUsed},
      {"NonSpam Bias", REG_BINARY, Bytes(nan), kRefused, "REG_BINARY data holding nan"},
      {"NonSpam Bias", REG_BINARY, Bytes(infinity), kRefused, "REG_BINARY data holding inf"},
      {"NonSpam Bias", REG_DWORD, Bytes(DWORD{2}), kIgnored, "is REG_DWORD data of 4 bytes"},
      {"NonSpam Bias", REG_BINARY, std::string(2, '\0'), kIgnored, "is REG_BINARY data of 2 bytes"},
      {"Training File", REG_BINARY, Sz("/x/training.dat"), kRefused,
       "is REG_BINARY data of 16 bytes"},
      {"Training File", REG_SZ, "/x/training.dat", kRefused,
       "REG_SZ data without a closing NUL byte"},
      {"MAPI Profile", REG_DWORD, Bytes(DWORD{1}), kRefused, "is REG_DWORD data of 4 bytes"},
      {"Spam Folder", REG_DWORD, Bytes(DWORD{1}), kRefused, "is REG_DWORD data of 4 bytes"},
      {"Work", REG_BINARY, Sz("Mailbox/Work"), kIgnored, "is REG_BINARY data of 13 bytes",
       "NonSpam Folders"},
      {"Work", REG_DWORD, Bytes(DWORD{1}), kIgnored, "is REG_DWORD data of 4 bytes",
       "NonSpam Folders"},
  };
  ASSERT_TRUE(Load());  // the defaults are in place
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + (c.text != nullptr ? c.text : "used"));
    Set(c.name, c.type, c.bytes, c.subkey);
    // The recorded boxes pile up over the cases, so each case compares with the count before its
    // load. The events are captured afresh in each turn.
    const std::size_t boxesBefore = boxes_.size();
    ScopedEventLogCapture events;
    const bool loaded = Load();
    const std::string key = "HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane" +
                            (c.subkey != nullptr ? "\\" + std::string(c.subkey) : "");
    if (c.outcome != kRefused) {
      EXPECT_TRUE(loaded);
      // A refused case before this one left a repair behind, so this also shows that a load that
      // succeeds clears it.
      EXPECT_FALSE(repair_);
      EXPECT_EQ(boxes_.size(), boxesBefore);
      if (c.name == std::string("Spam Threshold")) {
        // Comparing bytes asks for exactly the stored number, with no rounding allowed.
        EXPECT_EQ(Bytes(values_.spamThreshold), c.bytes);
      }
      if (c.name == std::string("Table Read Size")) {
        EXPECT_EQ(Bytes(values_.tableReadSize), c.bytes);
      }
    }
    if (c.outcome == kUsed) {
      EXPECT_TRUE(events.records().empty());
    }
    if (c.outcome == kIgnored) {
      ASSERT_EQ(events.records().size(), 1u);
      const EventRecord& warning = events.records()[0];
      EXPECT_EQ(warning.type, EVENTLOG_WARNING_TYPE);
      EXPECT_EQ(warning.eventId, static_cast<DWORD>(kEventSettingInvalid));
      EXPECT_TRUE(Contains(warning.text, "The value \"" + std::string(c.name) + "\" under " + key));
      EXPECT_TRUE(Contains(warning.text, c.text));
      EXPECT_TRUE(Contains(warning.text, "It is ignored."));
      // The folder that the first load stored is still listed, so passing over a bad value does
      // not cost the good ones beside it.
      EXPECT_EQ(values_.nonSpamFolders, std::list<std::string>{"Mailbox/Inbox"});
    }
    if (c.outcome == kRefused) {
      EXPECT_FALSE(loaded);
      ASSERT_EQ(boxes_.size(), boxesBefore + 1);
      const RecordedBox& box = boxes_.back();
      EXPECT_EQ(box.caption, "Corvane Initialization");
      EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONERROR));
      EXPECT_TRUE(Contains(box.text, "The value \"" + std::string(c.name) + "\" under " + key));
      EXPECT_TRUE(Contains(box.text, c.text));
      EXPECT_TRUE(Contains(box.text, "'corvane options'"));
      EXPECT_TRUE(Contains(box.text, "'corvane reg export <file>'"));
      EXPECT_TRUE(Contains(box.text, "'corvane reg import <file>'"));
      ASSERT_EQ(events.records().size(), 1u);
      EXPECT_EQ(events.records()[0].type, EVENTLOG_ERROR_TYPE);
      EXPECT_EQ(events.records()[0].eventId, static_cast<DWORD>(kEventSettingInvalid));
      // The box and the event carry the same text, and so does the repair below.
      EXPECT_EQ(events.records()[0].text, box.text);
      ASSERT_TRUE(repair_);
      EXPECT_EQ(repair_->page, pageOf(c.name));
      EXPECT_EQ(repair_->problem, box.text);
    }
    EXPECT_EQ(Get(c.name, c.subkey), std::make_pair(c.type, c.bytes));  // never replaced
    // Takes the case's value away so that it cannot disturb the next one. Where the setting has a
    // stored default, the next load writes it again.
    Delete(c.name, c.subkey);
  }
}

TEST_F(SettingsLoadTest, ARefusalSaysWhatTheValueMustBe) {
  ScopedEventLogCapture events;
  // The data has the right size and only the type is wrong, yet the sentence gives the whole rule:
  // type, size and range.
  Set("Spam Threshold", REG_DWORD, Bytes(DWORD{1}));
  EXPECT_FALSE(Load());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            "The value \"Spam Threshold\" under HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane is "
            "REG_DWORD data of 4 bytes, but it must be REG_BINARY data of 4 bytes holding a number "
            "from 0.5 to 1. Set it with 'corvane options', or with 'corvane reg export <file>', an "
            "editor and 'corvane reg import <file>'.");
}

// Another process in the middle of a write: the settings are read all the same, and only a
// default that has to be written fails, with the registry's own sentence.
TEST_F(SettingsLoadTest, ALockedRegistryIsReadAndNothingIsWritten) {
  // Stores every default first, so that the load under the lock below has nothing to write and can
  // succeed.
  ASSERT_TRUE(Load());
  const std::string locked = "The registry database " + mail_.dir().File("registry.db") +
                             " cannot be written: another program has kept it locked for too "
                             "long.";
  // Limits how long a write waits for the lock, as each case below has to sit through that wait
  // before its load fails.
  RegSetBusyTimeoutForTesting(50);
  {
    ASSERT_TRUE(RegHoldWriteLockForTesting());
    EXPECT_TRUE(Load());
    EXPECT_TRUE(boxes_.empty());
    RegReleaseWriteLockForTesting();
  }
  struct Case {
    const char* what;
    std::function<void()> remove;
    std::function<bool()> stillAbsent;
  };
  // Each case takes away something that the next load must write again: a single value, the folder
  // list, or the whole tree.
  const Case cases[] = {
      {"an absent value", [&] { Delete("Table Read Size"); },
       [&] { return !Get("Table Read Size"); }},
      {"an absent folder list",
       [&] { RegDeleteTree(HKEY_CURRENT_USER, "Software\\Orlenby\\Corvane\\NonSpam Folders"); },
       [&] { return !Get("Inbox", "NonSpam Folders"); }},
      {"an absent key", [&] { RegDeleteTree(HKEY_CURRENT_USER, "Software\\Orlenby"); },
       [&] {
         // Opens the key directly because Settings would create it and so spoil the check.
         HKEY key = nullptr;
         return RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Orlenby", 0, KEY_READ, &key) ==
                ERROR_FILE_NOT_FOUND;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The removal is a write too, so it has to come before the lock is taken.
    c.remove();
    ASSERT_TRUE(RegHoldWriteLockForTesting());
    const std::size_t boxesBefore = boxes_.size();
    ScopedEventLogCapture events;
    EXPECT_FALSE(Load());
    // Released before the assertions: a failed ASSERT leaves the test at once and would otherwise
    // leave the registry locked. The last load of the case needs it free as well.
    RegReleaseWriteLockForTesting();
    ASSERT_EQ(boxes_.size(), boxesBefore + 1);
    EXPECT_EQ(boxes_.back().text, locked);
    EXPECT_EQ(boxes_.back().caption, "Corvane Initialization");
    ASSERT_EQ(events.records().size(), 1u);
    EXPECT_EQ(events.records()[0].text, locked);
    EXPECT_EQ(events.records()[0].eventId, static_cast<DWORD>(kEventSettingInvalid));
    EXPECT_TRUE(c.stillAbsent());
    ASSERT_TRUE(Load());  // unlocked, the defaults are written again
  }
}

// A registry in a directory that cannot be written, without the write-ahead log that opening it
// must then make: the registry's own sentence, not a question for a profile, and nothing
// written.
TEST_F(SettingsLoadTest, ARegistryThatCannotBeOpenedIsReportedAsItIs) {
  ASSERT_TRUE(Load());
  // Gives the load a default to write; that it is still absent at the end shows that nothing was
  // written.
  Delete("Table Read Size");
  RegResetForTesting();  // the next call opens the database afresh
  const fs::path directory = mail_.dir().path();
  for (const char* file : {"registry.db-wal", "registry.db-shm"}) fs::remove(directory / file);
  const fs::perms before = fs::status(directory).permissions();
  // Without write permission no file can be made in the directory, while the database in it can
  // still be found and read.
  fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
  ScopedEventLogCapture events;
  // Starts as true, so the check below passes only if the load itself returned false.
  bool loaded = true;
  std::string registryError;
  {
    ScopedPermissionChecks checks;
    loaded = Load();
    // Fetched straight after the load, before another registry call can replace the last error.
    registryError = RegLastDatabaseError();
  }
  // Restored before the first assertion, so that a failure cannot leave the directory read-only,
  // and so that the Get at the end can open the registry again.
  fs::permissions(directory, before);
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(Contains(registryError, mail_.dir().File("registry.db")));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, registryError);
  EXPECT_EQ(boxes_[0].caption, "Corvane Initialization");
  ASSERT_EQ(events.records().size(), 1u);
  EXPECT_EQ(events.records()[0].text, registryError);
  EXPECT_FALSE(Get("Table Read Size"));
}

TEST_F(SettingsLoadTest, ReloadRebuildsTheFolderList) {
  Set("Work", REG_SZ, Sz("Mailbox/Work"), "NonSpam Folders");
  Set("Inbox", REG_SZ, Sz("Mailbox/Inbox"), "NonSpam Folders");
  ASSERT_TRUE(Load());
  HKEY folders = Settings("NonSpam Folders");
  RegDeleteValue(folders, "Work");
  RegCloseKey(folders);
  // Differs from the default of 0.9, so a load that put the default back would show.
  values_.spamThreshold = 0.5f;
  ASSERT_TRUE(Load());
  EXPECT_EQ(values_.nonSpamFolders, std::list<std::string>{"Mailbox/Inbox"});
  EXPECT_EQ(values_.spamThreshold, 0.5f);  // absent threshold: the one held stays
}

TEST_F(SettingsLoadTest, MissingProfileWithoutSheetCancelsSilently) {
  HKEY profiles = nullptr;
  // Without a default profile the load has no name to fall back on and has to ask through the
  // options sheet. Nothing is chosen there, which counts as a cancel: no message, and no profile
  // stored.
  RegOpenKeyEx(HKEY_CURRENT_USER, settings::kProfilesKey, 0, KEY_READ | KEY_WRITE, &profiles);
  RegDeleteValue(profiles, "DefaultProfile");
  RegCloseKey(profiles);
  EXPECT_FALSE(Load());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(Get("MAPI Profile"));
}

TEST_F(SettingsLoadTest, SpamFolderThatCannotBeMadeUnloads) {
  // A plain file at the folder's path keeps the directory from being created. The load then fails
  // with a message of its own, under another caption and without the error icon of a refused
  // value.
  WriteTextFile(mail_.FolderPath("Corvane"), "a file where the folder would go");
  EXPECT_FALSE(Load());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(
      boxes_[0].text,
      "A spam folder must be selected for Corvane to work properly.  Corvane will now unload.");
  EXPECT_EQ(boxes_[0].caption, "Corvane");
  EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_OK));
}

TEST_F(SettingsLoadTest, NoNonSpamFolderUnloads) {
  // With the spam folder already stored, the nonspam list is the one check left to fail, so a
  // single box is expected.
  Set("Spam Folder", REG_SZ, Sz("Mailbox/Corvane"));
  loadedFrom_ = nullptr;  // a store that cannot name its receive folder
  EXPECT_FALSE(Load());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            "You must specify at least one nonspam folder.  Corvane will now unload.");
}

// The nonspam check runs although the spam folder check failed: one load tells of both, and
// establishes what it can.
TEST_F(SettingsLoadTest, BothFolderChecksRunWhateverTheFirstGives) {
  WriteTextFile(mail_.FolderPath("Corvane"), "a file where the folder would go");
  // An entry that is in memory but not in the registry. It must be gone after the load although
  // the load fails, because the list is rebuilt from what is stored.
  values_.nonSpamFolders = {"Mailbox/Stale"};
  EXPECT_FALSE(Load());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Contains(boxes_[0].text, "A spam folder must be selected"));
  EXPECT_EQ(Get("Inbox", "NonSpam Folders"), std::make_pair(REG_SZ, Sz("Mailbox/Inbox")));
  EXPECT_EQ(values_.nonSpamFolders, std::list<std::string>{"Mailbox/Inbox"});

  // Now the spam folder is stored with the wrong type, and the folder list holds a value of the
  // wrong type beside the good one. The failed load reports both, in the order of the checks:
  // first the refusal, then the warning.
  Set("Spam Folder", REG_DWORD, Bytes(DWORD{1}));
  Set("Odd", REG_DWORD, Bytes(DWORD{1}), "NonSpam Folders");
  // Begins after the first load, so only the events of the second are counted.
  ScopedEventLogCapture events;
  EXPECT_FALSE(Load());
  ASSERT_EQ(events.records().size(), 2u);
  EXPECT_TRUE(Contains(events.records()[0].text, "\"Spam Folder\""));
  EXPECT_TRUE(Contains(events.records()[1].text, "\"Odd\""));
  EXPECT_EQ(events.records()[1].type, EVENTLOG_WARNING_TYPE);
}

// The default nonspam value is named after the Inbox, unless a value passed over has that
// name: it is left as it is, beside the default.
TEST_F(SettingsLoadTest, TheDefaultNonSpamValueLeavesAValuePassedOverAsItIs) {
  // Registry names are compared without regard to case, so writing "Inbox" would replace this
  // "inbox". The default goes under "Inbox (2)" instead, and the odd value keeps its type and its
  // 4 bytes.
  Set("inbox", REG_DWORD, Bytes(DWORD{7}), "NonSpam Folders");
  ASSERT_TRUE(Load());
  EXPECT_EQ(values_.nonSpamFolders, std::list<std::string>{"Mailbox/Inbox"});
  EXPECT_EQ(All("NonSpam Folders"),
            (std::vector<std::pair<std::string, std::string>>{{"inbox", Bytes(DWORD{7})},
                                                              {"Inbox (2)", Sz("Mailbox/Inbox")}}));
}

}  // namespace
