// The IMAP store's folders as LIST gives the mailboxes, and the identifiers of its mailboxes
// and messages.
#include "imap_folder_tree.h"

#include <gtest/gtest.h>

#include "imap_entry_id.h"

namespace mapi {
namespace {

// Builds a mailbox as a LIST answer would give it. The one encoded name used here gets its decoded
// form by hand, so these tests do not depend on the connection's decoder; other names are their
// own display name.
imap::Mailbox Listed(std::string name, char delimiter, std::vector<std::string> attributes = {}) {
  imap::Mailbox mailbox;
  mailbox.display_name = name == "&AMk-t&AOk-" ? "Été" : name;
  // Has to follow the line above, which still reads name; after the move its content is
  // unspecified.
  mailbox.name = std::move(name);
  mailbox.delimiter = delimiter;
  mailbox.attributes = std::move(attributes);
  return mailbox;
}

// Each folder as "parent mailbox > display name", in the order of Children, depth first.
std::vector<std::string> Shape(const ImapFolderTree& tree, const std::string& parent = {}) {
  // The recursion goes down by the mailbox's full name, not the display name, because that is the
  // key Children takes; an empty parent means the top level.
  std::vector<std::string> shape;
  for (const ListedFolder* folder : tree.Children(parent)) {
    shape.push_back(parent + ">" + folder->displayName);
    for (std::string& below : Shape(tree, folder->mailbox)) shape.push_back(std::move(below));
  }
  return shape;
}

TEST(ImapFolderTreeTest, PresentsMailboxesAsTheMaildirStorePresentsFolders) {
  struct Case {
    const char* what;
    std::vector<imap::Mailbox> mailboxes;
    std::vector<std::string> shape;
  };
  // The listing order is mixed on purpose: INBOX.Lists.rust comes before its parent INBOX.Lists
  // and must still land below it, and Work comes first yet is shown last.
  const Case cases[] = {
      {"'/' delimiter, INBOX first whatever its case and place",
       {Listed("Work", '/'), Listed("Work/2026", '/'), Listed("inbox", '/'), Listed("Junk", '/')},
       {">Inbox", ">Junk", ">Work", "Work>2026"}},
      {"'.' delimiter below an INBOX. namespace: no INBOX level",
       {Listed("INBOX", '.'), Listed("INBOX.Junk", '.'), Listed("INBOX.Lists.rust", '.'),
        Listed("INBOX.Lists", '.')},
       {">Inbox", ">Junk", ">Lists", "INBOX.Lists>rust"}},
      {"a parent that is not listed: the rest of the path names it",
       {Listed("INBOX", '/'), Listed("Archive/Lists/rust", '/')},
       {">Inbox", ">Archive/Lists/rust"}},
      {"modified UTF-7 decoded",
       {Listed("INBOX", '/'), Listed("&AMk-t&AOk-", '/')},
       {">Inbox", ">Été"}},
      {"names no folder path can hold are left out",
       {Listed("INBOX", '/'), Listed("a//b", '/'), Listed("/lead", '/')},
       {">Inbox"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shape(ImapFolderTree(c.mailboxes)), c.shape) << c.what;
  }
}

TEST(ImapFolderTreeTest, KeepsSpecialUseAndNoSelect) {
  const ImapFolderTree tree({Listed("INBOX", '/'),
                             Listed("Spam", '/', {"\\HasNoChildren", "\\Junk"}),
                             Listed("Lists", '/', {"\\Noselect"})});
  ASSERT_NE(tree.Find("Spam"), nullptr);
  // \HasNoChildren comes first in the list, so the special use has to be picked out by meaning and
  // not by position.
  EXPECT_EQ(tree.Find("Spam")->specialUse, "\\Junk");
  EXPECT_TRUE(tree.Find("Spam")->selectable);
  // A \Noselect mailbox stays in the tree, since others may lie below it, but is marked as one
  // that cannot be opened for messages.
  EXPECT_FALSE(tree.Find("Lists")->selectable);
}

TEST(ImapFolderTreeTest, NamesNewMailboxesInTheServersNamespace) {
  const ImapFolderTree slash({Listed("INBOX", '/'), Listed("Work", '/')});
  EXPECT_EQ(slash.ChildMailbox("", "Junk"), "Junk");
  EXPECT_EQ(slash.ChildMailbox("Work", "Été"), "Work/&AMk-t&AOk-");
  const ImapFolderTree dot({Listed("INBOX", '.'), Listed("INBOX.Junk", '.')});
  // With an empty parent the prefix comes from the listing: INBOX.Junk shows that this server
  // keeps its folders below INBOX, so Spam becomes INBOX.Spam, where the slash server gives the
  // bare name.
  EXPECT_EQ(dot.ChildMailbox("", "Spam"), "INBOX.Spam");
  EXPECT_EQ(dot.ChildMailbox("INBOX.Junk", "old"), "INBOX.Junk.old");
  // The slash is refused although this server's delimiter is the dot.
  for (const char* bad : {"", "a/b", "a.b", "tab\there"}) {
    EXPECT_FALSE(dot.ChildMailbox("", bad)) << bad;
  }
}

TEST(ImapEntryIdTest, RoundTripsAndRejectsWhatNoServerSends) {
  const ImapEntryId message =
      ImapEntryId::Message("INBOX.Junk", 1700000000, 42, ImapSeenState::kRead);
  const std::string bytes = EncodeImapEntryId(message);
  const std::optional<ImapEntryId> decoded = DecodeImapEntryId(
      reinterpret_cast<const BYTE*>(bytes.data()), static_cast<ULONG>(bytes.size()));
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(SameImapEntry(*decoded, message));
  EXPECT_EQ(decoded->state, ImapSeenState::kRead);
  // IMAP UIDs hold only within one UIDVALIDITY, so the same mailbox and UID under a new value may
  // be a different message.
  EXPECT_FALSE(SameImapEntry(
      message, ImapEntryId::Message("INBOX.Junk", 1700000001, 42, ImapSeenState::kRead)))
      << "another UIDVALIDITY is another message";

  std::string zeroUid = bytes;
  // The layout has the state at byte 2, the UIDVALIDITY as eight hex digits at 3 to 10 and the UID
  // as eight more at 11 to 18. For UID 42 the digits replaced are 0000002a; zero is no valid UID
  // in IMAP.
  zeroUid.replace(11, 8, "00000000");
  std::string controlInName = EncodeImapEntryId(ImapEntryId::Mailbox("IN\nBOX"));
  std::string badState = bytes;
  badState[2] = 'x';
  std::string upperCase = bytes;
  upperCase.replace(11, 8, "0000002A");  // 42 spelled another way
  // Cutting at 12 bytes leaves one digit of the UID. Upper-case hex is refused although its value
  // is right, which leaves each number a single accepted spelling.
  for (const std::string& bad : {zeroUid, controlInName, badState, upperCase, bytes.substr(0, 12),
                                 EncodeImapEntryId(ImapEntryId::Mailbox(""))}) {
    EXPECT_FALSE(DecodeImapEntryId(reinterpret_cast<const BYTE*>(bad.data()),
                                   static_cast<ULONG>(bad.size())));
  }
}

}  // namespace
}  // namespace mapi
