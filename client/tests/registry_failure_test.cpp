// Where the client reads the registry itself (the first run, the add-in's settings, the
// profiles at logon), a database that cannot be read is told with the registry's own reason,
// never as settings or a profile that are missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "addin_settings.h"
#include "first_run.h"
#include "mail_client.h"
#include "platform/registry.h"
#include "platform/registry_testing.h"
#include "testing/scoped_registry.h"

namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(RegistryFailureTest, TheRegistrysReasonReachesTheUser) {
  const struct {
    const char* name;
    void (*spoil)(const fs::path& database);
    const char* reason;  // what the registry says
  } cases[] = {
      {"not a database",
       [](const fs::path& database) {
         WriteTextFile(database, std::string(4096, 'x') + " settings, but not a database");
       },
       "not a database file"},
      {"a directory", [](const fs::path& database) { fs::create_directories(database / "inside"); },
       "cannot be opened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedRegistry registry;
    c.spoil(registry.dir().path() / "registry.db");
    RegResetForTesting();

    std::string error;
    EXPECT_FALSE(PrepareFirstRun([](const std::string&) {}, &error));
    EXPECT_THAT(error, AllOf(HasSubstr("cannot read the mail profiles"), HasSubstr(c.reason),
                             Not(HasSubstr("no mail profile"))));

    error.clear();
    EXPECT_FALSE(ReadAddinSettings(&error));
    EXPECT_THAT(error, AllOf(HasSubstr("cannot read the add-in's settings"), HasSubstr(c.reason)));

    std::vector<std::string> reports;
    MailClient client([&](const std::string& report) { reports.push_back(report); });
    EXPECT_FALSE(client.Start());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_THAT(reports[0], AllOf(HasSubstr("the mail profiles cannot be read"),
                                  HasSubstr(c.reason), Not(HasSubstr("there is none"))));
  }
}

TEST(RegistryFailureTest, MissingSettingsAreNoFailure) {
  ScopedRegistry registry;
  std::string error;
  const std::optional<AddinSettings> settings = ReadAddinSettings(&error);
  ASSERT_TRUE(settings) << error;
  EXPECT_FALSE(settings->spamFolder);
  EXPECT_TRUE(settings->nonSpamFolders.empty());
}

}  // namespace
