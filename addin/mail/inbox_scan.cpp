#include "inbox_scan.h"

#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "event_report.h"
#include "message_text.h"
#include "platform/com_ptr.h"
#include "platform/message_queue.h"
#include "read_ahead.h"
#include "storewick_binding.h"
#include "table_rows.h"

namespace {

// The identifier of the message `entryId` as its file is named now, when it is still there,
// unread and not marked deleted; nothing otherwise: an IMAP client may have changed that since
// the table was read. The move takes this identifier, and the store moves the message only
// in the state this check saw (a flag set after it leaves the message where it is). A store
// that fails the check sets `*failure`.
std::optional<std::string> UnreadAndKeptNow(IMsgStore* store, SBinary entryId, HRESULT* failure) {
  ComPtr<IUnknown> object;
  ULONG type = 0;
  ComPtr<IMAPIProp> message;
  *failure =
      store->OpenEntry(entryId.cb, entryId.lpb, nullptr, MAPI_BEST_ACCESS, &type, object.Put());
  if (FAILED(*failure) || FAILED(object.As(&message))) return std::nullopt;
  SizedSPropTagArray<3> tags{3, {PR_MESSAGE_FLAGS, PR_MSG_STATUS, PR_ENTRYID}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  *failure = message->GetProps(AsPropTagArray(tags), 0, &count, &values);
  if (FAILED(*failure)) return std::nullopt;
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

void ScanInbox(IMsgStore* store, const settings::Values& settings, Quastor& filter,
               const HeldTraining& held) {
  // Training with a side that counted no message scores every message as that side's
  // opposite: not a single message may move on it.
  if (const std::string why = WhyTrainingUnfit(held, settings); !why.empty()) {
    ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventScanNotRun, why);
    return;
  }
  const std::string& spamFolderPath = settings.spamFolder;
  // A store out of reach (an IMAP server that stopped answering) ends the scan with one
  // record: every later call would fail the same way, so no message is to blame.
  const auto storeUnreachable = [](HRESULT result, IMAPIProp* failing) {
    if (!StoreUnreachable(result)) return false;
    ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventStoreUnreachable, FailureText(failing, result));
    return true;
  };
  ComPtr<IMAPIFolder> inbox;
  if (const HRESULT opened = storewick::OpenInbox(store, inbox.Put()); FAILED(opened)) {
    storeUnreachable(opened, store);
    return;
  }
  ComPtr<IMAPIFolder> spamFolder;
  if (const HRESULT opened = storewick::OpenFolder(store, spamFolderPath, spamFolder.Put());
      FAILED(opened)) {
    if (storeUnreachable(opened, store)) return;
    ReportAddinEvent(
        EVENTLOG_ERROR_TYPE, kEventScanNotRun,
        "the spam folder " + spamFolderPath + " cannot be opened; nothing was scanned");
    return;
  }
  ComPtr<IMAPITable> table;
  if (const HRESULT got = inbox->GetContentsTable(0, table.Put()); FAILED(got)) {
    storeUnreachable(got, inbox.Get());
    return;
  }

  SizedSPropTagArray<1> columns{1, {PR_ENTRYID}};
  table->SetColumns(AsPropTagArray(columns), 0);
  SRestriction unread{};
  unread.rt = RES_BITMASK;
  unread.res.resBitMask = SBitMaskRestriction{BMR_EQZ, PR_MESSAGE_FLAGS, MSGFLAG_READ};
  // A restriction not accepted leaves every message to be examined; a store that could not
  // search for it is out of reach.
  if (storeUnreachable(table->Restrict(&unread, 0), inbox.Get())) return;

  // Messages are read and turned into text on threads of their own while this one scores and
  // moves them, strictly in the table's order, one after the other, as a plain loop would.
  const auto scan = [&](const SRow& row, MessageText read) {
    if (QuitRequested()) return false;
    if (!HasEntryId(row)) return true;
    SBinary entryId = row.lpProps[0].Value.bin;
    if (read.reading == MessageReading::kGone) return true;  // nothing left to filter
    if (read.reading == MessageReading::kUnreachable) {
      ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventStoreUnreachable, read.failure);
      return false;
    }
    if (read.reading == MessageReading::kUnreadable) {
      ReportAddinEvent(
          EVENTLOG_ERROR_TYPE, kEventMessageUnreadable,
          "A message in the Inbox could not be read, so it was not scanned: " + read.failure);
      return true;
    }
    std::stringstream text(std::move(read.text));
    const float score = filter.ProcessMail(text);
    if (!(score > settings.spamThreshold)) return true;  // never moves a score that is not a number
    HRESULT checkFailure = S_OK;
    std::optional<std::string> checked = UnreadAndKeptNow(store, entryId, &checkFailure);
    if (storeUnreachable(checkFailure, store)) return false;
    if (!checked) {
      ReportAddinEvent(EVENTLOG_INFORMATION_TYPE, kEventMessageLeft,
                       "A message was left in the Inbox: it was read, deleted or moved "
                       "before it could be moved to " +
                           spamFolderPath);
      return true;
    }
    SBinary exact{static_cast<ULONG>(checked->size()), reinterpret_cast<LPBYTE>(checked->data())};
    ENTRYLIST list{1, &exact};
    const HRESULT moved =
        inbox->CopyMessages(&list, nullptr, spamFolder.Get(), 0, nullptr, MESSAGE_MOVE);
    if (SUCCEEDED(moved)) {
      ReportAddinEvent(EVENTLOG_INFORMATION_TYPE, kEventMessageMoved,
                       "A message was moved to " + spamFolderPath);
    } else if (storeUnreachable(moved, inbox.Get())) {
      return false;  // that move is the store's to finish or undo when it is reached again
    } else if (moved == MAPI_E_NOT_FOUND) {  // renamed (a flag set) or gone since the check
      ReportAddinEvent(EVENTLOG_INFORMATION_TYPE, kEventMessageLeft,
                       "A message was left in the Inbox: it was read, deleted or moved "
                       "before it could be moved to " +
                           spamFolderPath);
    } else if (FAILED(moved)) {
      ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventMoveFailed,
                       "Could not move a message to " + spamFolderPath + ": " +
                           FailureReason(inbox.Get(), moved));
    }
    return true;
  };
  // A table that could be read no further otherwise ends the scan with the rows it gave.
  const HRESULT read = ReadAhead(
      table.Get(), settings.tableReadSize, store, [] { return true; }, scan);
  if (FAILED(read)) storeUnreachable(read, inbox.Get());
}
