// CMapiFolderDlg: the modal dialog "Browse MAPI Folder", with which the user picks a folder of
// the default message store or types the path of one (and may have it created).
//
// It logs on to the profile it is given with a session of its own and shows the store's
// folder tree. A level is read from the store only when its parent is first expanded: until
// then the parent has one placeholder child, "Dummy", which gives it its expand button. On
// opening, the first top-level folder is expanded and selected. Selecting a folder expands it
// and puts its path (display names from the top level down, joined by "/") in the edit field,
// replacing what was typed there. OK takes the field's text: a path that names no folder asks
// "The selected folder does not exist.  Create it?"; Yes creates it. Either way the dialog ends
// with OK and m_strPath holds the path. A path that cannot name a folder of the store (empty,
// or with an empty, "." or ".." component) is refused with a warning and the dialog stays.
// A caller's m_refusal may refuse a well-formed path too, before anything is created: its reason
// is shown and the dialog stays. When the logon or the store fails, DoModal ends with Cancel
// before the dialog is shown.
#ifndef ADDIN_UI_MAPI_FOLDER_DLG_H
#define ADDIN_UI_MAPI_FOLDER_DLG_H

#include <functional>
#include <list>
#include <set>
#include <string>

#include "platform/mapi.h"
#include "platform/toolkit.h"

class CMapiFolderDlg : public CDialog {
 public:
  // Copies `profile`; no mail operation yet. With `owner` null the dialog is modal over the
  // active window.
  explicit CMapiFolderDlg(const std::string& profile, HWND owner = nullptr);
  // Releases the store, logs the session off and ends the MAPI use begun when shown.
  ~CMapiFolderDlg() override;

  std::string m_strProfile;
  IMAPISession* m_pSession = nullptr;
  IMsgStore* m_pStore = nullptr;
  std::list<IMAPIFolder*> m_openFolders;  // every folder opened for a tree item
  CImageList m_imageList;                 // 0: closed folder (129), 1: open folder (130)
  CTreeCtrl m_tree;                       // control 1000; item data: the item's folder
  std::string m_strPath;                  // control 1001; read by the caller after OK
  // Beyond the contract: the caller's reason to refuse a chosen path, or "" to accept it.
  std::function<std::string(const std::string& path)> m_refusal;

 protected:
  // The event table: OK (Confirm). Cancel, Escape and the close box end with Cancel.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* exchange) override;
  BOOL OnInitDialog() override;
  // The tree's expansion and selection, and the window's destruction.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;

  // Opens the default message store of `session` (through the store access library).
  // Virtual so that a test can watch what the dialog reads from the store.
  virtual HRESULT OpenStore(IMAPISession* session, IMsgStore** store);

 private:
  // Reads the subfolders of `folder` into items under `parent`, each with a placeholder.
  void FillLevel(HTREEITEM parent, IMAPIFolder* folder);
  // Replaces the placeholder of `item`, if it still has one, with the item's subfolders.
  void ExpandItem(HTREEITEM item);
  void OnSelection(HTREEITEM item);
  void ReleaseFolders();

  bool m_bMapiInitialized = false;
  // The placeholder items not yet replaced. A folder that could not be opened has no folder
  // object either, so item data alone cannot tell a placeholder from it.
  std::set<HTREEITEM> m_placeholders;
};

// Whether `path` can name a folder of the store: not empty, no empty component (no leading,
// trailing or doubled "/"), and no component "." or "..".
bool IsFolderPathWellFormed(const std::string& path);

#endif  // ADDIN_UI_MAPI_FOLDER_DLG_H
