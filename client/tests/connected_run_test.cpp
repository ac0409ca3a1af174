/*
 * Runs ConnectMailClient against a fake add-in that reports one chosen event, set through an
 * environment variable as the event id, a space and the message. An invalid setting must stop the
 * connection, while another error is only recorded and the client is still returned.
 */
#include "connected_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "addin_list.h"
#include "addin_registration.h"
#include "corvane_events.h"
#include "fake_addin_fixture.h"
#include "registry_values.h"
#include "testing/mail_fixture.h"

namespace {

using ::testing::HasSubstr;

class ConnectedRunTest : public ::testing::Test {
 protected:
  // Registers the fake add-in, then gives the Corvane add-in a CLSID key and a list entry.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(RegisterAddin(library_.path(), kFakeAddin, &error)) << error;
    // The first run finds the Corvane add-in registered as far as it looks.
    ScopedKey key;
    ASSERT_EQ(CreateKeyForWriting(HKEY_CLASSES_ROOT, kCorvaneAddin.progId + "\\CLSID", &key),
              ERROR_SUCCESS);
    ASSERT_EQ(WriteAddinListEntry({kCorvaneAddin.progId, 0, "Corvane", ""}), ERROR_SUCCESS);
  }

  // Must stay before `library_`, whose initializer uses its directory; members are initialized in
  // order of declaration.
  MailFixture mail_;
  FakeAddinLibrary library_{mail_.dir()};
  std::ostringstream lines_;
};

TEST_F(ConnectedRunTest, ASettingAnAddinCannotUseStopsTheCommandWithItsMessage) {
  const std::string message =
      "the value \"Spam Threshold\" is 7; set it with `corvane options` or `corvane reg import`";
  ::setenv("CORVANE_FAKE_ADDIN_REPORT",
           (std::to_string(kEventSettingInvalid) + " " + message).c_str(), 1);
  // Created before connecting, so that it hears what the add-in reports meanwhile.
  const CommandEvents events(lines_);
  EXPECT_FALSE(ConnectMailClient(events));
  EXPECT_EQ(lines_.str(), "FakeAddin: error: " + message + "\n");
}

TEST_F(ConnectedRunTest, OtherErrorsLeaveTheConnectionToTheCommand) {
  ::setenv("CORVANE_FAKE_ADDIN_REPORT",
           (std::to_string(kEventTrainingDataDamaged) + " training data damaged at line 3").c_str(),
           1);
  const CommandEvents events(lines_);
  const std::unique_ptr<MailClient> client = ConnectMailClient(events);
  ASSERT_TRUE(client);
  // The error was heard and counted, yet a client came back.
  EXPECT_EQ(events.Errors(kEventTrainingDataDamaged), 1);
  client->Stop();
}

}  // namespace
