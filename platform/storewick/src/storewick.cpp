/*
 * Finds message stores and folders by reading MAPI tables and opening the entry identifiers found
 * there. A folder path is split into names, then walked from the store's root, with one hierarchy
 * table queried per level. OpenFolder and VerifyFolderPath share that walk, and only the latter
 * can ask it to create folders. Interfaces are held in ComPtr during the work and detached to the
 * caller only on success, so a failed call leaves no reference behind.
 */
#include "platform/storewick.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/mapi_memory.h"

namespace {

// The components of a folder path; nothing when one of them is empty, or when the path holds
// a zero byte: the store takes a name as a C string, which would end there and name another
// folder.
std::optional<std::vector<std::string>> SplitFolderPath(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  std::vector<std::string> names;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t slash = path.find('/', begin);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    // Also catches a trailing slash: for "A/" the second round starts at 2, the path's size, so
    // begin and end meet. The empty path fails the same way at 0.
    if (end == begin) return std::nullopt;
    names.push_back(path.substr(begin, end - begin));
    if (slash == std::string::npos) return names;
    begin = slash + 1;
  }
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      // Only A to Z are folded, whatever the locale; bytes of non-ASCII letters must match
      // exactly.
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

HRESULT OpenFolderEntry(IMsgStore* store, ULONG size, LPENTRYID id, ComPtr<IMAPIFolder>* folder) {
  ULONG type = 0;
  ComPtr<IUnknown> object;
  // A size of 0 with a null id opens the root folder, which is how WalkFolderPath starts. The
  // object arrives as IUnknown, and As then asks it for the folder interface.
  const HRESULT hr = store->OpenEntry(size, id, nullptr, MAPI_BEST_ACCESS, &type, object.Put());
  if (FAILED(hr)) return hr;
  return object.As(folder);
}

// Opens the subfolder of `parent` called `name` (see the header for how names match).
HRESULT OpenChild(IMsgStore* store, IMAPIFolder* parent, const std::string& name,
                  ComPtr<IMAPIFolder>* child) {
  ComPtr<IMAPITable> table;
  HRESULT hr = parent->GetHierarchyTable(0, table.Put());
  if (FAILED(hr)) return hr;
  // The order here fixes the order of lpProps in each row: the id is at 0, the name at 1.
  SizedSPropTagArray<2> columns{2, {PR_ENTRYID, PR_DISPLAY_NAME}};
  RowSet rows;
  hr = HrQueryAllRows(table.Get(), AsPropTagArray(columns), nullptr, nullptr, 0, rows.Put());
  if (FAILED(hr)) return hr;

  const SRow* match = nullptr;
  // The first pass takes exact matches only, the second ignores case. With rows "inbox" and
  // "Inbox", the name "Inbox" picks the second row, while "INBOX" falls through to the second pass
  // and picks the first.
  for (int exact = 1; exact >= 0 && match == nullptr; --exact) {
    for (ULONG i = 0; i < rows->cRows && match == nullptr; ++i) {
      const SRow& row = rows->aRow[i];
      // MAPI puts an error tag in place of a property it cannot supply, so the tags are checked
      // before the value union is read.
      if (row.cValues < 2 || row.lpProps[0].ulPropTag != PR_ENTRYID ||
          row.lpProps[1].ulPropTag != PR_DISPLAY_NAME) {
        continue;
      }
      const std::string_view display = row.lpProps[1].Value.lpszA;
      if (exact ? display == name : EqualsIgnoringAsciiCase(display, name)) match = &row;
    }
  }
  if (match == nullptr) return MAPI_E_NOT_FOUND;
  // The id points into the rows, which must stay alive until the entry is open.
  const SBinary& id = match->lpProps[0].Value.bin;
  return OpenFolderEntry(store, id.cb, id.lpb, child);
}

// Walks `path` from the root; with `create`, makes what is missing on the way.
HRESULT WalkFolderPath(IMsgStore* store, const std::string& path, bool create,
                       ComPtr<IMAPIFolder>* folder) {
  if (store == nullptr || folder == nullptr) return MAPI_E_INVALID_PARAMETER;
  const std::optional<std::vector<std::string>> names = SplitFolderPath(path);
  if (!names) return MAPI_E_NOT_FOUND;
  ComPtr<IMAPIFolder> current;
  HRESULT hr = OpenFolderEntry(store, 0, nullptr, &current);
  for (const std::string& name : *names) {
    // Catches a failure to open the root or the previous level before current is used; the last
    // level is checked after the loop.
    if (FAILED(hr)) return hr;
    ComPtr<IMAPIFolder> child;
    hr = OpenChild(store, current.Get(), name, &child);
    // Only a missing folder leads to creation; other errors end the walk. Folders already made
    // stay if a deeper level fails. OPEN_IF_EXISTS accepts one that appeared since the lookup.
    if (hr == MAPI_E_NOT_FOUND && create) {
      // CreateFolder takes a non-const string, so it gets a copy.
      std::string writable = name;
      hr = current->CreateFolder(FOLDER_GENERIC, writable.data(), nullptr, nullptr, OPEN_IF_EXISTS,
                                 child.Put());
    }
    current = std::move(child);
  }
  if (FAILED(hr)) return hr;
  *folder = std::move(current);
  return S_OK;
}

}  // namespace

HRESULT OpenDefaultMessageStore(IMAPISession* session, IMsgStore** store) {
  if (session == nullptr || store == nullptr) return MAPI_E_INVALID_PARAMETER;
  *store = nullptr;
  ComPtr<IMAPITable> table;
  HRESULT hr = session->GetMsgStoresTable(0, table.Put());
  if (FAILED(hr)) return hr;
  SizedSPropTagArray<2> columns{2, {PR_ENTRYID, PR_DEFAULT_STORE}};
  RowSet rows;
  hr = HrQueryAllRows(table.Get(), AsPropTagArray(columns), nullptr, nullptr, 0, rows.Put());
  if (FAILED(hr)) return hr;
  for (ULONG i = 0; i < rows->cRows; ++i) {
    const SRow& row = rows->aRow[i];
    // Skips stores not flagged as default; the first flagged one is opened.
    if (row.cValues < 2 || row.lpProps[0].ulPropTag != PR_ENTRYID ||
        row.lpProps[1].ulPropTag != PR_DEFAULT_STORE || row.lpProps[1].Value.b == 0) {
      continue;
    }
    const SBinary& id = row.lpProps[0].Value.bin;
    return session->OpenMsgStore(0, id.cb, id.lpb, nullptr, MAPI_BEST_ACCESS, store);
  }
  return MAPI_E_NOT_FOUND;
}

HRESULT OpenInbox(IMsgStore* store, IMAPIFolder** folder) {
  if (store == nullptr || folder == nullptr) return MAPI_E_INVALID_PARAMETER;
  *folder = nullptr;
  ULONG size = 0;
  LPENTRYID id = nullptr;
  HRESULT hr = store->GetReceiveFolder(nullptr, 0, &size, &id, nullptr);
  if (FAILED(hr)) return hr;
  ComPtr<IMAPIFolder> inbox;
  hr = OpenFolderEntry(store, size, id, &inbox);
  // Freed before the result is checked, so the id is released on failure too.
  MAPIFreeBuffer(id);
  if (FAILED(hr)) return hr;
  *folder = inbox.Detach();
  return S_OK;
}

HRESULT OpenFolder(IMsgStore* store, const std::string& path, IMAPIFolder** folder) {
  // Checked here because the pointer is cleared before the walk; a null store is left to
  // WalkFolderPath.
  if (folder == nullptr) return MAPI_E_INVALID_PARAMETER;
  *folder = nullptr;
  ComPtr<IMAPIFolder> found;
  const HRESULT hr = WalkFolderPath(store, path, false, &found);
  if (FAILED(hr)) return hr;
  *folder = found.Detach();
  return S_OK;
}

bool VerifyFolderPath(IMsgStore* store, const std::string& path, bool create) {
  // Receives the folder only to release it on return.
  ComPtr<IMAPIFolder> found;
  return SUCCEEDED(WalkFolderPath(store, path, create, &found));
}
