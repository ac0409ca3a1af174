/*
 * Tests the order in which PasswordSource looks for a password and what it does with the server's
 * verdict. A fake keyring and a fake prompt stand in for the desktop and the user, and both record
 * what reaches them. The tests play the part of the log-in: they call Next, then Accepted or
 * Refused, and compare the questions asked.
 */
#include "platform/credentials/password_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/credential_fakes.h"

namespace credentials {
namespace {

using ::testing::ElementsAre;
using Origin = PasswordSource::Origin;

const AccountId kAlice{"alice", "imap.example.org", 993};
const std::string kQuestion = "Password for alice@imap.example.org: ";
const std::string kKeep = "Keep it in the desktop's keyring? [y/N] ";

class PasswordSourceTest : public ::testing::Test {
 protected:
  FakeSecretService secrets;
  FakePrompt prompt;
  // Declared last because it keeps references to the two fakes: it is built after them and
  // destroyed before them.
  PasswordSource source{secrets, &prompt};
};

TEST_F(PasswordSourceTest, TakesTheKeyringsPasswordWithoutAsking) {
  secrets.kept[kAlice] = "kept";
  auto candidate = source.Next(kAlice, false);
  ASSERT_TRUE(candidate);
  EXPECT_EQ(candidate->password, "kept");
  EXPECT_EQ(candidate->origin, Origin::kSecretService);
  // A password that came from the keyring is not offered to it again, so the prompt stays unused
  // even now.
  source.Accepted(kAlice, *candidate);
  EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(PasswordSourceTest, AsksWhenTheKeyringHasNoneAndOffersToKeepWhatTheServerTook) {
  struct Case {
    const char* name;
    bool service_answers;
    bool agrees;
    bool keeps;
    // What the prompt is expected to record, in order; a line the user is merely told counts as
    // well.
    std::vector<std::string> questions;
    bool kept;
  };
  const Case cases[] = {
      {"a service, yes", true, true, true, {kQuestion, kKeep}, true},
      {"a service, no", true, false, true, {kQuestion, kKeep}, false},
      // Without a Secret Service there is nothing to offer it to.
      {"no service", false, true, true, {kQuestion}, false},
      {"a service that refuses",
       true,
       true,
       false,
       {kQuestion, kKeep, "The desktop's keyring did not keep it; it will be asked for again."},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh fakes and a fresh source for each case, since a password remembered from one case
    // would answer the next without a question.
    FakeSecretService service;
    service.answers = c.service_answers;
    service.keeps = c.keeps;
    FakePrompt user;
    user.typed = {"typed"};
    user.agrees = c.agrees;
    PasswordSource own(service, &user);
    auto candidate = own.Next(kAlice, false);
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->password, "typed");
    EXPECT_EQ(candidate->origin, Origin::kAsked);
    own.Accepted(kAlice, *candidate);
    EXPECT_EQ(user.asked, c.questions);
    EXPECT_EQ(service.kept.count(kAlice) == 1, c.kept);
  }
}

TEST_F(PasswordSourceTest, RemembersWhatTheServerTookForTheNextLogin) {
  prompt.typed = {"typed"};
  auto first = source.Next(kAlice, false);
  ASSERT_TRUE(first);
  source.Accepted(kAlice, *first);
  // Compared again after the second Next: an unchanged count shows that the remembered password is
  // used before the keyring is even consulted.
  const int lookups = secrets.lookups;
  auto second = source.Next(kAlice, false);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->password, "typed");
  EXPECT_EQ(second->origin, Origin::kRemembered);
  EXPECT_EQ(secrets.lookups, lookups);
  EXPECT_THAT(prompt.asked, ElementsAre(kQuestion, kKeep));  // once
  // Another account is another password.
  EXPECT_FALSE(source.Next({"alice", "imap.example.org", 143}, false));
}

TEST_F(PasswordSourceTest, AfterARefusalOnlyTheUserIsAsked) {
  secrets.kept[kAlice] = "old";
  auto kept = source.Next(kAlice, false);
  ASSERT_TRUE(kept);
  source.Refused(kAlice);
  prompt.typed = {"new"};
  // The keyring still holds "old", so a lookup here would bring back the refused password.
  auto asked = source.Next(kAlice, true);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->password, "new");
  EXPECT_EQ(asked->origin, Origin::kAsked);
  prompt.agrees = true;
  // The offer is made although the second Next skipped the keyring, because the first one recorded
  // that the service answered.
  source.Accepted(kAlice, *asked);
  EXPECT_EQ(secrets.kept[kAlice], "new");  // in place of the one refused
}

TEST_F(PasswordSourceTest, GivesNothingWithNobodyToAskOrAnEmptyAnswer) {
  // Nobody is there, so no question may be recorded; with a user present but no answer typed, the
  // result is the same.
  prompt.present = false;
  EXPECT_FALSE(source.Next(kAlice, false));
  EXPECT_TRUE(prompt.asked.empty());
  prompt.present = true;  // and then gives no answer
  EXPECT_FALSE(source.Next(kAlice, false));
}

}  // namespace
}  // namespace credentials
