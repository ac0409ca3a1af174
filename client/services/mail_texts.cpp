/*
 * Logs on to MAPI and walks a folder's messages, turning each into text. StoreSession holds the
 * logon and the store open, and ForEachFolderMessage works on such a store: it lists entry
 * identifiers from the contents table, opens them one by one and passes the text from
 * OpenedMessageText to the callback. A message that fails is counted or noted and the walk goes
 * on, whereas a failure of the folder or its table ends the walk with an error.
 */
#include "mail_texts.h"

#include "folder_counts.h"
#include "hresult_text.h"
#include "platform/mapi_memory.h"
#include "message_text.h"
#include "platform/storewick.h"

std::unique_ptr<StoreSession> StoreSession::Open(std::string* error) {
  std::unique_ptr<StoreSession> opened(new StoreSession);
  // Remembered so that the destructor undoes only an initialization that succeeded.
  opened->mapiInitialized_ = SUCCEEDED(MAPIInitialize(nullptr));
  char defaultProfile[] = "";
  HRESULT hr =
      MAPILogonEx(0, defaultProfile, nullptr, MAPI_EXTENDED | MAPI_NO_MAIL, opened->session_.Put());
  if (FAILED(hr) || !opened->session_) {
    *error = "cannot log on to the default mail profile (" + HresultText(hr) +
             "); see `corvane profile list`";
    return nullptr;
  }
  hr = OpenDefaultMessageStore(opened->session_.Get(), opened->store_.Put());
  if (FAILED(hr) || !opened->store_) {
    *error = "cannot open the default message store (" + HresultText(hr) + ")";
    return nullptr;
  }
  return opened;
}

// Releases in the reverse order of Open: the store first, then the logon it came from, and MAPI
// itself last. It also runs when Open returns early, so each step allows for a part that was never
// obtained.
StoreSession::~StoreSession() {
  store_.Reset();
  if (session_) session_->Logoff(0, 0, 0);
  session_.Reset();
  if (mapiInitialized_) MAPIUninitialize();
}

namespace {

// For a folder path that cannot be opened and does not begin with the top folder: what every
// path begins with, and the folder below the top that it probably names ("Junk" for
// "Mailbox/Junk"). Empty when the path begins right.
std::string TopFolderHint(IMsgStore* store, const std::string& path) {
  const std::optional<std::string> inbox = InboxPath(store);
  if (!inbox) return {};
  // An inbox path of "Mailbox/Inbox" gives "Mailbox"; without a slash, find returns npos and the
  // whole path is the top.
  const std::string top = inbox->substr(0, inbox->find('/'));
  if (path == top || path.starts_with(top + "/")) return {};
  const std::string meant = top + "/" + path;
  ComPtr<IMAPIFolder> folder;
  // The suggestion is made only if that folder really opens; otherwise the Inbox path serves as an
  // example.
  if (SUCCEEDED(OpenFolder(store, meant, folder.Put())) && folder) {
    return "; folder paths begin with the top folder: did you mean " + meant + "?";
  }
  return "; folder paths begin with the top folder, as " + *inbox + " does";
}

}  // namespace

std::optional<FolderReading> ForEachFolderMessage(
    IMsgStore* store, const std::string& path, std::size_t limit,
    const std::function<bool(FolderMessage&&)>& onMessage, std::string* error) {
  ComPtr<IMAPIFolder> folder;
  HRESULT hr = OpenFolder(store, path, folder.Put());
  if (FAILED(hr) || !folder) {
    *error = "cannot open the folder " + path + TopFolderHint(store, path);
    return std::nullopt;
  }
  ComPtr<IMAPITable> table;
  hr = folder->GetContentsTable(0, table.Put());
  SizedSPropTagArray<1> columns{1, {PR_ENTRYID}};
  if (SUCCEEDED(hr)) hr = table->SetColumns(AsPropTagArray(columns), 0);
  if (FAILED(hr)) {
    *error = "cannot list the messages of " + path + " (" + HresultText(hr) + ")";
    return std::nullopt;
  }
  FolderReading reading;
  for (;;) {
    LPSRowSet read = nullptr;
    hr = table->QueryRows(100, 0, &read);
    if (FAILED(hr)) {
      *error = "cannot list the messages of " + path + " (" + HresultText(hr) + ")";
      return std::nullopt;
    }
    const RowSet rows(read);
    // Rows come in batches of up to 100, and an empty batch marks the end of the table.
    if (rows->cRows == 0) return reading;
    for (ULONG i = 0; i < rows->cRows; ++i) {
      const SRow& row = rows->aRow[i];
      ComPtr<IUnknown> opened;
      ULONG type = 0;
      ComPtr<IMAPIProp> message;
      const HRESULT open =
          row.cValues > 0 && row.lpProps[0].ulPropTag == PR_ENTRYID
              ? store->OpenEntry(row.lpProps[0].Value.bin.cb,
                                 reinterpret_cast<LPENTRYID>(row.lpProps[0].Value.bin.lpb), nullptr,
                                 0, &type, opened.Put())
              : MAPI_E_NOT_FOUND;
      const std::string unreadable = "A message in " + path + " could not be read: ";
      // Not found means the message went away after the table listed it, which counts as skipped
      // below; a row without an entry identifier is given the same code. Other errors are reported
      // as unreadable.
      if (FAILED(open) && open != MAPI_E_NOT_FOUND) {
        reading.unreadable.push_back(unreadable + FailureText(store, open));
        continue;
      }
      if (FAILED(open) || type != MAPI_MESSAGE || FAILED(opened.As(&message))) {
        ++reading.skipped;
        continue;
      }
      std::string failure;
      std::optional<FolderMessage> text = OpenedMessageText(message.Get(), &failure);
      if (!text) {
        // An empty failure text is how OpenedMessageText says that the message is gone.
        if (failure.empty()) {
          ++reading.skipped;
        } else {
          reading.unreadable.push_back(unreadable + failure);
        }
        continue;
      }
      ++reading.read;
      if (!onMessage(std::move(*text))) {
        reading.stopped = true;
        return reading;
      }
      // Only messages handed on count towards the limit: with a limit of 2, one skipped row and
      // two good ones, the walk ends after the third row.
      if (limit != 0 && reading.read >= limit) return reading;
    }
  }
}
