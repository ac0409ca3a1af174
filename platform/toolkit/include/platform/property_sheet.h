// Property sheets: a modal tabbed dialog whose tabs are pages, with OK, Cancel and Apply.
//
// The sheet is a dialog of its own: a tab control (id AFX_IDC_TAB_CONTROL) with one tab per
// page, captioned by the page's template, and below it the buttons OK (IDOK), Cancel
// (IDCANCEL) and Apply (ID_APPLY_NOW, disabled until a page is marked changed). It is sized to
// hold the largest page. A page is a child dialog made from its template the first time its
// tab is selected, placed in the tab control's display area; only the selected page is shown.
//
// The protocol the pages rely on:
//  - First display: the page's window is made and OnInitDialog runs (CDialog's moves the
//    members into the controls); then OnSetActive. Later selections run only OnSetActive.
//  - Leaving a page (another tab, OK, Apply): OnKillActive, which by default runs
//    UpdateData(TRUE). When it returns FALSE the page stays selected and nothing else happens:
//    the tab does not change, the sheet does not commit and does not close.
//  - OK and Apply then commit every page that has been displayed in this opening, in tab
//    order, whether or not it was marked changed: OnApply, which by default runs OnOK (the
//    page's commit handler) and returns TRUE. A page whose OnApply returns FALSE stops the
//    commit there and becomes the selected page; the sheet stays open. Otherwise Apply clears
//    every page's changed mark and disables itself, and OK ends the sheet with IDOK.
//  - Cancel, Escape and the close box run OnCancel of every displayed page (by default
//    nothing) and end the sheet with IDCANCEL; nothing is written by the sheet itself.
//  - SetModified marks a page changed, which enables Apply.
#ifndef PLATFORM_PROPERTY_SHEET_H
#define PLATFORM_PROPERTY_SHEET_H

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "platform/types.h"
#include "platform/window.h"

// The sheet's own controls.
inline constexpr int ID_APPLY_NOW = 0x3021;
inline constexpr int AFX_IDC_TAB_CONTROL = 0x3020;

class CPropertySheet;

class PLATFORM_API CPropertyPage : public CDialog {
 public:
  // `dialogTemplate` must outlive the page; its caption is the tab's text.
  explicit CPropertyPage(const DialogTemplate& dialogTemplate);
  ~CPropertyPage() override;

  const DialogTemplate& PageTemplate() const { return *pageTemplate_; }

  // Marks the page changed (enabling the sheet's Apply) or not.
  void SetModified(BOOL changed = TRUE);
  bool IsModified() const { return modified_; }

  // The page's handlers of the sheet's protocol (above).
  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  virtual BOOL OnApply();
  // The commit handler: CPropertyPage's does nothing more than CDialog's data exchange does
  // not; pages override it to write their values. Never ends the sheet itself.
  void OnOK() override;
  // CPropertyPage's does nothing.
  void OnCancel() override;

  // The sheet the page is in while the sheet is open; null otherwise.
  CPropertySheet* GetParentSheet() const { return sheet_; }

 private:
  friend class CPropertySheet;

  const DialogTemplate* pageTemplate_;
  CPropertySheet* sheet_ = nullptr;
  bool modified_ = false;
};

class PLATFORM_API CPropertySheet : public CDialog {
 public:
  // `caption` is the sheet's title; `owner` the window it is modal over (null: none);
  // `selectPage` the index of the page selected first.
  explicit CPropertySheet(const std::string& caption, HWND owner = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  // Adds a page after those added before; the page must outlive the sheet's DoModal.
  void AddPage(CPropertyPage* page);
  int GetPageCount() const;
  CPropertyPage* GetPage(int index) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  // Selects the page `index` as the user would by its tab (the selected page must let go
  // first). FALSE when it did not change.
  BOOL SetActivePage(int index);

  // Builds the sheet's window, selects the first page, runs the modal loop and returns IDOK
  // or IDCANCEL (-1 when the sheet cannot be shown here). The pages' windows are destroyed
  // with the sheet's.
  INT_PTR DoModal() override;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  friend class CPropertyPage;

  // Applies every displayed page; false when one refused.
  bool CommitPages();
  void PageModified();
  // Makes the page's window on its first display, selects its tab and shows it in place of
  // the page shown before; false when the window cannot be made.
  bool ShowPage(int index);
  // The selected page's OnKillActive; true when there is none.
  bool LeaveActivePage();
  void Apply();

  std::string caption_;
  UINT selectPage_;
  std::vector<CPropertyPage*> pages_;
  int active_ = -1;
  DialogTemplate sheetTemplate_;
  std::vector<DialogTemplate> pageTemplates_;  // as child dialogs, for this opening
  std::vector<bool> displayed_;                // in this opening
};

#endif  // PLATFORM_PROPERTY_SHEET_H
