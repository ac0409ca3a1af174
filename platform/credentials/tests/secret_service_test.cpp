// libsecret against gnome-keyring on a private session bus, and against no Secret Service.
#include "platform/credentials/secret_service.h"

#include <gtest/gtest.h>

#include "testing/scoped_environment.h"
#include "testing/secret_service_daemon.h"
#include "testing/temp_dir.h"

namespace credentials {
namespace {

const AccountId kAlice{"alice", "imap.example.org", 993};

class SecretServiceTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (!SecretServiceDaemon::Installed()) return;
    daemon_ = new SecretServiceDaemon();
    daemon_->Use();
  }
  static void TearDownTestSuite() {
    delete daemon_;
    daemon_ = nullptr;
  }
  void SetUp() override {
    if (daemon_ == nullptr)
      GTEST_SKIP() << "dbus-daemon or gnome-keyring is not installed (scripts/install-deps.sh)";
  }
  static SecretServiceDaemon* daemon_;
};
SecretServiceDaemon* SecretServiceTest::daemon_ = nullptr;

TEST_F(SecretServiceTest, KeepsAndFindsAPasswordByItsAccount) {
  SecretService& secrets = DesktopSecretService();
  SecretService::Found none = secrets.Find(kAlice);
  EXPECT_TRUE(none.answered);
  EXPECT_FALSE(none.password);

  ASSERT_TRUE(secrets.Keep(kAlice, "first"));
  ASSERT_TRUE(secrets.Keep(kAlice, "second"));  // in place of the first
  SecretService::Found found = secrets.Find(kAlice);
  EXPECT_TRUE(found.answered);
  EXPECT_EQ(found.password, "second");
  // Each of user, host and port tells accounts apart.
  for (const AccountId& other :
       {AccountId{"bob", "imap.example.org", 993}, AccountId{"alice", "example.org", 993},
        AccountId{"alice", "imap.example.org", 143}}) {
    EXPECT_FALSE(secrets.Find(other).password);
  }
}

TEST(NoSecretServiceTest, IsNoAnswerNeverAnError) {
  TempDir dir;
  // A bus address where no bus listens: nothing of the user's own session is reached.
  ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.File("no-bus")).c_str());
  ScopedEnvironment display("DISPLAY", nullptr);
  SecretService& secrets = DesktopSecretService();
  SecretService::Found found = secrets.Find(kAlice);
  EXPECT_FALSE(found.answered);
  EXPECT_FALSE(found.password);
  EXPECT_FALSE(secrets.Keep(kAlice, "password"));
}

}  // namespace
}  // namespace credentials
