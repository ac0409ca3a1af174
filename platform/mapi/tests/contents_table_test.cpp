// Contents tables: snapshots read in batches, restrictions and columns.
#include <gtest/gtest.h>

#include <set>

#include "entry_id.h"
#include "store_fixture.h"

namespace mapi {
namespace {

using mapi_test::BinaryOf;
using Names = std::vector<std::string>;

// An identifier that does not decode gives "?", so that the comparison in the test fails visibly
// instead of reading an empty optional.
std::string UniqueOf(const std::string& entryId) {
  std::optional<EntryId> id = DecodeEntryId(reinterpret_cast<const BYTE*>(entryId.data()),
                                            static_cast<ULONG>(entryId.size()));
  return id ? id->unique : "?";
}

// Matches rows whose MSGFLAG_READ bit is clear. Tests change one field of the result to get the
// opposite or an unsupported restriction.
SRestriction Unread() {
  SRestriction restriction{};
  restriction.rt = RES_BITMASK;
  restriction.res.resBitMask = {BMR_EQZ, PR_MESSAGE_FLAGS, MSGFLAG_READ};
  return restriction;
}

class ContentsTableTest : public mapi_test::StoreTest {
 protected:
  // The folder is made here, before a test looks up "Mailbox/Spam" in the store.
  ContentsTableTest() { maildir_.MakeFolder("Spam"); }

  ComPtr<IMAPITable> InboxTable() {
    ComPtr<IMAPITable> table;
    EXPECT_EQ(FolderAt("Mailbox/Inbox")->GetContentsTable(0, table.Put()), S_OK);
    return table;
  }

  // The unique names of the table's rows from its position on, read `batch` at a time.
  static Names ReadAll(IMAPITable* table, LONG batch) {
    Names names;
    while (true) {
      RowSet rows;
      EXPECT_EQ(table->QueryRows(batch, 0, rows.Put()), S_OK);
      if (rows.size() == 0) return names;
      // The identifier is taken from the first column, so a table read this way must have
      // PR_ENTRYID there, as it has when SetColumns was not called.
      for (ULONG i = 0; i < rows.size(); ++i)
        names.push_back(UniqueOf(BinaryOf(rows[i].lpProps[0])));
    }
  }
};

// The files are delivered out of order and spread over new/ and cur/, so the expected order can
// only come from sorting both directories together by name. Only the S flag makes a message read:
// "200.b:2,R" counts as unread.
TEST_F(ContentsTableTest, RowsComeInFileNameOrderWithReadFlags) {
  maildir_.Deliver("", "new", "300.c");
  maildir_.Deliver("", "cur", "100.a:2,S");
  maildir_.Deliver("", "cur", "200.b:2,R");
  maildir_.Deliver("", "cur", "400.d:2,RS");
  ComPtr<IMAPITable> table = InboxTable();
  SizedSPropTagArray<2> columns{2, {PR_ENTRYID, PR_MESSAGE_FLAGS}};
  ASSERT_EQ(table->SetColumns(AsPropTagArray(columns), 0), S_OK);
  ULONG count = 0;
  ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 4u);
  RowSet rows;
  ASSERT_EQ(table->QueryRows(10, 0, rows.Put()), S_OK);
  ASSERT_EQ(rows.size(), 4u);
  const std::pair<const char*, LONG> expected[] = {
      {"100.a", MSGFLAG_READ}, {"200.b", 0}, {"300.c", 0}, {"400.d", MSGFLAG_READ}};
  for (ULONG i = 0; i < 4; ++i) {
    EXPECT_EQ(UniqueOf(BinaryOf(rows[i].lpProps[0])), expected[i].first);
    EXPECT_EQ(rows[i].lpProps[1].ulPropTag, PR_MESSAGE_FLAGS);
    EXPECT_EQ(rows[i].lpProps[1].Value.l, expected[i].second) << expected[i].first;
  }
}

// The cases depend on their order, because ReadAll leaves the position at the end of the rows.
// Seeks past either end are clamped, and the distance really moved is reported: 9 from the
// beginning of 5 rows gives 5.
TEST_F(ContentsTableTest, SeekRowMovesWithinTheRows) {
  for (const char* name : {"1.a", "2.b", "3.c", "4.d", "5.e"}) maildir_.Deliver("", "new", name);
  const ComPtr<IMAPITable> table = InboxTable();
  struct Case {
    BOOKMARK origin;
    LONG count;
    LONG sought;
    Names rest;
  };
  const Case cases[] = {
      {BOOKMARK_BEGINNING, 3, 3, {"4.d", "5.e"}},
      {BOOKMARK_END, -2, -2, {"4.d", "5.e"}},
      {BOOKMARK_END, -9, -5, {"1.a", "2.b", "3.c", "4.d", "5.e"}},
      {BOOKMARK_BEGINNING, 9, 5, {}},
      {BOOKMARK_CURRENT, -1, -1, {"5.e"}},  // from the end, where the last case left it
  };
  for (const Case& c : cases) {
    LONG sought = 0;
    ASSERT_EQ(table->SeekRow(c.origin, c.count, &sought), S_OK);
    EXPECT_EQ(sought, c.sought);
    EXPECT_EQ(ReadAll(table.Get(), 2), c.rest) << c.origin << " " << c.count;
    if (c.origin == BOOKMARK_BEGINNING && c.count == 9) {
      // Sets the starting point of the BOOKMARK_CURRENT case: from position 5, one row back is
      // index 4, "5.e". It also shows that a null `rowsSought` is accepted.
      ASSERT_EQ(table->SeekRow(BOOKMARK_END, 0, nullptr), S_OK);
    }
  }
  // 7 is none of the three bookmarks, so the seek is refused.
  EXPECT_EQ(table->SeekRow(7, 0, nullptr), MAPI_E_INVALID_PARAMETER);
}

// A file in new/ and a file in cur/ with an empty flag list both count as unread. Each restriction
// is evaluated over all rows, not over those the previous one left, so BMR_NEZ finds "100.a"
// although it was hidden before.
TEST_F(ContentsTableTest, RestrictionToUnreadAndBack) {
  maildir_.Deliver("", "new", "300.c");
  maildir_.Deliver("", "cur", "100.a:2,S");
  maildir_.Deliver("", "cur", "200.b:2,");
  ComPtr<IMAPITable> table = InboxTable();
  SRestriction unread = Unread();
  ASSERT_EQ(table->Restrict(&unread, 0), S_OK);
  ULONG count = 0;
  ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(ReadAll(table.Get(), 1), (Names{"200.b", "300.c"}));

  SRestriction read = Unread();
  read.res.resBitMask.relBMR = BMR_NEZ;
  ASSERT_EQ(table->Restrict(&read, 0), S_OK);  // also moves back to the first row
  EXPECT_EQ(ReadAll(table.Get(), 5), Names{"100.a"});

  // A null restriction brings every row back.
  ASSERT_EQ(table->Restrict(nullptr, 0), S_OK);
  EXPECT_EQ(ReadAll(table.Get(), 5), (Names{"100.a", "200.b", "300.c"}));
  ASSERT_EQ(table->SeekRowBeginning(), S_OK);
  // The rows were read to the end just above, so this gets all three again only because of the
  // seek. In batches of 2 it takes reads of 2, 1 and 0 rows.
  EXPECT_EQ(ReadAll(table.Get(), 2).size(), 3u);
}

// Each restriction differs from a supported one in a single field: the type, the property's type
// or the relation. The final count shows that the refusals left the row visible.
TEST_F(ContentsTableTest, UnsupportedRestrictionsAreTooComplex) {
  maildir_.Deliver("", "new", "100.a");
  ComPtr<IMAPITable> table = InboxTable();
  SRestriction other = Unread();
  other.rt = 0;  // RES_AND
  EXPECT_EQ(table->Restrict(&other, 0), MAPI_E_TOO_COMPLEX);
  SRestriction onText = Unread();
  onText.res.resBitMask.ulPropTag = PR_SUBJECT;
  EXPECT_EQ(table->Restrict(&onText, 0), MAPI_E_TOO_COMPLEX);
  SRestriction badRelation = Unread();
  badRelation.res.resBitMask.relBMR = 7;
  EXPECT_EQ(table->Restrict(&badRelation, 0), MAPI_E_TOO_COMPLEX);
  ULONG count = 0;
  ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 1u);
}

// The Inbox scan: read unread rows in batches and move some out while reading.
TEST_F(ContentsTableTest, MovingRowsOutDuringAScanNeitherSkipsNorRepeats) {
  Names unread;
  for (int i = 0; i < 23; ++i) {
    const std::string unique = std::to_string(1000 + i) + ".M" + std::to_string(i) + "P1.host";
    // Every fifth message is delivered as read (i = 4, 9, 14 and 19), which leaves 19 unread of
    // 23. The numbers 1000 to 1022 have equal width, so the order of names is the order of
    // delivery and `unread` can be compared with `seen` directly.
    if (i % 5 == 4) {
      maildir_.Deliver("", "cur", unique + ":2,S");
    } else {
      // Unread messages alternate between new/ (even i) and cur/ with no flags (odd i), so the
      // scan has to cover both directories.
      maildir_.Deliver("", i % 2 == 0 ? "new" : "cur", i % 2 == 0 ? unique : unique + ":2,");
      unread.push_back(unique);
    }
  }
  ComPtr<IMAPIFolder> inbox = FolderAt("Mailbox/Inbox");
  ComPtr<IMAPIFolder> spam = FolderAt("Mailbox/Spam");
  ComPtr<IMAPITable> table;
  ASSERT_EQ(inbox->GetContentsTable(0, table.Put()), S_OK);
  SizedSPropTagArray<1> columns{1, {PR_ENTRYID}};
  ASSERT_EQ(table->SetColumns(AsPropTagArray(columns), 0), S_OK);
  SRestriction restriction = Unread();
  ASSERT_EQ(table->Restrict(&restriction, 0), S_OK);

  Names seen;
  int moved = 0;
  // The 19 rows come in batches of 4, 4, 4, 4 and 3, and an empty batch ends the loop.
  while (true) {
    RowSet rows;
    ASSERT_EQ(table->QueryRows(4, 0, rows.Put()), S_OK);
    if (rows.size() == 0) break;
    for (ULONG i = 0; i < rows.size(); ++i) {
      std::string id = BinaryOf(rows[i].lpProps[0]);
      seen.push_back(UniqueOf(id));
      ASSERT_TRUE(OpenMessage(id));
      // The size is taken after the push, so the messages at even indices of `seen` are moved: the
      // 1st, the 3rd and so on, 10 in all.
      if (seen.size() % 2 == 1) {
        // The entry points into `id`, which therefore has to live until CopyMessages returns.
        SBinary entry{static_cast<ULONG>(id.size()), reinterpret_cast<LPBYTE>(id.data())};
        ENTRYLIST list{1, &entry};
        ASSERT_EQ(inbox->CopyMessages(&list, nullptr, spam.Get(), 0, nullptr, MESSAGE_MOVE), S_OK);
        ++moved;
      }
    }
    // The name sorts before all the others. A table that read its folder again would find its rows
    // shifted by one, or list this message; the snapshot does neither. The number of rows seen so
    // far makes each name different.
    maildir_.Deliver("", "new", "0999.arrived-during-the-scan." + std::to_string(seen.size()));
  }
  EXPECT_EQ(seen, unread);
  EXPECT_EQ(MessageIds(spam.Get()).size(), static_cast<std::size_t>(moved));
  std::set<std::string> left;
  for (const std::string& id : MessageIds(inbox.Get())) left.insert(UniqueOf(id));
  // Only messages that were seen are checked, because the Inbox also holds the read ones and those
  // that arrived during the scan. Even indices were moved and must be gone.
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(left.count(seen[i]), i % 2 == 0 ? 0u : 1u);
}

// A column that the message lacks does not fail the row. Its value keeps the column's place and
// property number, but its type becomes PT_ERROR, so callers must look at the tag before they use
// the value.
TEST_F(ContentsTableTest, ColumnsTheRowCannotGiveHoldErrors) {
  maildir_.Deliver("", "new", "100.a", "Subject: hello\n\nbody\n");
  ComPtr<IMAPITable> table = InboxTable();
  SizedSPropTagArray<4> columns{
      4, {PR_SUBJECT, PR_DISPLAY_NAME, PROP_TAG(PT_LONG, 0x6789), PR_PARENT_ENTRYID}};
  ASSERT_EQ(table->SetColumns(AsPropTagArray(columns), 0), S_OK);
  RowSet rows;
  ASSERT_EQ(table->QueryRows(1, 0, rows.Put()), S_OK);
  ASSERT_EQ(rows.size(), 1u);
  const SPropValue* values = rows[0].lpProps;
  ASSERT_EQ(rows[0].cValues, 4u);
  EXPECT_EQ(values[0].ulPropTag, PR_SUBJECT);
  EXPECT_STREQ(values[0].Value.lpszA, "hello");
  EXPECT_EQ(values[1].ulPropTag, CHANGE_PROP_TYPE(PR_DISPLAY_NAME, PT_ERROR));
  EXPECT_EQ(values[1].Value.err, MAPI_E_NOT_FOUND);
  EXPECT_EQ(values[2].ulPropTag, PROP_TAG(PT_ERROR, 0x6789));
  // The Inbox is the Maildir itself, so its folder name in the identifier is empty.
  EXPECT_EQ(BinaryOf(values[3]), EncodeEntryId(EntryId::Folder("")));
}

// The limit is on the number of rows: 3 rows exceed a limit of 2 and fit one of 3, and a limit of
// 0 means none.
TEST_F(ContentsTableTest, QueryAllRowsHonoursTheLimit) {
  for (const char* name : {"1.a", "2.b", "3.c"}) maildir_.Deliver("", "new", name);
  ComPtr<IMAPITable> table = InboxTable();
  RowSet rows;
  EXPECT_EQ(HrQueryAllRows(table.Get(), nullptr, nullptr, nullptr, 2, rows.Put()), MAPI_E_TOO_BIG);
  ASSERT_EQ(HrQueryAllRows(table.Get(), nullptr, nullptr, nullptr, 3, rows.Put()), S_OK);
  EXPECT_EQ(rows.size(), 3u);
  SRestriction unread = Unread();
  ASSERT_EQ(HrQueryAllRows(table.Get(), nullptr, &unread, nullptr, 0, rows.Put()), S_OK);
  EXPECT_EQ(rows.size(), 3u);
}

// The end of the rows is an empty set with S_OK, not an error, and an empty folder starts there.
TEST_F(ContentsTableTest, EdgesOfQueryRows) {
  ComPtr<IMAPITable> table = InboxTable();  // empty folder
  RowSet rows;
  ASSERT_EQ(table->QueryRows(100, 0, rows.Put()), S_OK);
  EXPECT_EQ(rows.size(), 0u);
  EXPECT_EQ(table->QueryRows(-1, 0, rows.Put()), MAPI_E_NO_SUPPORT);
  EXPECT_EQ(table->QueryRows(1, 0, nullptr), MAPI_E_INVALID_PARAMETER);
  ComPtr<IMAPITable> rootTable;
  ASSERT_EQ(Root()->GetContentsTable(0, rootTable.Put()), S_OK);
  // Starts at 1, so that the 0 expected below must have been written by the call.
  ULONG count = 1;
  ASSERT_EQ(rootTable->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 0u);
}

TEST_F(ContentsTableTest, TableKeepsItsFolderAndStoreAlive) {
  maildir_.Deliver("", "new", "100.a");
  ComPtr<IMAPITable> table = InboxTable();
  // InboxTable has already let go of the folder, so after this the fixture's own reference to the
  // store is gone too, and the row can be read only because the table holds its owner.
  store_.Reset();
  RowSet rows;
  ASSERT_EQ(table->QueryRows(1, 0, rows.Put()), S_OK);
  EXPECT_EQ(rows.size(), 1u);
}

}  // namespace
}  // namespace mapi
