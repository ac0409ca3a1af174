// The connection against a real Dovecot: one server per fixture, shared by its cases.
#include "platform/imap/connection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "platform/credentials/password_source.h"
#include "platform/imap/error.h"
#include "platform/imap/log_in.h"
#include "platform/imap/password_command.h"
#include "testing/credential_fakes.h"
#include "testing/dovecot_server.h"
#include "testing/imap_proxy.h"
#include "testing/temp_dir.h"

namespace imap {
namespace {

using ::testing::HasSubstr;

// Tests compare fetched text and sizes with this string byte for byte, so its lines end in CR LF
// as they do on the wire.
std::string Message(const std::string& subject) {
  return "From: a@example.org\r\nTo: b@example.org\r\nSubject: " + subject + "\r\n\r\nBody of " +
         subject + "\r\n";
}

// Options with one string among them set.
AccountOptions Options(std::string AccountOptions::*field, const std::string& value) {
  AccountOptions options;
  options.*field = value;
  return options;
}

// The options are a template parameter by reference, so each options object makes a fixture class
// of its own with its own server, even where two hold equal values, as kDefault and
// kForWrongPassword do. The cases of one fixture share its server and mailboxes, so each creates
// mailboxes under names that the others do not use.
template <const DovecotOptions& kOptions>
class ServerFixture : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // Stays null without Dovecot, which SetUp turns into skipped tests.
    if (DovecotServer::Installed()) server_ = new DovecotServer(kOptions);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // A skip in SetUp keeps the test body from running, so the bodies may use server_ without a
  // check.
  void SetUp() override {
    if (server_ == nullptr)
      GTEST_SKIP() << "Dovecot is not installed (scripts/install-deps.sh installs it)";
  }

  // An account on the server's TLS port, trusting the test CA, its password from a command
  // (unless it has a token command).
  static Account TlsAccount(AccountOptions options = {}) {
    // The CA is filled in only when the test chose neither way of trust; beside a fingerprint it
    // would blur which of the two accepted the certificate.
    if (options.ca_file.empty() && options.fingerprint.empty())
      options.ca_file = server_->ca_file();
    // As an argument of printf the password is printed as it is, even with a percent sign or a
    // backslash in it.
    if (options.password_command.empty() && options.oauth2_token_command.empty())
      options.password_command = "printf '%s\\n' '" + server_->password() + "'";
    return ParseAccount(
        "test",
        "imaps://" + server_->user() + "@127.0.0.1:" + std::to_string(server_->imaps_port()),
        options);
  }
  // Goes around LogIn: the command's output is handed straight to Connection::Open, so there is no
  // second try and no PasswordSource. The account needs a password command, as RunPasswordCommand
  // throws without one.
  static std::unique_ptr<Connection> Open(const Account& account) {
    return Connection::Open(account, RunPasswordCommand(account));
  }
  static std::unique_ptr<Connection> Open() { return Open(TlsAccount()); }

  // The error Open() throws for `account`, or a test failure.
  static Error OpenFailure(const Account& account) {
    try {
      Open(account);
    } catch (const Error& error) {
      return error;
    }
    ADD_FAILURE() << "the connection was opened";
    // Returned only after the failure is recorded, so that the caller has a value to go on with.
    return Error(ErrorKind::kConnectionLost, "");
  }

  // Static because googletest makes a new fixture object for each test, while the server has to
  // outlive them all.
  static DovecotServer* server_;
};
template <const DovecotOptions& kOptions>
DovecotServer* ServerFixture<kOptions>::server_ = nullptr;

// The fields in order, as the tests use them: MOVE left out, a dot as the delimiter, TLS left out,
// and last the OAuth2 mechanisms on offer.
constexpr DovecotOptions kDefault{false, false, false};
constexpr DovecotOptions kDotSeparator{false, true, false};
constexpr DovecotOptions kWithoutMove{true, false, false};
constexpr DovecotOptions kWithoutTls{false, false, true};
// Dovecot slows every later login from an address that gave a wrong password: a server of its own.
constexpr DovecotOptions kForWrongPassword{false, false, false};
// Offers both mechanisms, so that the log shows which of them the client prefers.
constexpr DovecotOptions kOAuth2{false, false, false, "oauthbearer xoauth2"};
constexpr DovecotOptions kXOAuth2Only{false, false, false, "xoauth2"};
// Without TLS a proxy can read and change the answers, and without MOVE a move has to go through
// COPY.
constexpr DovecotOptions kWithoutMoveOrTls{true, false, true};

using ConnectionTest = ServerFixture<kDefault>;
using DotSeparatorTest = ServerFixture<kDotSeparator>;
using WithoutMoveTest = ServerFixture<kWithoutMove>;
using WithoutTlsTest = ServerFixture<kWithoutTls>;
using WrongPasswordTest = ServerFixture<kForWrongPassword>;
using OAuth2Test = ServerFixture<kOAuth2>;
using XOAuth2Test = ServerFixture<kXOAuth2Only>;
using WithoutMoveOrTlsTest = ServerFixture<kWithoutMoveOrTls>;

// A token command that prints `tokens` in turn, one a run (the last one again once they are
// used up), and counts its runs in the file `runs`.
std::string TokenCommand(const TempDir& dir, const std::vector<std::string>& tokens) {
  // Counts the earlier runs before it adds its own line, so the first run gets n = 0. The file is
  // not there yet at that time, which is why cat's complaint is dropped.
  std::string script = "n=$(cat '" + dir.File("runs") + "' 2>/dev/null | wc -l)\necho run >> '" +
                       dir.File("runs") + "'\ncase $n in\n";
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // The last token takes the branch "*". Two tokens give "0)" and "*)": run 0 prints the first
    // and later runs the second; a single token is printed by each run.
    script += (i + 1 == tokens.size() ? std::string("*") : std::to_string(i)) + ") echo '" +
              tokens[i] + "';;\n";
  }
  WriteTextFile(dir.File("token.sh"), script + "esac\n");
  return "sh '" + dir.File("token.sh") + "'";
}

// Each run of the script adds one line, so the newlines count the runs.
int Runs(const TempDir& dir) {
  const std::string runs = ReadTextFile(dir.File("runs"));
  return static_cast<int>(std::count(runs.begin(), runs.end(), '\n'));
}

TEST_F(ConnectionTest, LogsInOverTlsAndOverStartTls) {
  EXPECT_TRUE(Open()->HasCapability("IMAP4rev1"));
  AccountOptions options;
  options.ca_file = server_->ca_file();
  options.password_command = "echo '" + server_->password() + "'";
  Account starttls = ParseAccount(
      "test", "imap://" + server_->user() + "@localhost:" + std::to_string(server_->imap_port()),
      options);
  auto connection = Open(starttls);
  // The capabilities after the login, not the greeting's.
  EXPECT_TRUE(connection->HasCapability("uidplus"));
  // A server stops offering STARTTLS once TLS is on, so finding it would mean that the list from
  // before was kept.
  EXPECT_FALSE(connection->HasCapability("STARTTLS"));
}

TEST_F(WrongPasswordTest, IsRefusedWithoutShowingIt) {
  Error error = OpenFailure(
      TlsAccount(Options(&AccountOptions::password_command, "echo 'not-the-password'")));
  EXPECT_EQ(error.kind(), ErrorKind::kLoginRefused);
  // Comparing the whole text, not a part of it, is what proves that the password is not in it.
  EXPECT_STREQ(error.what(),
               "IMAP account \"test\": the server refused the user name or password.");
}

// The account trusts a CA that did not sign the server's certificate. The error has to carry the
// fingerprint both as a value and in its text, so that the user can choose to accept that
// certificate.
TEST_F(ConnectionTest, RefusesACertificateOfAnotherAuthorityShowingItsFingerprint) {
  Error error =
      OpenFailure(TlsAccount(Options(&AccountOptions::ca_file, server_->other_ca_file())));
  EXPECT_EQ(error.kind(), ErrorKind::kCertificate);
  EXPECT_EQ(error.fingerprint(), server_->fingerprint());
  EXPECT_EQ(std::string(error.what()),
            "IMAP account \"test\": the certificate of 127.0.0.1 cannot be verified (it is not "
            "signed by an "
            "authority the account trusts); its SHA-256 fingerprint is " +
                server_->fingerprint() + ", and --fingerprint " + server_->fingerprint() +
                " accepts exactly this certificate.");
  // Nor does the system's store know the test CA.
  AccountOptions system;
  // The user and the password are made up: the certificate must be refused before a login could
  // fail.
  system.password_command = "echo x";
  Account without_ca =
      ParseAccount("test", "imaps://u@127.0.0.1:" + std::to_string(server_->imaps_port()), system);
  EXPECT_EQ(OpenFailure(without_ca).kind(), ErrorKind::kCertificate);
}

TEST_F(ConnectionTest, AcceptsExactlyTheGivenFingerprint) {
  // TlsAccount adds no CA beside a fingerprint, so the fingerprint alone makes this certificate
  // acceptable.
  EXPECT_NO_THROW(Open(TlsAccount(Options(&AccountOptions::fingerprint, server_->fingerprint()))));
  std::string other = server_->fingerprint();
  // Swaps the first digit for another valid one: the fingerprint stays well formed and passes
  // ParseAccount, and only the comparison with the certificate can fail.
  other[0] = other[0] == 'A' ? 'B' : 'A';
  Error error = OpenFailure(TlsAccount(Options(&AccountOptions::fingerprint, other)));
  EXPECT_EQ(error.kind(), ErrorKind::kCertificate);
  EXPECT_THAT(error.what(), HasSubstr("does not have the fingerprint the account accepts"));
  EXPECT_THAT(error.what(), HasSubstr(server_->fingerprint()));
}

TEST_F(ConnectionTest, SaysWhenTheHostDoesNotAnswer) {
  // A port nobody listens on: the server's, once the listener there is gone, is not known;
  // take a fresh one.
  AccountOptions options;
  options.password_command = "echo x";
  options.ca_file = server_->ca_file();
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, which lets bind pick a free one.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Reads back the port that bind picked. The socket never listens and is closed before the
  // connection is tried, hence "Connection refused".
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));
  ::close(fd);
  Error error = OpenFailure(ParseAccount("test", "imaps://u@127.0.0.1:" + port, options));
  EXPECT_EQ(error.kind(), ErrorKind::kUnreachable);
  EXPECT_EQ(std::string(error.what()), "IMAP account \"test\": 127.0.0.1 on port " + port +
                                           " does not answer (Connection refused).");
}

TEST_F(WithoutTlsTest, RefusesAStartTlsAccountButTakesPlaintextToLoopback) {
  AccountOptions options;
  options.password_command = "echo '" + server_->password() + "'";
  const std::string address =
      "imap://" + server_->user() + "@127.0.0.1:" + std::to_string(server_->imap_port());
  // The same address is parsed twice. Without the option it asks for STARTTLS, and a server that
  // lacks it must be an error, not a silent step down to plain text.
  Account starttls = ParseAccount("test", address, options);
  Error error = OpenFailure(starttls);
  EXPECT_EQ(error.kind(), ErrorKind::kMissingCapability);
  EXPECT_THAT(error.what(), HasSubstr("does not offer STARTTLS"));
  // Plain IMAP to this machine, asked for by name.
  options.insecure_plaintext = true;
  Account plaintext = ParseAccount("test", address, options);
  // Spelled IMAP4rev1 in other tests: the case of a capability does not matter.
  EXPECT_TRUE(Open(plaintext)->HasCapability("IMAP4REV1"));
}

TEST_F(ConnectionTest, ListsSubscribedMailboxesWithDelimiterAndSpecialUse) {
  auto connection = Open();
  connection->CreateAndSubscribe("Work");
  // Names are given in their encoded form, where "&APw-" is ü; display_name below is the decoded
  // one.
  connection->CreateAndSubscribe("Work/Entw&APw-rfe");
  connection->CreateAndSubscribe("Unsubscribed later");
  // The refusal must leave the connection usable, as the listing runs on it next.
  EXPECT_THROW(connection->CreateAndSubscribe("Work"), Error);  // it exists

  std::vector<Mailbox> mailboxes = connection->ListSubscribed();
  // Points into the vector, so the result holds only while mailboxes is unchanged; null means that
  // the name is not listed.
  auto find = [&](const std::string& name) {
    auto it = std::find_if(mailboxes.begin(), mailboxes.end(),
                           [&](const Mailbox& m) { return m.name == name; });
    return it == mailboxes.end() ? nullptr : &*it;
  };
  ASSERT_NE(find("INBOX"), nullptr);
  ASSERT_NE(find("Junk"), nullptr);
  // Lower case on purpose: attributes are compared without regard to case.
  EXPECT_TRUE(find("Junk")->HasAttribute("\\junk"));
  EXPECT_FALSE(find("INBOX")->HasAttribute("\\Junk"));
  const Mailbox* drafts = find("Work/Entw&APw-rfe");
  ASSERT_NE(drafts, nullptr);
  EXPECT_EQ(drafts->display_name, "Work/Entwürfe");
  EXPECT_EQ(drafts->delimiter, '/');
}

TEST_F(ConnectionTest, FetchesInBatchesWithoutSettingSeen) {
  auto connection = Open();
  connection->CreateAndSubscribe("Fetch");
  // Five messages, so that the batches of two below cannot take them all at once.
  for (int i = 0; i < 5; ++i)
    connection->Append("Fetch", Message("fetch " + std::to_string(i)), {"$Label1"});
  SelectedMailbox selected = connection->Select("Fetch");
  EXPECT_EQ(selected.exists, 5u);
  EXPECT_NE(selected.uid_validity, 0u);
  EXPECT_FALSE(selected.read_only);

  std::vector<uint32_t> uids = connection->SearchUnseenUndeleted();
  ASSERT_EQ(uids.size(), 5u);
  // Out of order, and with a UID that does not exist. In batches of two this becomes {uids[3],
  // uids[0]} and {uids[4], 99999}; the result must keep the requested order even within a batch,
  // where a server may answer in mailbox order, and leave out the missing one.
  std::vector<uint32_t> wanted = {uids[3], uids[0], uids[4], 99999};
  std::vector<FetchedMessage> messages = connection->Fetch(wanted, std::size_t{20}, 2);
  ASSERT_EQ(messages.size(), 3u);  // 99999 is not there
  EXPECT_EQ(messages[0].uid, uids[3]);
  EXPECT_EQ(messages[1].uid, uids[0]);
  EXPECT_EQ(messages[0].text, Message("fetch 3").substr(0, 20));
  EXPECT_TRUE(messages[0].truncated);
  EXPECT_EQ(messages[0].size, Message("fetch 3").size());
  EXPECT_TRUE(messages[0].HasFlag("$Label1"));
  EXPECT_GT(messages[0].internal_date, 0);

  // A limit of 1 MiB is far above these messages, so none is cut; the batch size is left at its
  // default.
  std::vector<FetchedMessage> whole = connection->Fetch(uids, std::size_t{1 << 20});
  ASSERT_EQ(whole.size(), 5u);
  EXPECT_EQ(whole[2].text, Message("fetch 2"));
  EXPECT_FALSE(whole[2].truncated);

  // Nothing read set \Seen, as another connection sees.
  auto other = Open();
  // Examine opens the mailbox read-only, so the check cannot set a flag itself.
  other->Examine("Fetch");
  EXPECT_EQ(other->SearchUnseenUndeleted(), uids);
  // Without a text limit no text is fetched at all, only the data about the message.
  for (const FetchedMessage& message : other->Fetch(uids, std::nullopt)) {
    EXPECT_FALSE(message.HasFlag("\\Seen"));
    EXPECT_TRUE(message.text.empty());
  }
  MailboxStatus status = connection->Status("INBOX");
  EXPECT_NE(status.uid_validity, 0u);
}

TEST_F(ConnectionTest, SearchesUnseenUndeletedOnTheServer) {
  auto connection = Open();
  connection->CreateAndSubscribe("Search");
  connection->Append("Search", Message("new"));
  connection->Append("Search", Message("read"), {"\\Seen"});
  connection->Append("Search", Message("deleted"), {"\\Deleted"});
  connection->Select("Search");
  // UIDs grow with each append, so all[0] is "new", all[1] "read" and all[2] "deleted".
  std::vector<uint32_t> all = connection->SearchAll();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(connection->SearchUnseenUndeleted(), std::vector<uint32_t>{all[0]});
  // Asked on a new connection, because STATUS is not meant for the mailbox that a connection has
  // selected.
  MailboxStatus search = Open()->Status("Search");
  EXPECT_EQ(search.messages, 3u);
  // STATUS counts unseen messages whether deleted or not: "new" and "deleted" make 2, where the
  // search above found 1.
  EXPECT_EQ(search.unseen, 2u);
  // Nothing was appended after the third message, so the next UID is one past its own.
  EXPECT_EQ(search.uid_next, all[2] + 1);
}

// A move leaves exactly one copy, with its flags, and keeps what another client marked
// \Deleted in the source mailbox.
template <typename Fixture>
void MoveLeavesOneCopy(Fixture& fixture, const std::string& source, const std::string& target) {
  // Looks only at the outcome, so that it serves for servers with MOVE and for those without it.
  auto connection = fixture.Open();
  connection->CreateAndSubscribe(source);
  connection->CreateAndSubscribe(target);
  connection->Append(source, Message("to move"), {"$Label2"});
  connection->Append(source, Message("deleted by another client"));
  SelectedMailbox selected = connection->Select(source);
  std::vector<uint32_t> uids = connection->SearchAll();
  ASSERT_EQ(uids.size(), 2u);
  {
    // Marks the second message from another connection after the first has selected the source. An
    // EXPUNGE without UIDs would remove this message along with the moved one.
    auto other = fixture.Open();
    other->Select(source);
    other->AddFlags(uids[1], {"\\Deleted"});
  }
  MoveResult moved = connection->Move(uids[0], target);
  ASSERT_TRUE(moved.new_uid.has_value());
  // A UID means something only together with its mailbox's UID validity, so the one reported must
  // be the target's.
  EXPECT_EQ(moved.target_uid_validity, connection->Status(target).uid_validity);

  // A new connection shows what the server holds, not what the moving one may remember.
  auto check = fixture.Open();
  check->Examine(source);
  EXPECT_EQ(check->SearchAll(), std::vector<uint32_t>{uids[1]});
  EXPECT_TRUE(
      check->Fetch(std::vector<uint32_t>{uids[1]}, std::nullopt).at(0).HasFlag("\\Deleted"));
  check->Examine(target);
  EXPECT_EQ(check->SearchAll(), std::vector<uint32_t>{*moved.new_uid});
  std::vector<FetchedMessage> arrived =
      check->Fetch(std::vector<uint32_t>{*moved.new_uid}, std::size_t{4096});
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0].text, Message("to move"));
  EXPECT_TRUE(arrived[0].HasFlag("$Label2"));
  // Without MOVE the original is marked \Deleted after it is copied; in the opposite order the
  // copy would carry that flag as well.
  EXPECT_FALSE(arrived[0].HasFlag("\\Deleted"));
  EXPECT_FALSE(arrived[0].HasFlag("\\Seen"));
  (void)selected;
}

TEST_F(ConnectionTest, MovesWithMove) {
  // Checks the premise: on a server without MOVE the helper would pass by way of COPY and say
  // nothing about MOVE.
  ASSERT_TRUE(Open()->HasCapability("MOVE"));
  MoveLeavesOneCopy(*this, "Moves", "Moved");
}

TEST_F(WithoutMoveTest, MovesByCopyStoreAndUidExpunge) {
  auto connection = Open();
  ASSERT_FALSE(connection->HasCapability("MOVE"));
  // UID EXPUNGE comes with UIDPLUS, and so does the COPYUID answer from which the helper expects
  // the new UID.
  ASSERT_TRUE(connection->HasCapability("UIDPLUS"));
  MoveLeavesOneCopy(*this, "Moves", "Moved");
}

TEST_F(ConnectionTest, IdleReturnsOnMailFromAnotherConnection) {
  auto connection = Open();
  connection->CreateAndSubscribe("Idle");
  connection->Select("Idle");
  // Idle blocks this thread, so another one appends over its own connection. The mail may arrive
  // before or after the IDLE begins, and either must end the wait.
  std::thread appender([] { Open()->Append("Idle", Message("new mail")); });
  // Long enough never to pass in a test that works: the APPEND ends the wait.
  bool changed = connection->Idle(std::chrono::minutes(2));
  // Waits until the append is finished before the count below; a std::thread must also be joined
  // before it is destroyed.
  appender.join();
  EXPECT_TRUE(changed);
  EXPECT_EQ(connection->SearchAll().size(), 1u);
  // An ordinary command shows that the IDLE was properly ended.
  connection->Noop();
}

TEST_F(ConnectionTest, IdleWithoutChangeEndsAtItsTimeOut) {
  auto connection = Open();
  connection->Select("INBOX");
  // A wait of zero has to come back with false although nothing happened in the mailbox.
  EXPECT_FALSE(connection->Idle(std::chrono::milliseconds(0)));
  connection->Noop();  // still usable
}

TEST_F(DotSeparatorTest, ListsMailboxesUnderThePrefixWithDots) {
  auto connection = Open();
  connection->CreateAndSubscribe("INBOX.Work");
  connection->CreateAndSubscribe("INBOX.Work.Projects");
  std::vector<Mailbox> mailboxes = connection->ListSubscribed();
  std::vector<std::string> names;
  for (const Mailbox& mailbox : mailboxes) {
    names.push_back(mailbox.name);
    EXPECT_EQ(mailbox.delimiter, '.') << mailbox.name;
  }
  // Expects the exact set of names, so the mailboxes for the move are created only after this
  // check; they would otherwise be in the list.
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("INBOX", "INBOX.Junk", "INBOX.Work",
                                                     "INBOX.Work.Projects"));
  auto junk = std::find_if(mailboxes.begin(), mailboxes.end(),
                           [](const Mailbox& m) { return m.name == "INBOX.Junk"; });
  EXPECT_TRUE(junk->HasAttribute("\\Junk"));
  MoveLeavesOneCopy(*this, "INBOX.From", "INBOX.To");
}

TEST_F(OAuth2Test, LogsInWithABearerTokenOverOauthbearer) {
  TempDir dir;
  // Goes through LogIn, not the fixture's Open, because the choice of the token command is made
  // there.
  auto connection = LogIn(TlsAccount(
      Options(&AccountOptions::oauth2_token_command, TokenCommand(dir, {server_->Token()}))));
  EXPECT_TRUE(connection->HasCapability("IMAP4rev1"));
  // A token that is accepted at once must not cost a second run of the command.
  EXPECT_EQ(Runs(dir), 1);
  EXPECT_THAT(server_->Log(), HasSubstr("method=OAUTHBEARER"));
}

TEST_F(OAuth2Test, RunsTheTokenCommandOnceMoreWhenTheTokenIsRefused) {
  TempDir renewed;
  // Token(false) is one the server refuses: the first attempt fails, the second run prints the
  // good token, and no error reaches the caller.
  EXPECT_NO_THROW(
      LogIn(TlsAccount(Options(&AccountOptions::oauth2_token_command,
                               TokenCommand(renewed, {server_->Token(false), server_->Token()})))));
  EXPECT_EQ(Runs(renewed), 2);

  TempDir refused;
  try {
    // With a single token both runs print the refused one, so the second refusal is what the
    // caller gets.
    LogIn(TlsAccount(Options(&AccountOptions::oauth2_token_command,
                             TokenCommand(refused, {server_->Token(false)}))));
    ADD_FAILURE() << "logged in with a refused token";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kLoginRefused);
    EXPECT_STREQ(error.what(),
                 "IMAP account \"test\": the server refused the user name or the OAuth2 token.");
    // The first 20 characters are enough to find a quoted token, even one cut short.
    EXPECT_THAT(error.what(), ::testing::Not(HasSubstr(server_->Token(false).substr(0, 20))));
  }
  // Two runs and no third: the retry is not repeated.
  EXPECT_EQ(Runs(refused), 2);
}

TEST_F(XOAuth2Test, LogsInOverXoauth2WhereTheServerOffersOnlyThat) {
  TempDir dir;
  // The first token is refused here too, which checks that the retry also works over XOAUTH2.
  EXPECT_NO_THROW(
      LogIn(TlsAccount(Options(&AccountOptions::oauth2_token_command,
                               TokenCommand(dir, {server_->Token(false), server_->Token()})))));
  EXPECT_EQ(Runs(dir), 2);
  EXPECT_THAT(server_->Log(), HasSubstr("method=XOAUTH2"));
}

TEST_F(ConnectionTest, ATokenNeedsAServerThatTakesOne) {
  try {
    // The default server offers no OAuth2 mechanism, so the token's text does not matter. A
    // missing capability is not a refused login, so there is no second attempt.
    LogIn(TlsAccount(Options(&AccountOptions::oauth2_token_command, "echo token")));
    ADD_FAILURE() << "logged in";
  } catch (const Error& failure) {
    EXPECT_EQ(failure.kind(), ErrorKind::kMissingCapability);
    EXPECT_THAT(failure.what(), HasSubstr("neither OAUTHBEARER nor XOAUTH2"));
  }
}

// Without a command: the account's password from the keyring, or asked for.
Account WithoutCommand(const DovecotServer& server) {
  // Both commands stay empty, which is what leads LogIn to the PasswordSource; TlsAccount would
  // fill in a password command.
  AccountOptions options;
  options.ca_file = server.ca_file();
  return ParseAccount(
      "test", "imaps://" + server.user() + "@127.0.0.1:" + std::to_string(server.imaps_port()),
      options);
}

TEST_F(ConnectionTest, AsksForThePasswordWithoutACommandAndKeepsItWhenTold) {
  credentials::FakeSecretService secrets;
  credentials::FakePrompt user;
  // One answer only, so a second question for the password would find nothing typed.
  user.typed = {server_->password()};
  user.agrees = true;
  credentials::PasswordSource passwords(secrets, &user);
  const Account account = WithoutCommand(*server_);
  EXPECT_NO_THROW(LogIn(account, passwords));
  // Both questions in their order and nothing else; the second is about keeping the password, and
  // user.agrees answers it.
  EXPECT_THAT(user.asked, ::testing::ElementsAre("Password for alice@127.0.0.1: ",
                                                 "Keep it in the desktop's keyring? [y/N] "));
  // The same user, host and port that LogIn builds its id from; another port would be another
  // entry.
  const credentials::AccountId id{server_->user(), "127.0.0.1", server_->imaps_port()};
  EXPECT_EQ(secrets.kept[id], server_->password());
  // The next login of the process asks nobody.
  EXPECT_NO_THROW(LogIn(account, passwords));
  // Still the two questions of the first login, so the second one took its password without the
  // user.
  EXPECT_EQ(user.asked.size(), 2u);
}

TEST_F(ConnectionTest, SaysHowToGiveAPasswordWithNobodyToAskAndNoKeyring) {
  credentials::FakeSecretService secrets;
  // The keyring does not answer and, below, no terminal is present. Next then has no candidate on
  // the first pass, and CanAsk picks the message that explains how to set a command.
  secrets.answers = false;
  credentials::FakePrompt nobody;
  nobody.present = false;
  credentials::PasswordSource passwords(secrets, &nobody);
  try {
    LogIn(WithoutCommand(*server_), passwords);
    ADD_FAILURE() << "logged in";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kPasswordCommand);
    // The advice names the account and its full address with the port, so that it can be typed as
    // it stands.
    EXPECT_EQ(std::string(error.what()),
              "IMAP account \"test\": no password: there is no terminal to ask for it on and no "
              "desktop keyring "
              "(Secret Service) that keeps it; give a command that prints it with corvane profile "
              "add test "
              "imaps://alice@127.0.0.1:" +
                  std::to_string(server_->imaps_port()) + " --password-command CMD.");
  }
}

TEST_F(WrongPasswordTest, AKeptPasswordThatIsRefusedLeadsToAskingTheUser) {
  credentials::FakeSecretService secrets;
  const credentials::AccountId id{server_->user(), "127.0.0.1", server_->imaps_port()};
  // Offered first and refused by the server. As it was not typed by the user, the loop in
  // LogInWithOwnPassword goes on and asks.
  secrets.kept[id] = "an old password";
  credentials::FakePrompt user;
  user.typed = {server_->password()};
  user.agrees = true;
  credentials::PasswordSource passwords(secrets, &user);
  EXPECT_NO_THROW(LogIn(WithoutCommand(*server_), passwords));
  // The typed password has replaced the old one in the keyring, so the next login does not meet
  // the refusal again.
  EXPECT_EQ(secrets.kept[id], server_->password());

  // A typed one that is refused is the error, not asked again.
  credentials::FakePrompt typo;
  // The right password waits as a second answer: if the user were asked again, the login would
  // succeed and the test would fail.
  typo.typed = {"a typo", server_->password()};
  credentials::FakeSecretService empty;
  credentials::PasswordSource other(empty, &typo);
  try {
    LogIn(WithoutCommand(*server_), other);
    ADD_FAILURE() << "logged in";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kLoginRefused);
  }
  // One of the two answers is left, so the user was asked for a password once.
  EXPECT_EQ(typo.typed.size(), 1u);
}

// A server with UIDPLUS whose COPY answer has no COPYUID: the copy is there all the same, and
// the original goes.
TEST_F(WithoutMoveOrTlsTest, MovesOnceWhenCopyIsAnsweredWithoutCopyuid) {
  ImapProxy proxy(server_->imap_port());
  // Cuts the response code and the space behind it out of the answers, such as "[COPYUID 7 1 1] ",
  // and leaves the rest of the OK line, so the client still sees that the copy succeeded.
  proxy.RewriteAnswers(R"(\[COPYUID [0-9]+ [0-9:,]+ [0-9:,]+\] ?)", "");
  AccountOptions options;
  // The client must speak plain text for the proxy to find the code in the stream.
  options.insecure_plaintext = true;
  options.password_command = "echo '" + server_->password() + "'";
  Account account = ParseAccount(
      "test", "imap://" + server_->user() + "@127.0.0.1:" + std::to_string(proxy.port()), options);
  auto connection = Open(account);
  ASSERT_TRUE(connection->HasCapability("UIDPLUS"));
  ASSERT_FALSE(connection->HasCapability("MOVE"));
  connection->CreateAndSubscribe("CopyFrom");
  connection->CreateAndSubscribe("CopyTo");
  connection->Append("CopyFrom", Message("moved once"), {"$Label1"});
  // A bystander in the source mailbox that is already marked \Deleted: removing the original must
  // not take it along.
  connection->Append("CopyFrom", Message("marked deleted by another client"), {"\\Deleted"});
  connection->Select("CopyFrom");
  const std::vector<uint32_t> uids = connection->SearchAll();
  ASSERT_EQ(uids.size(), 2u);
  // The missing code must not be read as a failed copy: a second COPY would leave two messages in
  // the target, and giving up would leave the original in the source.
  MoveResult moved = connection->Move(uids[0], "CopyTo");
  EXPECT_FALSE(moved.new_uid);                                         // nobody said
  EXPECT_EQ(connection->SearchAll(), std::vector<uint32_t>{uids[1]});  // the other stays
  connection->Select("CopyTo");
  const std::vector<uint32_t> copied = connection->SearchAll();
  // Exactly one message: the copy was made, and it was not repeated.
  ASSERT_EQ(copied.size(), 1u);
  std::vector<FetchedMessage> fetched = connection->Fetch(copied, 1000);
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_THAT(fetched[0].text, HasSubstr("moved once"));
  EXPECT_TRUE(fetched[0].HasFlag("$Label1"));
}

}  // namespace
}  // namespace imap
