// ShowOptions: the options sheet, "<product> Configuration", built afresh for
// every call so that every opening reads the stored settings again.
//
// Where the sheet cannot be shown (no desktop and no terminal, as for a service), it counts as
// cancelled, and the user is told on standard error how to give the missing setting instead.
// A sheet whose OK or Apply committed a page reports kEventSettingsSaved, so that a host can
// tell a repair that was saved from one that was not.
#include "options_sheet.h"

#include <cstdio>
#include <string>

#include "about_page.h"
#include "event_report.h"
#include "filter_options_page.h"
#include "folder_options_page.h"
#include "general_options_page.h"
#include "platform/toolkit.h"
#include "resources.h"

namespace {

// The sheet ShowOptions shows now, for OptionsPageWindowForTesting.
CPropertySheet* g_shownSheet = nullptr;

// A page that remembers whether OK or Apply committed it, which is when it writes.
template <typename Page>
class CommittedPage : public Page {
 public:
  bool committed = false;

 protected:
  void OnOK() override {
    Page::OnOK();
    committed = true;
  }
};

const char* HowToSet(OptionsPageSet pages) {
  switch (pages) {
    case OptionsPageSet::kGeneralPageOnly:
      return "no MAPI profile is set. Choose one in the options sheet ('corvane options' on a "
             "desktop or a terminal), or name one with 'corvane profile add <name> <maildir>' and "
             "'corvane profile default <name>'.";
    case OptionsPageSet::kFolderPageOnly:
      return "the spam folder or the nonspam folders are not set. Choose them in the options "
             "sheet ('corvane options' on a desktop or a terminal), or write \"Spam Folder\" and "
             "the values of the \"NonSpam Folders\" subkey under HKEY_CURRENT_USER\\Software\\"
             "Orlenby\\Corvane with 'corvane reg export <file>', an editor and 'corvane reg "
             "import <file>'.";
    case OptionsPageSet::kFilterPageOnly:
    case OptionsPageSet::kAllPages:
      break;
  }
  return "the options sheet cannot be shown here. Run 'corvane options' on a desktop or a "
         "terminal, or change the settings under HKEY_CURRENT_USER\\Software\\Orlenby\\Corvane "
         "with 'corvane reg export <file>', an editor and 'corvane reg import <file>'.";
}

}  // namespace

int ShowOptions(HWND owner, OptionsPageSet pages, OptionsPage selected) {
  const std::string productName = LoadResourceString(IDS_PROJNAME).value_or("");
  char caption[300];
  std::snprintf(caption, sizeof caption, "%s Configuration", productName.c_str());

  CommittedPage<CGeneralOptionsPage> general;
  CommittedPage<CFolderOptionsPage> folders;
  CommittedPage<CFilterOptionsPage> filter;
  CAboutPage about;
  CPropertySheet sheet(caption, owner, 0);
  const auto add = [&](CPropertyPage& page, OptionsPage which) {
    sheet.AddPage(&page);
    if (which == selected) sheet.SetActivePage(sheet.GetPageCount() - 1);
  };
  if (pages == OptionsPageSet::kAllPages || pages == OptionsPageSet::kGeneralPageOnly) {
    add(general, OptionsPage::kGeneral);
  }
  if (pages == OptionsPageSet::kAllPages || pages == OptionsPageSet::kFolderPageOnly) {
    add(folders, OptionsPage::kFolder);
  }
  if (pages == OptionsPageSet::kAllPages || pages == OptionsPageSet::kFilterPageOnly) {
    add(filter, OptionsPage::kFilter);
  }
  add(about, OptionsPage::kAbout);

  g_shownSheet = &sheet;
  const INT_PTR result = sheet.DoModal();
  g_shownSheet = nullptr;
  if (general.committed || folders.committed || filter.committed) {
    ReportAddinEvent(EVENTLOG_INFORMATION_TYPE, kEventSettingsSaved, "the settings were saved");
  }
  if (result == IDOK) return IDOK;
  // A start-up check whose sheet could not be shown, or was cancelled on a console (where a
  // service's empty input cancels it), says how else to give the setting.
  const bool startUpCheck =
      pages == OptionsPageSet::kGeneralPageOnly || pages == OptionsPageSet::kFolderPageOnly;
  if (result == -1 || (startUpCheck && CurrentWindowBackend() == WindowBackend::kConsole)) {
    std::fprintf(stderr, "%s: %s\n", productName.empty() ? "Corvane" : productName.c_str(),
                 HowToSet(pages));
  }
  return IDCANCEL;
}

HWND OptionsPageWindowForTesting(int index) {
  const CPropertyPage* page = g_shownSheet == nullptr ? nullptr : g_shownSheet->GetPage(index);
  return page == nullptr ? nullptr : page->m_hWnd;
}
