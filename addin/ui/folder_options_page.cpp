/*
 * Edits the list of nonspam folders and the one spam folder, and keeps a folder from being both.
 * The list box holds the paths, while `m_entryNames` holds the registry value name of each entry
 * at the same index; every change to one must be made to the other. Adding, removing and browsing
 * change only the page, and names to delete are collected on the way. OnOK then brings the
 * registry in line with the list.
 */
#include "folder_options_page.h"

#include <algorithm>
#include <utility>

#include "dialogs.h"
#include "mapi_folder_dlg.h"
#include "page_values.h"
#include "settings_key.h"
#include "settings_reading.h"

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Why the spam folder is never a nonspam folder too: every message in it would be learnt as
// both, and the two sides cancel out.
std::string SpamFolderListed(const std::string& path) {
  return "The spam folder " + Quoted(path) +
         " is also listed as a nonspam folder, so its messages would be learnt as spam and as "
         "nonspam. Remove it from the nonspam folders, or choose another spam folder.";
}

}  // namespace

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
  // Checked only when the fields are read, and only if no earlier exchange has failed. An empty
  // spam folder passes. The browse dialogs refuse the same clash earlier, but a path can also
  // arrive in the field or from stored settings.
  if (exchange->m_bSaveAndValidate && !exchange->Failed() && !m_strSpamFolder.empty() &&
      Listed(m_strSpamFolder)) {
    exchange->PrepareEditCtrl(IDC_SPAM_FOLDER);
    exchange->Fail(SpamFolderListed(m_strSpamFolder));
  }
}

// Compares the paths exactly, letter case included, and covers entries that were added but not
// committed yet.
bool CFolderOptionsPage::Listed(const std::string& path) const {
  const int count = m_lbNonSpam.GetCount();
  for (int index = 0; index < count; ++index) {
    std::string entry;
    if (m_lbNonSpam.GetText(index, entry) != LB_ERR && entry == path) return true;
  }
  return false;
}

BOOL CFolderOptionsPage::OnInitDialog() {
  // Collected first and put in the list later, because the list box is attached only by the data
  // exchange in the base class's OnInitDialog.
  std::vector<std::pair<std::string, std::string>> folders;  // value name, path
  {
    ScopedKey key;
    if (pages::OpenExisting(pages::SettingsKeyPath(), key)) {
      m_strSpamFolder = pages::ReadString(key.Get(), settings::kSpamFolder).value_or("");
      m_strProfile = pages::ReadString(key.Get(), settings::kMapiProfile).value_or("");
      ScopedKey subkey;
      if (RegOpenKeyEx(key.Get(), settings::kNonSpamFolders, 0, KEY_READ | KEY_WRITE,
                       subkey.Put()) == ERROR_SUCCESS) {
        const settings::KeyReader values(
            subkey.Get(), pages::SettingsKeyPath() + "\\" + settings::kNonSpamFolders);
        // Values are taken by index until one cannot be had, which ends the loop. A value without
        // a usable string is not shown; its name is kept so that the next commit deletes it.
        for (DWORD index = 0;; ++index) {
          const auto value = values.ValueAt(index);
          if (!value.value) break;
          if (const auto folder = values.StringOf(*value.value); folder.value) {
            folders.emplace_back(value.value->name, *folder.value);
          } else {
            m_unusableNames.push_back(value.value->name);
          }
        }
      }
    }
  }
  const BOOL result = CPropertyPage::OnInitDialog();
  // Name and path are added in step, which relies on AddString putting the new entry last.
  for (const auto& [name, path] : folders) {
    m_lbNonSpam.AddString(path.c_str());
    m_entryNames.push_back(name);
  }
  return result;
}

bool CFolderOptionsPage::BrowseFolder(std::string& path,
                                      std::function<std::string(const std::string&)> refusal) {
  CMapiFolderDlg browser(m_strProfile);
  // The refusal gets the chosen path and returns the text that explains why it cannot be used, or
  // an empty string to accept it. On cancel `path` is left as it was.
  browser.m_refusal = std::move(refusal);
  if (browser.DoModal() != IDOK) return false;
  path = browser.m_strPath;
  return true;
}

void CFolderOptionsPage::OnAdd() {
  std::string path;
  const auto refusal = [this](const std::string& chosen) -> std::string {
    if (!m_strSpamFolder.empty() && chosen == m_strSpamFolder) {
      return Quoted(chosen) +
             " is the spam folder; it cannot be a nonspam folder too, or its messages would be "
             "learnt as spam and as nonspam. Choose another folder.";
    }
    if (Listed(chosen)) return Quoted(chosen) + " is a nonspam folder already.";
    return "";
  };
  if (!BrowseFolder(path, refusal)) return;
  m_lbNonSpam.AddString(path.c_str());
  // An empty name marks an entry that has no registry value yet; OnOK gives it one.
  m_entryNames.emplace_back();
  SetModified(TRUE);
}

void CFolderOptionsPage::OnRemove() {
  const int selected = m_lbNonSpam.GetCurSel();
  std::string path;
  if (selected == LB_ERR || m_lbNonSpam.GetText(selected, path) == LB_ERR) return;
  m_lbNonSpam.DeleteString(static_cast<UINT>(selected));
  const auto entry = m_entryNames.begin() + selected;
  // The index in the list is also the index here, so the name must be taken before the entry is
  // erased.
  if (!entry->empty()) m_removedNames.push_back(*entry);  // not stored yet: nothing to delete
  m_entryNames.erase(entry);
  SetModified(TRUE);
}

void CFolderOptionsPage::OnChooseSpamFolder() {
  std::string path;
  const auto refusal = [this](const std::string& chosen) -> std::string {
    if (!Listed(chosen)) return "";
    return Quoted(chosen) +
           " is a nonspam folder; it cannot be the spam folder too, or its messages would be "
           "learnt as spam and as nonspam. Remove it from the nonspam folders first, or choose "
           "another folder.";
  };
  if (!BrowseFolder(path, refusal)) return;
  m_strSpamFolder = path;
  // The field must change along with the member, since the next exchange reads the field back into
  // it.
  SetDlgItemText(IDC_SPAM_FOLDER, m_strSpamFolder.c_str());
  SetModified(TRUE);
}

void CFolderOptionsPage::OnOK() {
  ScopedKey key;
  if (!pages::OpenOrCreate(pages::SettingsKeyPath(), key)) return;
  pages::WriteString(key.Get(), settings::kSpamFolder, m_strSpamFolder);

  ScopedKey subkey;
  if (RegCreateKeyEx(key.Get(), settings::kNonSpamFolders, 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_READ | KEY_WRITE, nullptr, subkey.Put(), nullptr) != ERROR_SUCCESS) {
    return;
  }
  // Deletes come before writes, because a new entry may be given a name that a removed one had.
  // The removed names stay in the list, so a later commit deletes them again; the loop below then
  // writes every entry anew, which restores a name in use.
  for (const std::string& name : m_removedNames) RegDeleteValue(subkey.Get(), name.c_str());
  for (const std::string& name : m_unusableNames) RegDeleteValue(subkey.Get(), name.c_str());
  const int count = m_lbNonSpam.GetCount();
  for (int index = 0; index < count; ++index) {
    std::string path;
    if (m_lbNonSpam.GetText(index, path) == LB_ERR) continue;
    // A reference, so that a name chosen below is stored in `m_entryNames` itself.
    std::string& name = m_entryNames[static_cast<std::size_t>(index)];
    if (name.empty()) {
      // Kept under this name from now on, so that a later commit or Remove finds it.
      name = settings::NewNonSpamFolderValueName(
          subkey.Get(), path, [this](const std::string& candidate) {
            // A name also counts as taken when it belongs to another entry of the page, whether or
            // not that value is in the registry at this moment.
            return std::any_of(m_entryNames.begin(), m_entryNames.end(),
                               [&](const std::string& other) {
                                 return settings::SameValueName(other, candidate);
                               });
          });
    }
    pages::WriteString(subkey.Get(), name.c_str(), path);
  }
  // Comes after the writes: an empty list is stored as it is, and the box only tells the user.
  if (count <= 0) {
    const std::string productName = pages::ProductName();
    ::MessageBox(m_hWnd, "You must have at least one NonSpam folder.", productName.c_str(),
                 MB_OK | MB_ICONERROR);
  }
}
