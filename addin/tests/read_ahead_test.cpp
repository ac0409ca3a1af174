#include "read_ahead.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "storewick_binding.h"
#include "testing/mail_fixture.h"

namespace {

// A contents table that passes every call to the store's own table, except that its
// `failingQuery`-th QueryRows (from 1; 0: none) fails with `failure`, as a table of a server
// that stopped answering does. It lives on the test's stack: ReadAhead takes no reference.
class FailingTable final : public IMAPITable {
 public:
  FailingTable(IMAPITable* table, int failingQuery, HRESULT failure)
      : table_(table), failingQuery_(failingQuery), failure_(failure) {}

  HRESULT QueryInterface(REFIID, void** object) override {
    if (object != nullptr) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT SetColumns(LPSPropTagArray columns, ULONG flags) override {
    return table_->SetColumns(columns, flags);
  }
  HRESULT GetRowCount(ULONG flags, ULONG* count) override {
    return table_->GetRowCount(flags, count);
  }
  HRESULT Restrict(LPSRestriction restriction, ULONG flags) override {
    return table_->Restrict(restriction, flags);
  }
  HRESULT QueryRows(LONG rowCount, ULONG flags, LPSRowSet* rows) override {
    if (++queries_ == failingQuery_) return failure_;
    return table_->QueryRows(rowCount, flags, rows);
  }
  HRESULT SeekRowBeginning() override { return table_->SeekRowBeginning(); }
  HRESULT SeekRow(BOOKMARK origin, LONG rowCount, LONG* rowsSought) override {
    return table_->SeekRow(origin, rowCount, rowsSought);
  }

 private:
  IMAPITable* table_;
  int failingQuery_;
  HRESULT failure_;
  int queries_ = 0;
};

struct ReadAheadCase {
  const char* name;
  int failingQuery;      // see FailingTable
  int visitsBeforeStop;  // visit says to stop at this visit (from 1; 0: never)
  bool stopBeforeBatch;  // beforeBatch says to stop at once
  HRESULT result;
  std::vector<std::string> visited;  // the subjects, in the order visited
  friend void PrintTo(const ReadAheadCase& c, std::ostream* out) { *out << c.name; }
};

class ReadAheadTest : public ::testing::TestWithParam<ReadAheadCase> {};

// Five messages read two at a time: the caller hears how the reading ended, and has seen
// every row before the end, in order, with its text.
TEST_P(ReadAheadTest, ReportsHowTheReadingEndedAfterVisitingTheRowsBeforeIt) {
  const ReadAheadCase& c = GetParam();
  MailFixture mail;
  for (int i = 1; i <= 5; ++i) {
    mail.Deliver("", "cur", std::to_string(i) + ".a.host:2,S",
                 "Subject: m" + std::to_string(i) + "\n\nbody\n");
  }
  ComPtr<IMsgStore> store;
  ASSERT_EQ(storewick::OpenDefaultMessageStore(mail.session(), store.Put()), S_OK);
  ComPtr<IMAPIFolder> inbox;
  ASSERT_EQ(storewick::OpenInbox(store.Get(), inbox.Put()), S_OK);
  ComPtr<IMAPITable> contents;
  ASSERT_EQ(inbox->GetContentsTable(0, contents.Put()), S_OK);
  SizedSPropTagArray<1> columns{1, {PR_ENTRYID}};
  ASSERT_EQ(contents->SetColumns(AsPropTagArray(columns), 0), S_OK);
  FailingTable table(contents.Get(), c.failingQuery, c.result);

  std::vector<std::string> visited;
  const HRESULT result = ReadAhead(
      &table, 2, store.Get(), [&] { return !c.stopBeforeBatch; },
      [&](const SRow&, MessageText text) {
        EXPECT_EQ(text.reading, MessageReading::kRead);
        visited.push_back(text.text.substr(0, text.text.find('\n')));
        return static_cast<int>(visited.size()) != c.visitsBeforeStop;
      });
  EXPECT_EQ(result, c.result);
  // The Maildir's table lists the files by name.
  std::vector<std::string> expected;
  for (const std::string& subject : c.visited) expected.push_back("Subject: " + subject);
  EXPECT_EQ(visited, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadAheadTest,
    ::testing::Values(
        ReadAheadCase{"TheTableRunsOut", 0, 0, false, S_OK, {"m1", "m2", "m3", "m4", "m5"}},
        ReadAheadCase{"VisitStops", 0, 3, false, S_FALSE, {"m1", "m2", "m3"}},
        ReadAheadCase{"BeforeBatchStops", 0, 0, true, S_FALSE, {}},
        ReadAheadCase{"TheSecondQueryFails", 2, 0, false, MAPI_E_NETWORK_ERROR, {"m1", "m2"}},
        ReadAheadCase{"TheFirstQueryFails", 1, 0, false, MAPI_E_CALL_FAILED, {}}),
    [](const ::testing::TestParamInfo<ReadAheadCase>& c) { return std::string(c.param.name); });

}  // namespace
