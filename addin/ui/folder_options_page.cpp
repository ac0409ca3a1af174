/*
 * Edits a list of folders and one single folder, and keeps the changes in the controls and members
 * until OnOK. OnInitDialog reads the registry, the button handlers change the list box, the folder
 * text and the list of removed names, and OnOK carries these over to the registry. Additions need
 * no record of their own because the whole list is written again, but a removed entry leaves no
 * trace in the list box, so its value name is remembered separately.
 */
#include "folder_options_page.h"

#include "dialogs.h"
#include "mapi_folder_dlg.h"
#include "page_values.h"
#include "settings_key.h"

CFolderOptionsPage::CFolderOptionsPage() : CPropertyPage(FolderOptionsTemplate()) {}

CFolderOptionsPage::~CFolderOptionsPage() = default;

BOOL CFolderOptionsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  if (id == IDC_NONSPAM_LIST && code == LBN_SELCHANGE) {
    // Once enabled, "Remove" stays enabled while the page is open.
    if (m_lbNonSpam.GetCurSel() != LB_ERR)
      ::EnableWindow(::GetDlgItem(m_hWnd, IDC_REMOVE_NONSPAM), TRUE);
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_ADD_NONSPAM:
        OnAdd();
        return TRUE;
      case IDC_REMOVE_NONSPAM:
        OnRemove();
        return TRUE;
      case IDC_BROWSE_SPAM:
        OnChooseSpamFolder();
        return TRUE;
      default:
        break;
    }
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

void CFolderOptionsPage::DoDataExchange(CDataExchange* exchange) {
  CPropertyPage::DoDataExchange(exchange);
  DDX_Control(exchange, IDC_NONSPAM_LIST, m_lbNonSpam);
  DDX_Text(exchange, IDC_SPAM_FOLDER, m_strSpamFolder);
}

BOOL CFolderOptionsPage::OnInitDialog() {
  std::list<std::string> folders;
  {
    pages::ScopedKey key;
    if (pages::OpenExisting(pages::SettingsKeyPath(), key)) {
      m_strSpamFolder = pages::ReadString(key.get(), settings::kSpamFolder).value_or("");
      m_strProfile = pages::ReadString(key.get(), settings::kMapiProfile).value_or("");
      pages::ScopedKey subkey;
      if (RegOpenKeyEx(key.get(), settings::kNonSpamFolders, 0, KEY_READ | KEY_WRITE,
                       subkey.Put()) == ERROR_SUCCESS) {
        for (DWORD index = 0;; ++index) {
          char name[260];
          // Both lengths are set anew on each pass, because RegEnumValue replaces them with the
          // lengths it found.
          DWORD nameLength = sizeof name;
          char data[260];
          DWORD size = sizeof data;
          DWORD type = REG_NONE;
          const LONG status = RegEnumValue(subkey.get(), index, name, &nameLength, nullptr, &type,
                                           reinterpret_cast<BYTE*>(data), &size);
          if (status == ERROR_NO_MORE_ITEMS) break;
          // A value that is no string of at most 259 characters names no folder; it is left
          // out, and left as it is.
          if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0 ||
              data[size - 1] != '\0') {
            continue;
          }
          folders.emplace_back(data);
        }
      }
    }
  }
  // Stands between the two fields' needs: the spam folder must be in its member before this call
  // shows it, while the list box is attached to its control only during the call and can take
  // entries only afterwards.
  const BOOL result = CPropertyPage::OnInitDialog();
  for (const std::string& folder : folders) m_lbNonSpam.AddString(folder.c_str());
  return result;
}

bool CFolderOptionsPage::BrowseFolder(std::string& path) {
  CMapiFolderDlg browser(m_strProfile);
  // On any other end the path stays untouched, and the callers return before they mark the page as
  // modified.
  if (browser.DoModal() != IDOK) return false;
  path = browser.m_strPath;
  return true;
}

void CFolderOptionsPage::OnAdd() {
  std::string path;
  if (!BrowseFolder(path)) return;
  m_lbNonSpam.AddString(path.c_str());
  SetModified(TRUE);
}

void CFolderOptionsPage::OnRemove() {
  const int selected = m_lbNonSpam.GetCurSel();
  std::string path;
  // The text has to be fetched before the entry is deleted, since the value name is derived from
  // it: "Mailbox/Archive/Work" gives "Work".
  if (selected == LB_ERR || m_lbNonSpam.GetText(selected, path) == LB_ERR) return;
  m_lbNonSpam.DeleteString(static_cast<UINT>(selected));
  m_removedNames.push_back(settings::NonSpamFolderValueName(path));
  SetModified(TRUE);
}

void CFolderOptionsPage::OnChooseSpamFolder() {
  std::string path;
  if (!BrowseFolder(path)) return;
  m_strSpamFolder = path;
  // Member and control are changed together: OnOK stores the member, and a later UpdateData(TRUE)
  // would fill it from the control.
  SetDlgItemText(IDC_SPAM_FOLDER, m_strSpamFolder.c_str());
  SetModified(TRUE);
}

void CFolderOptionsPage::OnOK() {
  pages::ScopedKey key;
  if (!pages::OpenOrCreate(pages::SettingsKeyPath(), key)) return;
  pages::WriteString(key.get(), settings::kSpamFolder, m_strSpamFolder);

  pages::ScopedKey subkey;
  if (RegCreateKeyEx(key.get(), settings::kNonSpamFolders, 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_READ | KEY_WRITE, nullptr, subkey.Put(), nullptr) != ERROR_SUCCESS) {
    return;
  }
  // Deleting comes first so that a new entry with a removed name survives: after removing
  // "Mailbox/Archive/Work" and adding "Mailbox/Work", both named "Work", the other order would
  // delete the new one. The result is ignored, as an earlier commit may already have deleted the
  // name.
  for (const std::string& name : m_removedNames) RegDeleteValue(subkey.get(), name.c_str());
  const int count = m_lbNonSpam.GetCount();
  for (int index = 0; index < count; ++index) {
    std::string path;
    if (m_lbNonSpam.GetText(index, path) == LB_ERR) continue;
    pages::WriteString(subkey.get(), settings::NonSpamFolderValueName(path).c_str(), path);
  }
  // By now the removals are stored; the box only informs and holds nothing back.
  if (count <= 0) {
    const std::string productName = pages::ProductName();
    ::MessageBox(m_hWnd, "You must have at least one NonSpam folder.", productName.c_str(),
                 MB_OK | MB_ICONERROR);
  }
}
