// CFolderOptionsPage: the "Folder Options" tab: the nonspam folders and the spam folder,
// chosen with the mail folder browser (CMapiFolderDlg); the page never talks to the store.
//
// First display lists the data of the values of the "NonSpam Folders" subkey in the registry's
// order and shows "Spam Folder"; a missing key leaves both empty; a value that is no string
// names no folder and is not listed. "Add" appends the browser's folder; "Remove" deletes the
// selected entry and keeps the value name it is stored under; "..." replaces the spam folder.
// The browser refuses, and stays open, a nonspam folder that is the spam folder or is listed
// already, and a spam folder that is listed as a nonspam one; leaving the page is refused while
// the spam folder is listed (as stored settings may have it). Commit writes "Spam Folder" (even
// empty), deletes every removed name and every value that names no folder (again at each
// commit of the same opening), then writes one value per entry, top to bottom: under the name
// it is stored under, or, for an entry not stored yet, under its last component made unique
// (NewNonSpamFolderValueName), so that folders with one last name are each kept. An empty list
// is committed too, with the error "You must have at least one NonSpam folder."
#ifndef ADDIN_UI_FOLDER_OPTIONS_PAGE_H
#define ADDIN_UI_FOLDER_OPTIONS_PAGE_H

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "platform/toolkit.h"

class CFolderOptionsPage : public CPropertyPage {
 public:
  CFolderOptionsPage();
  ~CFolderOptionsPage() override;

  std::list<std::string> m_removedNames;  // value names removed in this opening
  std::string m_strProfile;               // the stored profile, for the browser's logon
  std::string m_strSpamFolder;            // shown in control 1003
  CListBox m_lbNonSpam;                   // control 1000
  // Beyond the contract: for each entry of the list, in its order, the value name it is stored
  // under; empty until an entry added in this opening is committed.
  std::vector<std::string> m_entryNames;
  // The values of the subkey that name no folder: the list as shown replaces them at commit.
  std::list<std::string> m_unusableNames;

 protected:
  // The event table: the list's selection, "Add", "Remove" and "...".
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* exchange) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  // Shows the folder browser over the sheet; false when it ended otherwise than with OK.
  // `refusal` gives the reason a chosen path is refused (the browser then stays), or "".
  bool BrowseFolder(std::string& path, std::function<std::string(const std::string&)> refusal);
  bool Listed(const std::string& path) const;
  void OnAdd();
  void OnRemove();
  void OnChooseSpamFolder();
};

#endif  // ADDIN_UI_FOLDER_OPTIONS_PAGE_H
