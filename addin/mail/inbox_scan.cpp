// VodivErezi::ScanInbox: the filtering of unread Inbox mail.
#include <optional>
#include <sstream>
#include <string>

#include "event_report.h"
#include "message_text.h"
#include "message_text_pipeline.h"
#include "platform/message_queue.h"
#include "storewick_binding.h"
#include "table_rows.h"
#include "vodiv_erezi.h"

namespace {

// The identifier of the message `entryId` as its file is named now, when it is still there,
// unread and not marked deleted; nothing otherwise: an IMAP client may have changed that since
// the table was read. The move takes this identifier, and the store moves the message only
// in the state this check saw (a flag set after it leaves the message where it is).
std::optional<std::string> UnreadAndKeptNow(IMsgStore* store, SBinary entryId) {
  ComPtr<IUnknown> object;
  ULONG type = 0;
  ComPtr<IMAPIProp> message;
  if (FAILED(store->OpenEntry(entryId.cb, entryId.lpb, nullptr, MAPI_BEST_ACCESS, &type,
                              object.Put())) ||
      FAILED(object.As(&message))) {
    return std::nullopt;
  }
  SizedSPropTagArray<3> tags{3, {PR_MESSAGE_FLAGS, PR_MSG_STATUS, PR_ENTRYID}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  if (FAILED(message->GetProps(AsPropTagArray(tags), 0, &count, &values))) return std::nullopt;
  const bool kept = count == 3 && values[0].ulPropTag == PR_MESSAGE_FLAGS &&
                    (static_cast<ULONG>(values[0].Value.l) & MSGFLAG_READ) == 0 &&
                    (values[1].ulPropTag != PR_MSG_STATUS ||
                     (static_cast<ULONG>(values[1].Value.l) & MSGSTATUS_DELMARKED) == 0) &&
                    values[2].ulPropTag == PR_ENTRYID;
  std::optional<std::string> checked;
  if (kept) {
    const SBinary& id = values[2].Value.bin;
    checked.emplace(reinterpret_cast<const char*>(id.lpb), id.cb);
  }
  MAPIFreeBuffer(values);
  return checked;
}

// The reason `folder` gives for its failed call, or the result code when it gives none.
std::string FailureReason(IMAPIFolder* folder, HRESULT result) {
  LPMAPIERROR error = nullptr;
  std::string reason;
  if (SUCCEEDED(folder->GetLastError(result, 0, &error)) && error != nullptr &&
      error->lpszError != nullptr) {
    reason = error->lpszError;
  } else {
    std::ostringstream code;
    code << "error 0x" << std::hex << static_cast<unsigned long>(result);
    reason = code.str();
  }
  MAPIFreeBuffer(error);
  return reason;
}

// Whether the application has been asked to quit (a quit request waits in the thread's
// queue, for the host's loop to take): a scan then stops after the message in hand.
bool QuitRequested() {
  MSG message{};
  return PeekMessage(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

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

  // Messages are read and turned into text on threads of their own while this one scores and
  // moves them, strictly in the table's order, one after the other, as a plain loop would.
  IMsgStore* store = m_pStore;
  MessageTextPipeline texts(
      [store](const std::string& entryId) { return ReadMessageText(store, entryId); });
  for (;;) {
    RowSet rows;
    if (FAILED(table->QueryRows(static_cast<LONG>(m_nTableReadSize), 0, rows.Put())) ||
        rows->cRows == 0) {
      break;
    }
    for (ULONG i = 0; i < rows->cRows; ++i) {
      if (std::optional<std::string> entryId = EntryIdOf(rows->aRow[i])) {
        texts.Add(std::move(*entryId));
      }
    }
    for (ULONG i = 0; i < rows->cRows; ++i) {
      if (QuitRequested()) return;
      const SRow& row = rows->aRow[i];
      if (!HasEntryId(row)) continue;
      SBinary entryId = row.lpProps[0].Value.bin;
      MessageText read = texts.Take();
      if (read.reading == MessageReading::kGone) continue;  // nothing left to filter
      if (read.reading == MessageReading::kUnreadable) {
        ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventMessageUnreadable,
                         "A message in the Inbox could not be read, so it was not scanned: " +
                             read.failure);
        continue;
      }
      std::stringstream text(std::move(read.text));
      const float score = m_filter.ProcessMail(text);
      if (!(score > m_fSpamThreshold)) continue;  // never moves a score that is not a number
      std::optional<std::string> checked = UnreadAndKeptNow(m_pStore, entryId);
      if (!checked) {
        ReportAddinEvent(EVENTLOG_INFORMATION_TYPE, kEventMessageLeft,
                         "A message was left in the Inbox: it was read, deleted or moved "
                         "before it could be moved to " + m_strSpamFolder);
        continue;
      }
      SBinary exact{static_cast<ULONG>(checked->size()), reinterpret_cast<LPBYTE>(checked->data())};
      ENTRYLIST list{1, &exact};
      const HRESULT moved =
          inbox->CopyMessages(&list, nullptr, spamFolder.Get(), 0, nullptr, MESSAGE_MOVE);
      if (SUCCEEDED(moved)) {
        ReportAddinEvent(EVENTLOG_INFORMATION_TYPE, kEventMessageMoved,
                         "A message was moved to " + m_strSpamFolder);
      } else if (moved == MAPI_E_NOT_FOUND) {  // renamed (a flag set) or gone since the check
        ReportAddinEvent(EVENTLOG_INFORMATION_TYPE, kEventMessageLeft,
                         "A message was left in the Inbox: it was read, deleted or moved "
                         "before it could be moved to " + m_strSpamFolder);
      } else if (FAILED(moved)) {
        ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventMoveFailed,
                         "Could not move a message to " + m_strSpamFolder + ": " +
                             FailureReason(inbox.Get(), moved));
      }
    }
  }
}
