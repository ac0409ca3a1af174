// corvane-screenshots: draws every window of the add-in on the desktop back end and saves each
// as a PNG file, for scripts/screenshots.sh. A test program: it drives the windows through the
// dialog-shown hook and grabs message boxes from the desktop's own widgets.
//
//   corvane-screenshots DIR PROFILE [SUFFIX]
//
// PROFILE is the mail profile of a Maildir with the folders Ham, Spam and Archive/2025; the
// settings database (CORVANE_REGISTRY) is the program's to change. Every file name ends with
// SUFFIX (e.g. "-large") before ".png". CORVANE_FONT_SIZE sets the desktop's font size.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "about_page.h"
#include "dialogs.h"
#include "mapi_folder_dlg.h"
#include "page_values.h"
#include "platform/com_ptr.h"
#include "platform/mapi.h"
#include "platform/toolkit.h"
#include "platform/toolkit_testing.h"
#include "progress_dlg.h"
#include "options_sheet.h"
#include "settings_key.h"
#include "settings_load.h"
#include "storewick_binding.h"

namespace {

std::string g_dir;
std::string g_suffix;
int g_failures = 0;

std::string File(const std::string& name) { return g_dir + "/" + name + g_suffix + ".png"; }

void Settle(HWND dialog) {
  MSG message{};
  while (::PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (!::IsWindow(dialog) || !::IsDialogMessage(dialog, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessage(&message);
    }
  }
}

void Save(HWND dialog, const std::string& name) {
  Settle(dialog);
  if (!SaveWindowImageForTesting(dialog, File(name))) {
    std::fprintf(stderr, "corvane-screenshots: could not save %s\n", File(name).c_str());
    ++g_failures;
  }
}

// Saves the next message box as `name` once it is up, and closes it.
void GrabNextMessageBox(const std::string& name) {
  const std::string path = File(name);
  auto attempt = std::make_shared<std::function<void(int)>>();
  *attempt = [path, attempt](int triesLeft) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr || !box->isVisible()) continue;
      if (!SaveWindowImageForTesting(nullptr, path)) {  // the box shown now, with its frame
        std::fprintf(stderr, "corvane-screenshots: could not save %s\n", path.c_str());
        ++g_failures;
      }
      box->reject();
      return;
    }
    if (triesLeft > 0) {
      QTimer::singleShot(50, [attempt, triesLeft] { (*attempt)(triesLeft - 1); });
    } else {
      std::fprintf(stderr, "corvane-screenshots: no message box for %s\n", path.c_str());
      ++g_failures;
    }
  };
  QTimer::singleShot(100, [attempt] { (*attempt)(40); });
}

void OnNextDialog(std::function<void(HWND)> step) {
  SetDialogShownHookForTesting([step](HWND dialog) {
    SetDialogShownHookForTesting(nullptr);
    step(dialog);
  });
}

void SelectTab(HWND sheet, int index) {
  UserSelectTab(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), index);
  Settle(sheet);
}

HWND ActivePage() { return ::GetParent(::GetFocus()); }

// The sheet of `pages` on each of its tabs, as `names`.
void SheetPictures(OptionsPageSet pages, const std::vector<std::string>& names) {
  OnNextDialog([&](HWND sheet) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      SelectTab(sheet, static_cast<int>(i));
      Save(sheet, names[i]);
    }
    UserClose(sheet);
  });
  ShowOptions(nullptr, pages);
}

void StoreSettings() {
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, settings::SettingsKeyPath().c_str(), 0, nullptr, 0,
                 KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  pages::WriteString(key, settings::kTrainingFile, "/home/robin/Documents/Corvane/training.dat");
  pages::WriteDword(key, settings::kTableReadSize, 250);
  pages::WriteFloat(key, settings::kNonSpamBias, 1.5f);
  pages::WriteDword(key, settings::kCombinationMax, 20);
  pages::WriteFloat(key, settings::kSpamThreshold, 0.95f);
  pages::WriteString(key, settings::kSpamFolder, "Mailbox/Spam");
  RegDeleteTree(key, settings::kNonSpamFolders);
  HKEY folders = nullptr;
  RegCreateKeyEx(key, settings::kNonSpamFolders, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                 &folders, nullptr);
  pages::WriteString(folders, "Ham", "Mailbox/Ham");
  pages::WriteString(folders, "2025", "Mailbox/Archive/2025");
  RegCloseKey(folders);
  RegCloseKey(key);
}

HTREEITEM ChildNamed(HWND tree, HTREEITEM parent, const std::string& name) {
  for (auto item = reinterpret_cast<HTREEITEM>(
           ::SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
       item != nullptr; item = reinterpret_cast<HTREEITEM>(::SendMessage(
                            tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    char text[260] = "";
    TVITEM data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = sizeof text;
    ::SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&data));
    if (name == text) return item;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: corvane-screenshots DIR PROFILE [SUFFIX]\n");
    return 2;
  }
  g_dir = argv[1];
  const std::string profile = argv[2];
  g_suffix = argc > 3 ? argv[3] : "";
  ChooseWindowBackend(WindowBackend::kDesktop);
  if (CurrentWindowBackend() != WindowBackend::kDesktop) {
    std::fprintf(stderr, "corvane-screenshots: the desktop back end cannot be had\n");
    return 1;
  }

  // The store as the mail client connects the add-in to it, so that the settings load writes
  // its defaults.
  ComPtr<IMAPISession> session;
  ComPtr<IMsgStore> store;
  std::vector<char> name(profile.begin(), profile.end());
  name.push_back('\0');
  if (FAILED(MAPILogonEx(0, name.data(), nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION | MAPI_NO_MAIL,
                         session.Put())) ||
      FAILED(storewick::OpenDefaultMessageStore(session.Get(), store.Put()))) {
    std::fprintf(stderr, "corvane-screenshots: cannot open the profile %s\n", profile.c_str());
    return 1;
  }
  {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, settings::SettingsKeyPath().c_str(), 0, nullptr, 0,
                   KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    pages::WriteString(key, settings::kMapiProfile, profile);
    RegCloseKey(key);
  }
  {
    settings::Values values;
    Quastor filter;
    std::optional<settings::SettingsRepair> repair;
    const settings::LoadContext context{
        store.Get(), "Corvane", [](OptionsPageSet pages) { return ShowOptions(nullptr, pages); }};
    settings::LoadSettings(context, values, filter, repair);
  }

  const std::vector<std::string> tabs = {"1-general", "2-folders", "3-filter", "4-about"};
  std::vector<std::string> fresh;
  std::vector<std::string> stored;
  for (const std::string& tab : tabs) {
    fresh.push_back("sheet-fresh-" + tab);
    stored.push_back("sheet-stored-" + tab);
  }
  SheetPictures(OptionsPageSet::kAllPages, fresh);
  StoreSettings();
  SheetPictures(OptionsPageSet::kAllPages, stored);
  SheetPictures(OptionsPageSet::kGeneralPageOnly, {"single-general"});
  SheetPictures(OptionsPageSet::kFolderPageOnly, {"single-folders"});
  SheetPictures(OptionsPageSet::kFilterPageOnly, {"single-filter"});

  // A refused value: its warning, then the page with the field to correct.
  OnNextDialog([](HWND sheet) {
    ::UserEditText(::GetDlgItem(ActivePage(), IDC_SPAM_THRESHOLD), "1.5");
    GrabNextMessageBox("warning-threshold");
    UserClick(::GetDlgItem(sheet, IDOK));
    Settle(sheet);
    Save(sheet, "sheet-refused-threshold");
    UserClose(sheet);
  });
  ShowOptions(nullptr, OptionsPageSet::kFilterPageOnly);

  // The nonspam folders all removed and OK.
  OnNextDialog([](HWND sheet) {
    const HWND list = ::GetDlgItem(ActivePage(), IDC_NONSPAM_LIST);
    const HWND page = ::GetParent(list);
    while (::SendMessage(list, LB_GETCOUNT, 0, 0) > 0) {
      UserSelectEntry(list, 0);
      UserClick(::GetDlgItem(page, IDC_REMOVE_NONSPAM));
      Settle(sheet);
    }
    GrabNextMessageBox("nonspam-folder-box");
    UserClick(::GetDlgItem(sheet, IDOK));
  });
  ShowOptions(nullptr, OptionsPageSet::kFolderPageOnly);
  StoreSettings();

  // The folder browser, three levels deep, and its create-folder question.
  {
    CMapiFolderDlg browser(profile);
    OnNextDialog([](HWND dialog) {
      const HWND tree = ::GetDlgItem(dialog, IDC_FOLDER_TREE);
      const auto top =
          reinterpret_cast<HTREEITEM>(::SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
      if (const HTREEITEM archive = ChildNamed(tree, top, "Archive")) {
        UserSelectItem(tree, archive);
        Settle(dialog);
        if (const HTREEITEM year = ChildNamed(tree, archive, "2025")) {
          UserSelectItem(tree, year);
          Settle(dialog);
        }
      }
      Save(dialog, "browser-three-levels");
      ::UserEditText(::GetDlgItem(dialog, IDC_FOLDER_PATH), "Mailbox/Archive/2026");
      GrabNextMessageBox("browser-create-question");
      UserClick(::GetDlgItem(dialog, IDOK));
    });
    browser.DoModal();
  }

  // The training run's progress, part-way.
  {
    CProgressDlg progress("Training Filter", nullptr);
    progress.m_nTotal = 2500;
    if (progress.Show(false)) {
      progress.SetStatus("Processing Non Spam...");
      for (int i = 0; i < 1120; ++i) progress.StepIt();
      Save(progress.m_hWnd, "progress-part-way");
    } else {
      ++g_failures;
    }
  }

  session->Logoff(0, 0, 0);
  return g_failures == 0 ? 0 : 1;
}
