/*
 * Runs MailClient from Start to Stop with a real add-in library loaded, and checks what the
 * add-in, other users of the application class and the user get to see. The fake add-in logs each
 * call it receives, and TakeLog empties that log, so a test compares just the calls since it last
 * looked. Start needs a default profile it can log on to before it loads add-ins; an add-in that
 * fails is reported and left out, while a failed logon ends the start.
 */
#include "mail_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fake_addin_fixture.h"
#include "platform/mapi_profiles.h"
#include "platform/object_creation.h"
#include "registry_values.h"
#include "testing/mail_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Whatever serves the mail client's application class now, as an add-in finds it.
ComPtr<_Application> RunningApplication() {
  // The result code is not needed: the pointer stays null when nothing serves the class, and that
  // is what the callers test.
  ComPtr<_Application> application;
  CoCreateInstance(CLSID_OutlookApplication, nullptr, CLSCTX_SERVER, _Application::iid,
                   application.PutVoid());
  return application;
}

class MailClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(RegisterAddin(library_.path(), kFakeAddin, &error)) << error;
    // Drops what registering may have logged, so the tests see only what the client causes.
    library_.TakeLog();
  }

  // library_ puts its copy and log into the directory of mail_, and client_ reports into reports_.
  // client_ is declared last and so destroyed first, while the library, its log and reports_ are
  // still there.
  MailFixture mail_;
  FakeAddinLibrary library_{mail_.dir()};
  std::vector<std::string> reports_;
  MailClient client_{[this](const std::string& message) { reports_.push_back(message); }};
};

TEST_F(MailClientTest, ServesItsApplicationToTheAddinsWhileItRuns) {
  ASSERT_TRUE(client_.Start());
  EXPECT_THAT(reports_, IsEmpty());
  ASSERT_TRUE(client_.Session());
  const ComPtr<_Application> running = RunningApplication();
  ASSERT_TRUE(running);
  // The add-ins must get the client's own object, not a second application; the cast makes both
  // sides the same interface pointer, so the addresses can be compared.
  EXPECT_EQ(running.Get(), static_cast<_Application*>(&client_.Application()));
  ASSERT_EQ(client_.Addins().Addins().size(), 1u);
  EXPECT_THAT(library_.TakeLog(),
              ElementsAre("loaded", "DllGetClassObject", "CreateInstance",
                          "QueryInterface _IDTExtensibility2",
                          "OnConnection mode=1 application=running instance=null custom=empty"));

  client_.Stop();
  // The order is the point: the add-in is disconnected, then destroyed, then asked whether it can
  // go, and only then unloaded. Unloading any earlier would leave calls pointing into code that is
  // gone.
  EXPECT_THAT(library_.TakeLog(), ElementsAre("OnBeginShutdown", "OnDisconnection mode=0",
                                              "destroyed", "DllCanUnloadNow S_OK", "unloaded"));
  EXPECT_FALSE(RunningApplication());
  EXPECT_FALSE(client_.Session());
  EXPECT_THAT(reports_, IsEmpty());
}

TEST_F(MailClientTest, LetsGoOfTheSinksAnAddinLeftBeforeUnloadingIt) {
  ::setenv("CORVANE_FAKE_ADDIN_FORGET_SINKS", "1", 1);
  ASSERT_TRUE(client_.Start());
  library_.TakeLog();
  client_.Stop();
  // The same lines as for an add-in that cleans up after itself: sinks left behind change neither
  // the order nor the S_OK.
  EXPECT_THAT(library_.TakeLog(), ElementsAre("OnBeginShutdown", "OnDisconnection mode=0",
                                              "destroyed", "DllCanUnloadNow S_OK", "unloaded"));
}

TEST_F(MailClientTest, RunsWithoutAnAddinThatFailsToConnect) {
  ::setenv("CORVANE_FAKE_ADDIN_FAIL", "OnConnection", 1);
  ASSERT_TRUE(client_.Start());
  // The failure costs one report and the add-in's place in the list, but Start still succeeds and
  // the application is served.
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_THAT(reports_[0], HasSubstr("OnConnection failed with 0x80004005 (E_FAIL)"));
  EXPECT_THAT(client_.Addins().Addins(), IsEmpty());
  EXPECT_TRUE(RunningApplication());
}

TEST_F(MailClientTest, ReportsWhyItCannotLogOn) {
  // The rows run in order on the same client and nothing is put back between them: the first
  // removes the fixture's profile, and each later one sets a new default of its own.
  const struct {
    const char* what;
    std::function<void()> arrange;
    const char* reported;
  } cases[] = {
      {"no default", [] { DeleteProfile("Test"); }, "there is none"},
      {"a default that is not there",
       [] {
         // Writes the registry value directly, to name as the default a profile that was never
         // made.
         ScopedKey profiles;
         CreateKeyForWriting(HKEY_CURRENT_USER, kMapiProfilesKey, &profiles);
         WriteStringValue(profiles.Get(), "DefaultProfile", "Gone");
       },
       "\"Gone\": it does not exist"},
      {"a Maildir that is not there",
       [this] {
         // File only names a path; no directory is made there, so the profile exists and its
         // Maildir does not.
         CreateProfile("Missing", mail_.dir().File("Missing"));
         SetDefaultProfile("Missing");
       },
       "its Maildir"},
  };
  for (const auto& c : cases) {
    c.arrange();
    reports_.clear();
    EXPECT_FALSE(client_.Start()) << c.what;
    ASSERT_EQ(reports_.size(), 1u) << c.what;
    EXPECT_THAT(reports_[0], HasSubstr("cannot log on to the default mail profile")) << c.what;
    EXPECT_THAT(reports_[0], HasSubstr(c.reported)) << c.what;
    // A failed start must not leave the application class served, or an add-in would find a client
    // without a session.
    EXPECT_FALSE(RunningApplication()) << c.what;
  }
  EXPECT_THAT(library_.TakeLog(), IsEmpty()) << "no add-in is loaded without a session";
}

}  // namespace
