/*
 * Shows a message store as a folder tree that grows one level at a time, and yields the path of
 * the chosen folder. OnInitDialog opens the session and the store and has FillLevel insert the top
 * level; after that the tree's notifications pass through WindowProc to ExpandItem, which calls
 * FillLevel for the opened branch, and to OnSelection, which builds the path. The list
 * m_openFolders owns the folder references and the item data just borrows them, so ReleaseFolders
 * has to run while the store and the session are still open.
 */
#include "mapi_folder_dlg.h"

#include <string_view>
#include <vector>

#include "dialogs.h"
#include "page_values.h"
#include "storewick_binding.h"

namespace {

constexpr ULONG kLogonFlags = MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_EXTENDED | MAPI_NO_MAIL;
constexpr ULONG kOpenFlags = MAPI_BEST_ACCESS | MAPI_DEFERRED_ERRORS;
constexpr int kClosedImage = 0;
constexpr int kOpenImage = 1;

// Opens the folder `entryId` of `store` (the root folder for an empty identifier); null when
// it cannot be opened as a folder.
IMAPIFolder* OpenFolderEntry(IMsgStore* store, ULONG size, LPENTRYID entryId) {
  ULONG type = 0;
  IUnknown* object = nullptr;
  if (FAILED(store->OpenEntry(size, entryId, nullptr, kOpenFlags, &type, &object)) ||
      object == nullptr) {
    return nullptr;
  }
  IMAPIFolder* folder = nullptr;
  // The returned type is not consulted: asking for the folder interface decides. Success gives the
  // caller a reference of its own, so the first one can go.
  const HRESULT result =
      object->QueryInterface(IMAPIFolder::iid, reinterpret_cast<void**>(&folder));
  object->Release();
  return SUCCEEDED(result) ? folder : nullptr;
}

}  // namespace

bool IsFolderPathWellFormed(const std::string& path) {
  if (path.empty()) return false;
  std::string_view rest = path;
  while (true) {
    const std::size_t slash = rest.find('/');
    // Without a further slash, substr takes the whole rest. "Mailbox/Spam" gives "Mailbox" (slash
    // at 7) and then "Spam", which ends the loop with true; "Mailbox/" gives an empty second name
    // and is refused.
    const std::string_view name = rest.substr(0, slash);
    if (name.empty() || name == "." || name == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

CMapiFolderDlg::CMapiFolderDlg(const std::string& profile, HWND owner)
    : CDialog(MapiFolderTemplate(), owner), m_strProfile(profile) {}

CMapiFolderDlg::~CMapiFolderDlg() {
  // The window goes first, while this class's WindowProc can still receive its WM_DESTROY.
  // ReleaseFolders may then run twice, the second time on empty containers. Store, session and
  // MAPI follow in the reverse of the order they were opened.
  if (m_hWnd != nullptr) DestroyWindow();
  ReleaseFolders();
  if (m_pStore != nullptr) {
    m_pStore->Release();
    m_pStore = nullptr;
  }
  if (m_pSession != nullptr) {
    m_pSession->Logoff(0, 0, 0);
    m_pSession->Release();
    m_pSession = nullptr;
  }
  if (m_bMapiInitialized) MAPIUninitialize();
}

HRESULT CMapiFolderDlg::OpenStore(IMAPISession* session, IMsgStore** store) {
  return storewick::OpenDefaultMessageStore(session, store);
}

BOOL CMapiFolderDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  return CDialog::OnCommand(wParam, lParam);  // OK and Cancel, as CDialog's table maps them
}

void CMapiFolderDlg::DoDataExchange(CDataExchange* exchange) {
  CDialog::DoDataExchange(exchange);
  DDX_Control(exchange, IDC_FOLDER_TREE, m_tree);
  DDX_Text(exchange, IDC_FOLDER_PATH, m_strPath);
}

BOOL CMapiFolderDlg::OnInitDialog() {
  // The base call runs the first data exchange, which binds m_tree to its control; the tree cannot
  // be used before it.
  CDialog::OnInitDialog();

  m_imageList.Create(16, 16, ILC_COLOR4 | ILC_MASK, 2, 0);
  // The order gives the images their positions: closed is added first and becomes 0, open becomes
  // 1, as kClosedImage and kOpenImage expect.
  for (const int id : {IDI_FOLDER_CLOSED, IDI_FOLDER_OPEN}) {
    const std::string_view data = LoadIconResource(id);
    const HICON icon = CreateIconFromResource(reinterpret_cast<const BYTE*>(data.data()),
                                              static_cast<DWORD>(data.size()));
    m_imageList.Add(icon);
    DestroyIcon(icon);
  }
  m_tree.SetImageList(&m_imageList, TVSIL_NORMAL);

  m_bMapiInitialized = SUCCEEDED(MAPIInitialize(nullptr));
  std::vector<char> profile(m_strProfile.begin(), m_strProfile.end());
  profile.push_back('\0');
  // The tests stop at the first failure. What was obtained before it stays in the members for the
  // destructor to release.
  if (FAILED(MAPILogonEx(0, profile.data(), nullptr, kLogonFlags, &m_pSession)) ||
      FAILED(OpenStore(m_pSession, &m_pStore)) || m_pStore == nullptr) {
    EndDialog(IDCANCEL);
    return TRUE;
  }

  if (IMAPIFolder* root = OpenFolderEntry(m_pStore, 0, nullptr)) {
    FillLevel(TVI_ROOT, root);
    // The root folder has no tree item, so it is not in m_openFolders and is released here.
    root->Release();
  }
  if (const HTREEITEM first = m_tree.GetRootItem()) {
    m_tree.Expand(first, TVE_EXPAND);
    m_tree.SelectItem(first);
  }
  return TRUE;
}

void CMapiFolderDlg::FillLevel(HTREEITEM parent, IMAPIFolder* folder) {
  if (folder == nullptr) return;
  IMAPITable* table = nullptr;
  if (FAILED(folder->GetHierarchyTable(MAPI_DEFERRED_ERRORS, &table)) || table == nullptr) return;
  // The column order fixes the indexes below: property 0 is the name, property 1 the entry
  // identifier. A property that a row lacks comes back with an error type, so the types are tested
  // before the values are read.
  SizedSPropTagArray<2> columns{2, {PR_DISPLAY_NAME, PR_ENTRYID}};
  LPSRowSet rows = nullptr;
  if (SUCCEEDED(HrQueryAllRows(table, AsPropTagArray(columns), nullptr, nullptr, 0, &rows)) &&
      rows != nullptr) {
    for (ULONG index = 0; index < rows->cRows; ++index) {
      const SRow& row = rows->aRow[index];
      if (row.cValues < 2) continue;
      const SPropValue& name = row.lpProps[0];
      const SPropValue& entryId = row.lpProps[1];
      const char* text = PROP_TYPE(name.ulPropTag) == PT_STRING8 && name.Value.lpszA != nullptr
                             ? name.Value.lpszA
                             : "";
      const HTREEITEM item = m_tree.InsertItem(text, kClosedImage, kOpenImage, parent, TVI_LAST);
      if (item == nullptr) continue;
      IMAPIFolder* subfolder = nullptr;
      if (PROP_TYPE(entryId.ulPropTag) == PT_BINARY) {
        subfolder = OpenFolderEntry(m_pStore, entryId.Value.bin.cb,
                                    reinterpret_cast<LPENTRYID>(entryId.Value.bin.lpb));
      }
      if (const HTREEITEM placeholder =
              m_tree.InsertItem("Dummy", kClosedImage, kClosedImage, item, TVI_LAST)) {
        // The handle marks a placeholder, not its text, so a real folder named "Dummy" is not
        // mistaken for one.
        m_placeholders.insert(placeholder);
      }
      if (subfolder != nullptr) {
        m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(subfolder));
        m_openFolders.push_back(subfolder);
      }
    }
    FreeProws(rows);
  }
  UlRelease(table);
}

void CMapiFolderDlg::ExpandItem(HTREEITEM item) {
  const HTREEITEM child = m_tree.GetChildItem(item);
  // Erasing tests and forgets the handle in one step. It must not outlive the item in the set,
  // since a later item may get the same handle value.
  if (child == nullptr || m_placeholders.erase(child) == 0) return;  // read already
  m_tree.DeleteItem(child);
  // An item whose folder could not be opened has item data 0: FillLevel returns at once and the
  // item is left without children.
  FillLevel(item, reinterpret_cast<IMAPIFolder*>(m_tree.GetItemData(item)));
}

void CMapiFolderDlg::OnSelection(HTREEITEM item) {
  if (item == nullptr) return;
  m_tree.Expand(item, TVE_EXPAND);
  std::string path;
  // Climbs from the item to the top, putting each parent in front: "Spam" becomes "Mailbox/Spam".
  for (HTREEITEM at = item; at != nullptr; at = m_tree.GetParentItem(at)) {
    path = path.empty() ? m_tree.GetItemText(at) : m_tree.GetItemText(at) + "/" + path;
  }
  m_strPath = path;
  SetDlgItemText(IDC_FOLDER_PATH, m_strPath.c_str());
}

LRESULT CMapiFolderDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && lParam != 0) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom == static_cast<UINT_PTR>(IDC_FOLDER_TREE)) {
      const auto* change = reinterpret_cast<const NMTREEVIEW*>(lParam);
      if (header->code == TVN_ITEMEXPANDING) {
        // A collapse comes with the same code but without this bit. The level is read now, before
        // the tree opens the branch.
        if ((change->action & TVE_EXPAND) != 0) ExpandItem(change->itemNew.hItem);
        return 0;  // the expansion is always allowed
      }
      if (header->code == TVN_SELCHANGED) {
        OnSelection(change->itemNew.hItem);
        return 0;
      }
    }
  }
  if (message == WM_DESTROY) ReleaseFolders();
  return CDialog::WindowProc(message, wParam, lParam);
}

void CMapiFolderDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  const std::string productName = pages::ProductName();
  std::string warning;
  if (!IsFolderPathWellFormed(m_strPath)) {
    warning = "\"" + m_strPath +
              "\" is not a folder path. Give the folder names from the top folder down, separated "
              "by \"/\", for example Mailbox/Spam.";
  } else if (m_refusal) {
    warning = m_refusal(m_strPath);
  }
  if (!warning.empty()) {
    ::MessageBox(m_hWnd, warning.c_str(), productName.c_str(), MB_OK | MB_ICONWARNING);
    if (const HWND field = ::GetDlgItem(m_hWnd, IDC_FOLDER_PATH)) {
      ::SetFocus(field);
      ::SendMessage(field, EM_SETSEL, 0, -1);
    }
    return;
  }
  // The first call passes false and merely looks; creating is left to the second call, after the
  // user's Yes.
  if (!storewick::VerifyFolderPath(m_pStore, m_strPath, false)) {
    if (::MessageBox(m_hWnd, "The selected folder does not exist.  Create it?", productName.c_str(),
                     MB_YESNO | MB_ICONQUESTION) == IDYES) {
      storewick::VerifyFolderPath(m_pStore, m_strPath, true);
    }
  }
  EndDialog(IDOK);
}

void CMapiFolderDlg::ReleaseFolders() {
  for (IMAPIFolder* folder : m_openFolders) folder->Release();
  m_openFolders.clear();
  // With no placeholders left, a late expansion returns early in ExpandItem and does not touch the
  // released folders still named in the item data.
  m_placeholders.clear();
}
