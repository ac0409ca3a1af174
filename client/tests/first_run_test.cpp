/*
 * Tests of how PrepareFirstRun gets a user ready: it settles on a default mail profile, checks
 * that the add-in is registered, and adopts a spam folder found in the mail store. The fixture
 * gives each test a scoped registry and a HOME inside that registry's directory. A test arranges
 * profiles, Maildirs, registry values and MAILDIR, calls Prepare, then reads back the stored state
 * along with the collected notes and error text. A profile made on the way stays even when the
 * add-in check then fails. MaildirVariableWarning is tested without Prepare, on a profile created
 * directly.
 */
#include "first_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "addin_list.h"
#include "addin_registration.h"
#include "addin_settings.h"
#include "platform/mapi_profiles.h"
#include "registry_values.h"
#include "unregistered_addins.h"
#include "testing/scoped_environment.h"
#include "testing/scoped_registry.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Sets an environment variable for the life of the object, and puts the old value back.

class FirstRunTest : public ::testing::Test {
 protected:
  // Returns the path it was given, so a call can stand inside the expression that sets MAILDIR.
  // Directories that exist already are accepted, which lets two cases share one Maildir.
  fs::path MakeMaildir(const fs::path& path) {
    for (const char* part : {"cur", "new", "tmp"}) fs::create_directories(path / part);
    return path;
  }
  // Registers the Corvane add-in as far as the check looks: its class key and list entry.
  void MarkAddinRegistered() {
    // An ASSERT in this helper ends the helper alone; the test that called it runs on, with the
    // failure recorded.
    ScopedKey key;
    ASSERT_EQ(CreateKeyForWriting(HKEY_CLASSES_ROOT, kCorvaneAddin.progId + "\\CLSID", &key),
              ERROR_SUCCESS);
    ASSERT_EQ(WriteAddinListEntry({kCorvaneAddin.progId, 3, "Corvane", ""}), ERROR_SUCCESS);
  }
  bool Prepare() {
    // Notes pile up over several calls, so a test that counts them after more than one run has to
    // clear notes_ first.
    return PrepareFirstRun([this](const std::string& note) { notes_.push_back(note); }, &error_);
  }

  // The order of these members matters: home_ is built from the registry's directory and
  // homeVariable_ from home_. Destruction runs backwards, so the HOME override ends before the
  // registry and its directory go.
  ScopedRegistry registry_;
  const fs::path home_ = registry_.dir().path() / "home";
  ScopedEnvironment homeVariable_{"HOME", home_.string()};
  std::vector<std::string> notes_;
  std::string error_;
};

// MAILDIR decides when it holds a path; unset and empty both fall back to Maildir under HOME. The
// new Maildirs hold no spam folder, so the single note expected is the one about the profile.
TEST_F(FirstRunTest, MakesTheDefaultProfileForMaildirOrTheHomeMaildir) {
  MarkAddinRegistered();
  const struct {
    std::optional<std::string> maildirVariable;
    fs::path expected;
  } cases[] = {
      {registry_.dir().File("mail"), registry_.dir().path() / "mail"},
      {std::nullopt, home_ / "Maildir"},
      {"", home_ / "Maildir"},
  };
  for (const auto& c : cases) {
    // Without this the second case would find the first case's usable default and leave it alone.
    // The result is not checked, because the first pass has nothing to delete.
    DeleteProfile("Default");
    MakeMaildir(c.expected);
    // An empty optional stands for a variable that is not set, which differs from one set to "".
    const ScopedEnvironment maildir("MAILDIR", c.maildirVariable);
    notes_.clear();
    ASSERT_TRUE(Prepare()) << error_;
    EXPECT_EQ(GetDefaultProfile(), std::optional<std::string>("Default"));
    ASSERT_TRUE(ReadProfile("Default"));
    EXPECT_EQ(ReadProfile("Default")->maildir, c.expected.string());
    ASSERT_EQ(notes_.size(), 1u);
    EXPECT_THAT(notes_[0], HasSubstr(c.expected.string()));
  }
}

TEST_F(FirstRunTest, SaysHowToNameAMaildirWhenThereIsNone) {
  MarkAddinRegistered();
  // One case has no directory at all, the other has cur/ alone; both must be refused, so existence
  // of the path is not enough.
  fs::create_directories(registry_.dir().path() / "half" / "cur");  // no new/
  for (const std::string& maildir : {registry_.dir().File("none"), registry_.dir().File("half")}) {
    const ScopedEnvironment variable("MAILDIR", maildir);
    EXPECT_FALSE(Prepare());
    // The path is part of the expected text, so the message left from the first pass cannot
    // satisfy the second.
    EXPECT_THAT(error_, HasSubstr(maildir + " is not a Maildir"));
    EXPECT_THAT(error_, HasSubstr("corvane profile add"));
    // A refused Maildir must leave no profile behind, or the next run would find one that points
    // nowhere useful.
    EXPECT_THAT(ListProfiles(), IsEmpty());
  }
}

TEST_F(FirstRunTest, LeavesAUsableDefaultProfileAsItIs) {
  MarkAddinRegistered();
  ASSERT_EQ(CreateProfile("Work", "/srv/mail/work"), S_OK);
  ASSERT_EQ(SetDefaultProfile("Work"), S_OK);
  // A valid Maildir that differs from the profile's: if Prepare wrongly preferred MAILDIR, a
  // second profile or a changed default would show below.
  const ScopedEnvironment maildir("MAILDIR", MakeMaildir(registry_.dir().path() / "mail").string());
  ASSERT_TRUE(Prepare()) << error_;
  EXPECT_THAT(notes_, IsEmpty());
  EXPECT_EQ(GetDefaultProfile(), std::optional<std::string>("Work"));
  EXPECT_EQ(ListProfiles(), std::vector<std::string>{"Work"});
}

TEST_F(FirstRunTest, MakesAnExistingProfileNamedDefaultTheDefault) {
  MarkAddinRegistered();
  // The profile is created but not made the default by the test, so Prepare has to settle the
  // default itself. The name it would give a new profile is taken, and the stored path must
  // survive that.
  ASSERT_EQ(CreateProfile("Default", "/srv/mail/mine"), S_OK);
  const ScopedEnvironment maildir("MAILDIR", MakeMaildir(registry_.dir().path() / "mail").string());
  ASSERT_TRUE(Prepare()) << error_;
  EXPECT_EQ(GetDefaultProfile(), std::optional<std::string>("Default"));
  EXPECT_EQ(ReadProfile("Default")->maildir, "/srv/mail/mine") << "kept as it was";
}

TEST_F(FirstRunTest, SaysHowToRegisterTheAddinWhenItIsNotBesideTheProgram) {
  // MarkAddinRegistered is left out on purpose, while the Maildir is good, so the failure can come
  // from the add-in check alone.
  const ScopedEnvironment maildir("MAILDIR", MakeMaildir(registry_.dir().path() / "mail").string());
  EXPECT_FALSE(Prepare());
  EXPECT_THAT(error_, HasSubstr("the Corvane add-in is not registered"));
  EXPECT_THAT(error_, HasSubstr("corvane register --library"));
  EXPECT_EQ(GetDefaultProfile(), std::optional<std::string>("Default")) << "the profile stays";
}

// The spam folder the user's other mail programs use becomes the add-in's; the Maildir++
// folders below are made on disk and found through the store.
TEST_F(FirstRunTest, MakesTheSpamFolderOfOtherMailProgramsTheSpamFolder) {
  MarkAddinRegistered();
  // Names match whole and without regard to case. In Maildir++ a dot separates levels, so
  // ".Archive.Junk" is Junk inside Archive and does not count, while ".Junkyard" and ".My Spam"
  // merely contain a listed name. With both ".Spam" and ".Junk" present Junk is taken, although
  // Spam stands earlier in the case.
  const struct {
    std::vector<std::string> folders;  // Maildir++ directory names
    std::optional<std::string> spamFolder;
  } cases[] = {
      {{".Junk"}, "Mailbox/Junk"},
      {{".junk"}, "Mailbox/junk"},
      {{".SPAM"}, "Mailbox/SPAM"},
      {{".Junk E-mail"}, "Mailbox/Junk E-mail"},
      {{".junk email"}, "Mailbox/junk email"},
      {{".Bulk Mail"}, "Mailbox/Bulk Mail"},
      {{".Archive", ".Spam", ".Junk"}, "Mailbox/Junk"},  // the first name of the list wins
      {{".Archive.Junk", ".Junkyard", ".My Spam"}, std::nullopt},  // not beside the Inbox
      {{}, std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.folders));
    // A new directory for each case keeps the folders of earlier cases out of the search.
    const fs::path mail = MakeMaildir(registry_.dir().path() / ("mail" + std::to_string(n++)));
    for (const std::string& folder : c.folders) MakeMaildir(mail / folder);
    // From the second pass on, Default exists already; the case relies on this call succeeding and
    // pointing the profile at the new Maildir.
    ASSERT_EQ(CreateProfile("Default", mail.string()), S_OK);
    ASSERT_EQ(SetDefaultProfile("Default"), S_OK);
    // A spam folder that is set is kept, so the value stored by the previous case has to go or it
    // would hide this one's result.
    RegDeleteTree(HKEY_CURRENT_USER, kCorvaneSettingsKey);
    notes_.clear();
    ASSERT_TRUE(Prepare()) << error_;
    std::string error;
    const std::optional<AddinSettings> settings = ReadAddinSettings(&error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->spamFolder, c.spamFolder);
    if (c.spamFolder) {
      // The profile exists beforehand and earns no note, which leaves the spam folder's note as
      // the only one.
      ASSERT_EQ(notes_.size(), 1u);
      EXPECT_THAT(notes_[0], HasSubstr(*c.spamFolder + ", where your other mail programs"));
      // The training hint is worked out from the settings just read back, and must give the same
      // reason for the folder as the note did.
      EXPECT_THAT(FirstTrainingHint(*settings),
                  HasSubstr("the spam folder is " + *c.spamFolder +
                            ", where your other mail programs put spam"));
    } else {
      EXPECT_THAT(notes_, IsEmpty());
    }
  }
}

TEST_F(FirstRunTest, KeepsASpamFolderThatIsSetAlready) {
  MarkAddinRegistered();
  const fs::path mail = MakeMaildir(registry_.dir().path() / "mail");
  // A folder that would be adopted if nothing were set; without it the test would pass for the
  // wrong reason.
  MakeMaildir(mail / ".Junk");
  const ScopedEnvironment maildir("MAILDIR", mail.string());
  ScopedKey key;
  ASSERT_EQ(CreateKeyForWriting(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key), ERROR_SUCCESS);
  // Whatever its type: the add-in tells the user about a value it cannot use.
  for (const DWORD type : {REG_SZ, REG_DWORD}) {
    const char value[] = "Mailbox/Filtered";
    // As REG_SZ the value is 17 bytes, the 16 characters and the closing null; as REG_DWORD the
    // first 4 bytes of the same text serve as the number.
    ASSERT_EQ(
        RegSetValueEx(key.Get(), kSpamFolderValue, 0, type, reinterpret_cast<const BYTE*>(value),
                      type == REG_DWORD ? 4 : sizeof value),
        ERROR_SUCCESS);
    ASSERT_TRUE(Prepare()) << error_;
    DWORD stored = 0;
    // With no data buffer the query reports the type alone, which works for both kinds of value.
    ASSERT_EQ(RegQueryValueEx(key.Get(), kSpamFolderValue, nullptr, &stored, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(stored, type);
    if (type == REG_SZ) {
      EXPECT_EQ(ReadStringValue(key.Get(), kSpamFolderValue), "Mailbox/Filtered");
    }
  }
  // Mailbox/Corvane is none of the names adopted from other mail programs, so the hint leaves out
  // where the folder came from.
  EXPECT_THAT(FirstTrainingHint(AddinSettings{"Mailbox/Corvane", {}, "/x/training.dat"}),
              HasSubstr("put some spam in the spam folder Mailbox/Corvane first"));
}

TEST_F(FirstRunTest, AnAddinTheUserUnregisteredIsNotRegisteredAgainUntilRegistered) {
  const ScopedEnvironment maildir("MAILDIR", MakeMaildir(registry_.dir().path() / "mail").string());
  // The add-in is missing here as well, but the remembered choice must win: the error says it is
  // unregistered instead of reporting a failed attempt to register it.
  ASSERT_EQ(RememberUnregistered(kCorvaneAddin.progId), ERROR_SUCCESS);
  EXPECT_FALSE(Prepare());
  EXPECT_THAT(error_, HasSubstr("the Corvane add-in is unregistered"));
  EXPECT_THAT(error_, HasSubstr("`corvane register`"));

  // Registered again, it is no longer remembered; a missing one is then registered as on a
  // first run (which fails here only because no library is beside the test).
  ASSERT_EQ(ForgetUnregistered(kCorvaneAddin.progId), ERROR_SUCCESS);
  EXPECT_FALSE(WasUnregistered(kCorvaneAddin.progId));
  // Cleared so that the text matched below comes from the second run.
  error_.clear();
  EXPECT_FALSE(Prepare());
  EXPECT_THAT(error_, HasSubstr("cannot be registered from beside corvane"));
  EXPECT_EQ(ForgetUnregistered(kCorvaneAddin.progId), ERROR_SUCCESS) << "forgetting twice";
}

// The warning compares places, not spellings: a trailing slash or a detour through ".." still
// names the profile's own Maildir. A path that does not exist counts as different.
TEST_F(FirstRunTest, WarnsWhenMaildirNamesAnotherMaildirThanTheDefaultProfiles) {
  const fs::path mine = MakeMaildir(registry_.dir().path() / "mine");
  const fs::path other = MakeMaildir(registry_.dir().path() / "other");
  ASSERT_EQ(CreateProfile("Work", mine.string()), S_OK);
  ASSERT_EQ(SetDefaultProfile("Work"), S_OK);
  const struct {
    std::optional<std::string> maildirVariable;
    bool warned;
  } cases[] = {
      {std::nullopt, false},
      {"", false},
      {mine.string(), false},
      {mine.string() + "/", false},
      {(mine / ".." / "mine").string(), false},
      {other.string(), true},
      {(registry_.dir().path() / "missing").string(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maildirVariable.value_or("(unset)"));
    const ScopedEnvironment maildir("MAILDIR", c.maildirVariable);
    const std::optional<std::string> warning = MaildirVariableWarning();
    ASSERT_EQ(warning.has_value(), c.warned) << warning.value_or("");
    // Past this point the variable holds a value, since both cases that expect a warning set one;
    // that makes the dereference below valid.
    if (!warning) continue;
    EXPECT_THAT(*warning, HasSubstr("MAILDIR names " + *c.maildirVariable));
    EXPECT_THAT(*warning, HasSubstr("corvane opens " + mine.string()));
    EXPECT_THAT(*warning, HasSubstr("`corvane profile default NAME`"));
  }
  // Before the first run there is no profile to differ from: it makes one for $MAILDIR.
  ASSERT_EQ(DeleteProfile("Work"), S_OK);
  const ScopedEnvironment maildir("MAILDIR", other.string());
  EXPECT_FALSE(MaildirVariableWarning());
}

}  // namespace
