// The one modified UTF-7 codec, for IMAP mailbox names and Maildir++ folder directories alike.
#include "platform/imap/mailbox_name.h"

#include <gtest/gtest.h>

namespace imap {
namespace {

TEST(MailboxNameTest, DecodesAndEncodesBothWays) {
  struct Case {
    const char* encoded;
    const char* text;
  } cases[] = {
      {"INBOX", "INBOX"},
      {"", ""},
      {"~peter/mail", "~peter/mail"},
      {"&-", "&"},
      {"Tom &- Jerry", "Tom & Jerry"},
      {"Entw&APw-rfe", "Entwürfe"},
      {"Caf&AOk-", "Café"},
      {"&AOk-t&AOk-", "été"},  // two runs with printable ASCII between them
      {"&ZeVnLIqe-", "日本語"},
      {"Gel&APY-schte Elemente", "Gelöschte Elemente"},
      {"&2D3eAA-", "😀"},      // a surrogate pair
      {"&AAk-tab", "\ttab"},  // a control character goes in a run
      {"~peter/mail/&U,BTFw-/&ZeVnLIqe-", "~peter/mail/台北/日本語"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeMailboxName(c.encoded), std::optional<std::string>(c.text)) << c.encoded;
    EXPECT_EQ(EncodeMailboxName(c.text), std::optional<std::string>(c.encoded)) << c.text;
  }
}

TEST(MailboxNameTest, RefusesWhatIsNotModifiedUtf7) {
  for (const char* bad : {
           "&",            // unterminated
           "&ZeVnLIqe",    // unterminated run
           "&Jjo!-",       // not base64
           "&AO k-",       // not base64
           "&AGE-",        // "a" stands for itself
           "&AEE-",        // "A" stands for itself
           "&AOk-&AOk-",   // two runs in a row are written as one
           "&2D0-",        // lone high surrogate
           "&3gA-",        // lone low surrogate
           "&ZeVnLIqeA-",  // leftover bits
           "&AOkA-",       // leftover bits
           "Entwürfe",     // raw 8-bit
           "a\x01",        // control character
           "tab\there",    // control character
       }) {
    EXPECT_EQ(DecodeMailboxName(bad), std::nullopt) << bad;
  }
  for (const char* bad : {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80"})
    EXPECT_EQ(EncodeMailboxName(bad), std::nullopt);
}

}  // namespace
}  // namespace imap
