/*
 * Checks how an address and options become an Account: the accepted forms with their default
 * ports, the refusals with their error kind and message prefix, the normal form of a fingerprint,
 * and which hosts count as loopback. The address tests run tables of cases through ParseAccount,
 * and their expectations print the address or the message, so that a failure shows which case it
 * was.
 */
#include "platform/imap/account.h"

#include <gtest/gtest.h>

#include "platform/imap/error.h"

namespace imap {
namespace {

TEST(ParseAccountTest, TakesTheFormsOfAnAddress) {
  struct Case {
    const char* address;
    bool insecure;
    Transport transport;
    const char* user;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"imaps://me@mail.example.org", false, Transport::kTls, "me", "mail.example.org", 993},
      {"imaps://me@mail.example.org:9993/", false, Transport::kTls, "me", "mail.example.org", 9993},
      {"imap://me@mail.example.org", false, Transport::kStartTls, "me", "mail.example.org", 143},
      {"imap://me%40example.org@mail.example.org:1143", false, Transport::kStartTls,
       "me@example.org", "mail.example.org", 1143},
      {"imap://me@example.org@mail.example.org", false, Transport::kStartTls, "me@example.org",
       "mail.example.org", 143},
      {"imaps://me@[2001:db8::1]:995", false, Transport::kTls, "me", "2001:db8::1", 995},
      {"imap://me@127.0.0.1:1430", true, Transport::kPlaintext, "me", "127.0.0.1", 1430},
      {"imap://me@localhost", true, Transport::kPlaintext, "me", "localhost", 143},
      {"imap://me@[::1]", true, Transport::kPlaintext, "me", "::1", 143},
  };
  for (const Case& c : cases) {
    AccountOptions options;
    options.insecure_plaintext = c.insecure;
    Account account = ParseAccount("work", c.address, options);
    EXPECT_EQ(account.transport, c.transport) << c.address;
    EXPECT_EQ(account.user, c.user) << c.address;
    EXPECT_EQ(account.host, c.host) << c.address;
    EXPECT_EQ(account.port, c.port) << c.address;
    // The address written back from the account must parse to the same user, which an '@' in the
    // name puts to the test.
    EXPECT_EQ(ParseAccount("work", AccountAddress(account), options).user, c.user) << c.address;
  }
}

// The ports 0 and 65536 lie just outside the valid range of 1 to 65535, and "%4" is an escape cut
// short. The host localhost.example.org merely begins like a loopback name, so plain text to it is
// refused.
TEST(ParseAccountTest, RefusesWhatCannotBeUsedNamingTheAccount) {
  struct Case {
    const char* address;
    bool insecure;
    const char* fingerprint;
  } cases[] = {
      {"pop3://me@mail.example.org", false, ""},
      {"imaps://mail.example.org", false, ""},
      {"imaps://@mail.example.org", false, ""},
      {"imaps://me@", false, ""},
      {"imaps://me@mail.example.org:0", false, ""},
      {"imaps://me@mail.example.org:65536", false, ""},
      {"imaps://me@mail.example.org:99x", false, ""},
      {"imaps://me@mail.example.org:", false, ""},
      {"imaps://me%4@mail.example.org", false, ""},
      {"imaps://me@[::1", false, ""},
      {"imaps://me@mail.example.org/INBOX", false, ""},
      // Plain text only to this machine, and never with imaps://.
      {"imap://me@mail.example.org", true, ""},
      {"imap://me@10.0.0.1", true, ""},
      {"imap://me@localhost.example.org", true, ""},
      {"imaps://me@127.0.0.1", true, ""},
      {"imaps://me@mail.example.org", false, "AB:CD"},
      {"imaps://me@mail.example.org", false,
       "not a fingerprint at all but sixty-four characters long, really.."},
  };
  for (const Case& c : cases) {
    AccountOptions options;
    options.insecure_plaintext = c.insecure;
    options.fingerprint = c.fingerprint;
    try {
      ParseAccount("work", c.address, options);
      // Reached only when nothing was thrown; without it an accepted address would pass unnoticed.
      ADD_FAILURE() << c.address << " was taken";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kInvalidAccount) << c.address;
      // A search from the end that may start only at 0 finds the prefix at the very beginning or
      // not at all.
      EXPECT_EQ(std::string(error.what()).rfind("IMAP account \"work\": ", 0), 0u) << error.what();
    }
  }
}

TEST(ParseAccountTest, KeepsOptionsAndNormalizesTheFingerprint) {
  AccountOptions options;
  options.password_command = "pass show mail";
  options.ca_file = "/etc/my-ca.pem";
  // 64 digits are 32 bytes; the normal form puts 31 colons between the pairs, which makes 64 + 31
  // = 95 characters.
  options.fingerprint = std::string(64, 'a');
  options.command_timeout = std::chrono::seconds(5);
  Account account = ParseAccount("work", "imaps://me@mail.example.org", options);
  EXPECT_EQ(account.password_command, "pass show mail");
  EXPECT_EQ(account.ca_file, "/etc/my-ca.pem");
  EXPECT_EQ(account.fingerprint.size(), 95u);
  EXPECT_EQ(account.fingerprint.substr(0, 6), "AA:AA:");
  // Not set above: the default must hold beside a command timeout that was set.
  EXPECT_EQ(account.connect_timeout, std::chrono::seconds(30));
  EXPECT_EQ(account.command_timeout, std::chrono::seconds(5));
}

TEST(NormalizeFingerprintTest, TakesPairsWithOrWithoutColons) {
  std::string plain;
  std::string separated;
  for (int i = 0; i < 32; ++i) {
    plain += "0f";
    separated += (i ? ":" : "") + std::string("0F");
  }
  EXPECT_EQ(NormalizeFingerprint(plain), separated);
  EXPECT_EQ(NormalizeFingerprint(separated), separated);
  // One pair short: 31 bytes are no SHA-256 fingerprint, and the empty string says so.
  EXPECT_EQ(NormalizeFingerprint(plain.substr(2)), "");
  // A colon replaces the first digit, so the length is still 95 and only the colon's place is
  // wrong.
  EXPECT_EQ(NormalizeFingerprint(":" + separated.substr(1)), "");
  // The length is right again, but G is no hexadecimal digit.
  EXPECT_EQ(NormalizeFingerprint(separated.substr(0, 94) + "G"), "");
}

TEST(IsLoopbackHostTest, KnowsOnlyLoopbackAddresses) {
  for (const char* host : {"localhost", "127.0.0.1", "127.1.2.3", "::1"})
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  for (const char* host : {"128.0.0.1", "10.0.0.1", "localhost.", "example.org", "::2", ""}) {
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
  }
}

}  // namespace
}  // namespace imap
