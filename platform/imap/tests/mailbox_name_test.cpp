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
      {"Tom &- Jerry", "Tom & Jerry"},
      {"Entw&APw-rfe", "Entwürfe"},
      {"&ZeVnLIqe-", "日本語"},
      {"Gel&APY-schte Elemente", "Gelöschte Elemente"},
      {"&2D3eAA-", "😀"},               // a surrogate pair
      {"&AAk-tab", "\ttab"},            // a control character goes in a run
      {"~peter/mail/&U,BTFw-/&ZeVnLIqe-", "~peter/mail/台北/日本語"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeMailboxName(c.encoded), std::optional<std::string>(c.text)) << c.encoded;
    EXPECT_EQ(EncodeMailboxName(c.text), std::optional<std::string>(c.encoded)) << c.text;
  }
}

TEST(MailboxNameTest, RefusesWhatIsNotModifiedUtf7) {
  for (const char* bad : {"&ZeVnLIqe", "&Jjo!-", "&AGE-", "&2D0-", "&3gA-", "&ZeVnLIqeA-", "Entwürfe", "a\x01"}) {
    EXPECT_EQ(DecodeMailboxName(bad), std::nullopt) << bad;
  }
  for (const char* bad : {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80"}) EXPECT_EQ(EncodeMailboxName(bad), std::nullopt);
}

}  // namespace
}  // namespace imap
