// CFolderOptionsPage: the "Folder Options" tab: the nonspam folders and the spam folder,
// chosen with the mail folder browser (CMapiFolderDlg); the page never talks to the store.
//
// First display lists the data of the values of the "NonSpam Folders" subkey in the registry's
// order and shows "Spam Folder"; a missing key leaves both empty. "Add" appends the browser's
// folder (the same path may be listed twice); "Remove" deletes the selected entry and keeps
// its value name (the path's last component); "..." replaces the spam folder. Commit writes
// "Spam Folder" (even empty), deletes every removed name (again at each commit of the same
// opening), then writes one value per entry, named by its last component, top to bottom, so
// that of two entries with one name the later wins. An empty list is committed too, with the
// error "You must have at least one NonSpam folder."
#ifndef ADDIN_UI_FOLDER_OPTIONS_PAGE_H
#define ADDIN_UI_FOLDER_OPTIONS_PAGE_H

#include <list>
#include <string>

#include "platform/toolkit.h"

class CFolderOptionsPage : public CPropertyPage {
 public:
  CFolderOptionsPage();
  ~CFolderOptionsPage() override;

  std::list<std::string> m_removedNames;  // value names removed in this opening
  std::string m_strProfile;               // the stored profile, for the browser's logon
  std::string m_strSpamFolder;            // shown in control 1003
  CListBox m_lbNonSpam;                   // control 1000

 protected:
  // The event table: the list's selection, "Add", "Remove" and "...".
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* exchange) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  // Shows the folder browser over the sheet; false when it ended otherwise than with OK.
  bool BrowseFolder(std::string& path);
  void OnAdd();
  void OnRemove();
  void OnChooseSpamFolder();
};

#endif  // ADDIN_UI_FOLDER_OPTIONS_PAGE_H
