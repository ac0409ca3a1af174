// VodivErezi::ScanInbox: the filtering of unread Inbox mail.
#include <sstream>
#include <string>

#include "event_report.h"
#include "message_text.h"
#include "storewick_binding.h"
#include "vodiv_erezi.h"

namespace {

// Frees a row set on every way out.
class RowBatch {
 public:
  ~RowBatch() { FreeProws(rows_); }
  LPSRowSet* Put() { return &rows_; }
  LPSRowSet operator->() const { return rows_; }

 private:
  LPSRowSet rows_ = nullptr;
};

}  // namespace

void VodivErezi::ScanInbox() {
  // Training with a side that counted no message scores every message as that side's
  // opposite: not a single message may move on it.
  if (const std::string why = WhyTrainingUnfit(); !why.empty()) {
    ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventScanNotRun, why);
    return;
  }
  ComPtr<IMAPIFolder> inbox;
  if (FAILED(storewick::OpenInbox(m_pStore, inbox.Put()))) return;
  ComPtr<IMAPIFolder> spamFolder;
  if (FAILED(storewick::OpenFolder(m_pStore, m_strSpamFolder, spamFolder.Put()))) {
    ReportAddinEvent(
        EVENTLOG_ERROR_TYPE, kEventScanNotRun,
        "the spam folder " + m_strSpamFolder + " cannot be opened; nothing was scanned");
    return;
  }
  ComPtr<IMAPITable> table;
  if (FAILED(inbox->GetContentsTable(0, table.Put()))) return;

  SizedSPropTagArray<1> columns{1, {PR_ENTRYID}};
  table->SetColumns(AsPropTagArray(columns), 0);
  SRestriction unread{};
  unread.rt = RES_BITMASK;
  unread.res.resBitMask = SBitMaskRestriction{BMR_EQZ, PR_MESSAGE_FLAGS, MSGFLAG_READ};
  table->Restrict(&unread, 0);  // not accepted: every message is examined

  for (;;) {
    RowBatch rows;
    if (FAILED(table->QueryRows(static_cast<LONG>(m_nTableReadSize), 0, rows.Put())) ||
        rows->cRows == 0) {
      break;
    }
    for (ULONG i = 0; i < rows->cRows; ++i) {
      const SRow& row = rows->aRow[i];
      if (row.cValues < 1 || row.lpProps[0].ulPropTag != PR_ENTRYID) continue;
      SBinary entryId = row.lpProps[0].Value.bin;
      ULONG type = 0;
      ComPtr<IUnknown> object;
      if (FAILED(m_pStore->OpenEntry(entryId.cb, entryId.lpb, nullptr, MAPI_BEST_ACCESS, &type,
                                     object.Put()))) {
        continue;
      }
      ComPtr<IMAPIProp> message;
      if (FAILED(object.As(&message))) continue;
      std::stringstream text;
      WriteMessageText(message.Get(), text);
      const float score = m_filter.ProcessMail(text);
      if (score > m_fSpamThreshold) {  // never true for a score that is not a number
        ENTRYLIST list{1, &entryId};
        inbox->CopyMessages(&list, nullptr, spamFolder.Get(), 0, nullptr, MESSAGE_MOVE);
      }
    }
  }
}
