/*
 * Runs the add-in host against a fake add-in library that logs the calls it receives, so the tests
 * can compare whole call sequences. The fixture registers the library and a running application
 * object; a test then connects, reads the log with TakeLog and shuts down step by step or through
 * Shutdown. Messages from the host are gathered in reports_, which shows whether a failure was
 * told as well as survived.
 */
#include "addin_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "addin_list.h"
#include "addin_registration.h"
#include "application_object.h"
#include "fake_addin_fixture.h"
#include "inproc_server.h"
#include "platform/object_creation.h"
#include "registry_values.h"
#include "testing/scoped_registry.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Each test starts with the fake add-in registered but not connected, and with an empty log.
class AddinHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(RegisterAddin(library_.path(), kFakeAddin, &error)) << error;
    // Drops what registration logged, so the first entries a test reads come from its own calls.
    library_.TakeLog();
    // The fake add-in logs "application=running" on connection, which depends on this
    // registration.
    ASSERT_EQ(RegisterActiveObject(Application(), CLSID_OutlookApplication, 0, &registration_),
              S_OK);
  }
  void TearDown() override {
    // Zero means that Shutdown has already revoked it.
    if (registration_ != 0) RevokeActiveObject(registration_, nullptr);
    application_->DisconnectSinks();
  }

  _Application* Application() const { return application_.Get(); }

  void ConnectAll() {
    host_.ConnectAll(ReadAddinList(), Application(),
                     [this](const std::string& message) { reports_.push_back(message); });
  }
  // The shutdown as the mail client runs it.
  void Shutdown() {
    host_.DisconnectAll([this](const std::string& message) { reports_.push_back(message); });
    // Leaves 0 behind for TearDown to see.
    RevokeActiveObject(std::exchange(registration_, 0), nullptr);
    application_->DisconnectSinks();
    host_.UnloadAll();
  }

  // The order of these members matters: library_ is built in the directory of registry_, and since
  // members are destroyed in reverse, host_ goes before the application and the library it worked
  // with.
  ScopedRegistry registry_;
  FakeAddinLibrary library_{registry_.dir()};
  ComPtr<ApplicationObject> application_ = ApplicationObject::Create(ExplorerObject::Create());
  DWORD registration_ = 0;
  AddinHost host_;
  std::vector<std::string> reports_;
};

// Checks registration from both sides, the add-in list and the class lookup that leads from the
// ProgID to the library's path, and then that unregistering removes both.
TEST_F(AddinHostTest, RegistrationWritesTheClassAndTheListEntry) {
  EXPECT_TRUE(IsAddinRegistered(kFakeAddin));
  const std::vector<AddinListEntry> list = ReadAddinList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].progId, kFakeAddin.progId);
  EXPECT_EQ(list[0].loadBehavior, 3u);
  EXPECT_EQ(list[0].friendlyName, "Fake");
  EXPECT_EQ(list[0].description, "A fake add-in");
  std::string error;
  const std::optional<InprocServer> server = LocateInprocServer(kFakeAddin.progId, &error);
  ASSERT_TRUE(server) << error;
  EXPECT_EQ(server->path, library_.path().string());

  ASSERT_TRUE(UnregisterAddin(library_.path(), kFakeAddin, &error)) << error;
  EXPECT_FALSE(IsAddinRegistered(kFakeAddin));
  EXPECT_THAT(ReadAddinList(), IsEmpty());
  EXPECT_FALSE(LocateInprocServer(kFakeAddin.progId, &error));
  // SetUp emptied the log, so these entries come from UnregisterAddin alone: it loads the library,
  // calls its entry point and unloads it once it agrees.
  EXPECT_THAT(library_.TakeLog(),
              ElementsAre("loaded", "DllUnregisterServer", "DllCanUnloadNow S_OK", "unloaded"));
}

// Follows one add-in through its whole life, reading the log after connecting, after the events
// and after the shutdown, so each list holds just the calls of its own stage.
TEST_F(AddinHostTest, ConnectsAndShutsDownInTheSystemsOrder) {
  ConnectAll();
  EXPECT_THAT(reports_, IsEmpty());
  ASSERT_EQ(host_.Addins().size(), 1u);
  EXPECT_THAT(library_.TakeLog(),
              ElementsAre("loaded", "DllGetClassObject", "CreateInstance",
                          "QueryInterface _IDTExtensibility2",
                          "OnConnection mode=1 application=running instance=null custom=empty"));

  // The add-in's button and its NewMail sink reach it.
  const ComPtr<CommandBarObject> bar = application_->Explorer()->CommandBars().Find("FakeAddin");
  // An assertion, not an expectation, because the next lines dereference the result.
  ASSERT_TRUE(bar);
  ASSERT_TRUE(bar->Controls().FindButton("Fake Button"));
  EXPECT_EQ(bar->Controls().FindButton("Fake Button")->Click(), S_OK);
  EXPECT_EQ(application_->FireNewMail(), S_OK);
  // The first entry comes from Click, with the button and the cancel flag as its two arguments,
  // the second from FireNewMail, which passes none.
  EXPECT_THAT(library_.TakeLog(),
              ElementsAre("Invoke click 1 args=2", "Invoke application 61443 args=0"));

  Shutdown();
  EXPECT_THAT(reports_, IsEmpty());
  EXPECT_THAT(host_.Addins(), IsEmpty());
  // "destroyed" has to come before DllCanUnloadNow, since a library with a live object could not
  // agree to be unloaded.
  EXPECT_THAT(library_.TakeLog(), ElementsAre("OnBeginShutdown", "OnDisconnection mode=0",
                                              "destroyed", "DllCanUnloadNow S_OK", "unloaded"));
}

// Takes Shutdown apart to show which step frees the add-in's object when the add-in leaves its
// sinks subscribed.
TEST_F(AddinHostTest, SinksTheAddinForgotAreLetGoBeforeUnloading) {
  ::setenv("CORVANE_FAKE_ADDIN_FORGET_SINKS", "1", 1);
  ConnectAll();
  library_.TakeLog();
  // The missing "destroyed" is the point here: the host has released the object, but the
  // subscriptions still refer to it.
  host_.DisconnectAll([](const std::string&) {});
  EXPECT_THAT(library_.TakeLog(), ElementsAre("OnBeginShutdown", "OnDisconnection mode=0"))
      << "its sinks still hold the add-in object";
  application_->DisconnectSinks();
  // Letting go of the sinks drops the last references, while the library's code is still loaded to
  // run the destructor.
  EXPECT_THAT(library_.TakeLog(), ElementsAre("destroyed"));
  host_.UnloadAll();
  EXPECT_THAT(library_.TakeLog(), ElementsAre("DllCanUnloadNow S_OK", "unloaded"));
}

// The add-in's object is gone, yet the library answers S_FALSE, so the host must leave it loaded:
// the log ends without "unloaded".
TEST_F(AddinHostTest, KeepsALibraryLoadedThatIsStillInUse) {
  ::setenv("CORVANE_FAKE_ADDIN_BUSY", "1", 1);
  ConnectAll();
  library_.TakeLog();
  Shutdown();
  EXPECT_THAT(library_.TakeLog(), ElementsAre("OnBeginShutdown", "OnDisconnection mode=0",
                                              "destroyed", "DllCanUnloadNow S_FALSE"));
}

// Makes the fake add-in fail at one step after another. Each expected log stops at the failing
// step and goes on with the cleanup that step calls for: "destroyed" appears only from
// QueryInterface on, when there is an object to release.
TEST_F(AddinHostTest, ReportsEachFailedStepAndReleasesWhatItGot) {
  const struct {
    const char* step;
    const char* reported;
    std::vector<std::string> log;
  } cases[] = {
      {"DllGetClassObject",
       "DllGetClassObject failed with 0x80040111 (CLASS_E_CLASSNOTAVAILABLE)",
       {"loaded", "DllGetClassObject", "DllCanUnloadNow S_OK", "unloaded"}},
      {"CreateInstance",
       "creating its object failed with 0x8007000E (E_OUTOFMEMORY)",
       {"loaded", "DllGetClassObject", "CreateInstance", "DllCanUnloadNow S_OK", "unloaded"}},
      {"QueryInterface",
       "asking its object for _IDTExtensibility2 failed with 0x80004002",
       {"loaded", "DllGetClassObject", "CreateInstance", "QueryInterface _IDTExtensibility2",
        "destroyed", "DllCanUnloadNow S_OK", "unloaded"}},
      {"OnConnection",
       "OnConnection failed with 0x80004005 (E_FAIL)",
       {"loaded", "DllGetClassObject", "CreateInstance", "QueryInterface _IDTExtensibility2",
        "OnConnection mode=1 application=running instance=null custom=empty", "destroyed",
        "DllCanUnloadNow S_OK", "unloaded"}},
  };
  // The cases share one host and one library, which works because a failed connection leaves
  // neither an add-in nor a loaded library behind.
  for (const auto& c : cases) {
    ::setenv("CORVANE_FAKE_ADDIN_FAIL", c.step, 1);
    // ConnectAll appends to reports_, so without this the second case would count two.
    reports_.clear();
    ConnectAll();
    EXPECT_THAT(host_.Addins(), IsEmpty()) << c.step;
    ASSERT_EQ(reports_.size(), 1u) << c.step;
    EXPECT_THAT(reports_[0], HasSubstr("cannot load the add-in Corvane.FakeAddin.1 from " +
                                       library_.path().string()));
    EXPECT_THAT(reports_[0], HasSubstr(c.reported));
    EXPECT_EQ(library_.TakeLog(), c.log) << c.step;
  }
}

// Covers two ways of not being found: a class whose library file is missing, and a list entry
// whose ProgID has no class at all.
TEST_F(AddinHostTest, ReportsAnAddinThatCannotBeFound) {
  ASSERT_EQ(WriteAddinListEntry({"Nowhere.Addin.1", 3, "Nowhere", ""}), ERROR_SUCCESS);
  {
    // The block ends the key's scope before the host reads the registry.
    ScopedKey key;
    ASSERT_EQ(
        CreateKeyForWriting(HKEY_CLASSES_ROOT,
                            "CLSID\\{3F2A9C11-5B7E-4D20-9A61-0C4E8B27D355}\\InprocServer32", &key),
        ERROR_SUCCESS);
    // A null value name writes the key's default value, which is where COM looks for the path of
    // an in-process server. The fake add-in's registration now points to a file that does not
    // exist.
    ASSERT_EQ(WriteStringValue(key.Get(), nullptr, (registry_.dir().path() / "gone.so").string()),
              ERROR_SUCCESS);
  }
  ConnectAll();
  // Two reports show that the first failure did not keep the host from trying the second entry.
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_THAT(reports_[0], HasSubstr("cannot load the add-in Corvane.FakeAddin.1 from " +
                                     (registry_.dir().path() / "gone.so").string()));
  EXPECT_THAT(reports_[1], HasSubstr("the class Nowhere.Addin.1 is not registered"));
  EXPECT_THAT(host_.Addins(), IsEmpty());
}

// Rewrites the same list entry with one load behavior after another; being skipped is not a
// failure, so nothing is reported.
TEST_F(AddinHostTest, LoadsOnlyAddinsMarkedToLoadAtStartup) {
  for (const DWORD loadBehavior : {0u, 2u, 8u}) {
    ASSERT_EQ(WriteAddinListEntry({kFakeAddin.progId, loadBehavior, "Fake", ""}), ERROR_SUCCESS);
    ConnectAll();
    EXPECT_THAT(host_.Addins(), IsEmpty()) << loadBehavior;
    EXPECT_THAT(reports_, IsEmpty()) << loadBehavior;
  }
  // Read once after the loop: the library was not even loaded for any of the three values.
  EXPECT_THAT(library_.TakeLog(), IsEmpty());
}

}  // namespace
