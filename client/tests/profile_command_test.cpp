// corvane profile remove, in process: what becomes of the default profile.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "platform/mapi_profiles.h"
#include "testing/scoped_registry.h"
#include "testing/temp_dir.h"

namespace {

using ::testing::HasSubstr;

// Removing the default promotes another profile when exactly one is left. With two left the choice
// is the user's, and with none there is nothing to promote, so both end without a default.
TEST(ProfileCommandTest, RemovingTheDefaultLeavesTheOnlyOneLeftAsDefaultOrSaysHowToChoose) {
  const struct {
    std::vector<std::string> profiles;  // the first is the default
    std::string removed;
    std::optional<std::string> defaultAfter;
    std::string told;
  } cases[] = {
      {{"Home", "Work"},
       "Home",
       "Work",
       "the profile Work is the default now, as it is the only one left"},
      {{"Home", "Work", "Lists"},
       "Home",
       std::nullopt,
       "there is no default profile now; choose one with `corvane profile default NAME`"},
      {{"Home"}, "Home", std::nullopt, "`corvane profile add NAME MAILDIR` adds one"},
      {{"Home", "Work", "Lists"}, "Work", "Home", ""},  // not the default: it stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removed + " of " + std::to_string(c.profiles.size()));
    // Made anew for each case, so profiles and the default of one case cannot reach the next.
    const ScopedRegistry registry;
    const TempDir dir;
    for (const std::string& name : c.profiles) {
      ASSERT_EQ(CreateProfile(name, dir.File(name), "Mailbox"), S_OK);
    }
    ASSERT_EQ(SetDefaultProfile(c.profiles.front()), S_OK);

    CommandLine line;
    // The command line is filled in by hand, so argument parsing plays no part here.
    line.command = Command::kProfileRemove;
    line.profile = c.removed;
    ::testing::internal::CaptureStderr();
    const int status = RunProfileCommand(line);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << err;
    EXPECT_THAT(err, HasSubstr("removed the profile " + c.removed + "\n"));
    EXPECT_THAT(err, HasSubstr(c.told));
    // An empty string is found in every text, so the check above proves nothing for this case; the
    // whole output is compared to show that no advice was added.
    if (c.told.empty()) {
      EXPECT_EQ(err, "corvane: removed the profile " + c.removed + "\n");
    }
    EXPECT_EQ(GetDefaultProfile(), c.defaultAfter);
  }
}

}  // namespace
