// Property sheets and pages: the sheet's window, its tabs and buttons, and the protocol of
// property_sheet.h.
#include "platform/property_sheet.h"

#include <algorithm>

#include "controls.h"
#include "dialog_manager.h"
#include "platform/controls.h"
#include "window_table.h"

namespace {

// The sheet's layout, in dialog units.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;

}  // namespace

// The template is kept by address, so it must outlive the page.
CPropertyPage::CPropertyPage(const DialogTemplate& dialogTemplate)
    : CDialog(dialogTemplate), pageTemplate_(&dialogTemplate) {}

CPropertyPage::~CPropertyPage() = default;

// Outside a running sheet only the flag changes; inside one, the Apply button follows it.
void CPropertyPage::SetModified(BOOL changed) {
  modified_ = changed != FALSE;
  if (sheet_ != nullptr) sheet_->PageModified();
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }

// Moves the controls' contents into the page's members. FALSE means they were refused, and it
// keeps the user on this page: changing tabs, OK and Apply all stop.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

// Goes through OnOK, so a page that overrides just that one saves its data for both OK and Apply.
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

// sheetTemplate_ is still unfilled here; DoModal fills it in before it calls the base class.
CPropertySheet::CPropertySheet(const std::string& caption, HWND owner, UINT selectPage)
    : CDialog(sheetTemplate_, owner), caption_(caption), selectPage_(selectPage) {}

// Pages are not owned and may live on, so their pointers back to this sheet are cleared. They must
// still exist at this point.
CPropertySheet::~CPropertySheet() {
  for (CPropertyPage* page : pages_) {
    if (page->sheet_ == this) page->sheet_ = nullptr;
  }
}

// Pages belong before DoModal, which sizes the templates and the displayed flags to match the
// list.
void CPropertySheet::AddPage(CPropertyPage* page) {
  if (page != nullptr) pages_.push_back(page);
}

int CPropertySheet::GetPageCount() const { return static_cast<int>(pages_.size()); }

CPropertyPage* CPropertySheet::GetPage(int index) const {
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return pages_[static_cast<std::size_t>(index)];
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(active_); }

int CPropertySheet::GetActiveIndex() const { return active_; }

// Before the window exists this just records the page to open with. Afterwards the current page is
// asked first and may refuse. An index out of range or already active gives FALSE.
BOOL CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount() || index == active_) return FALSE;
  if (m_hWnd == nullptr) {
    selectPage_ = static_cast<UINT>(index);
    return TRUE;
  }
  CPropertyPage* current = GetActivePage();
  if (current != nullptr && !current->OnKillActive()) return FALSE;
  return ShowPage(index) ? TRUE : FALSE;
}

// Builds the sheet's template from its pages, runs it as an ordinary modal dialog, then destroys
// the page windows and releases the pages. Returns -1 when there are no pages.
INT_PTR CPropertySheet::DoModal() {
  if (pages_.empty()) return -1;
  // Sized to hold the largest page, in the first page's font.
  int pageWidth = 0;
  int pageHeight = 0;
  pageTemplates_.clear();
  for (CPropertyPage* page : pages_) {
    // A copy, so the page's own template keeps its style and position.
    DialogTemplate pageTemplate = page->PageTemplate();
    pageWidth = std::max(pageWidth, pageTemplate.width);
    pageHeight = std::max(pageHeight, pageTemplate.height);
    // Turns a stand-alone dialog into a child without a frame. WS_VISIBLE goes too, since
    // CreateDialogWindow would otherwise show the page before ShowPage has moved it into the tab
    // area.
    pageTemplate.style = (pageTemplate.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE |
                                                 DS_MODALFRAME | DS_CENTER)) |
                         WS_CHILD | DS_CONTROL;
    pageTemplate.x = 0;
    pageTemplate.y = 0;
    pageTemplates_.push_back(std::move(pageTemplate));
  }
  const int tabWidth = pageWidth + 2 * toolkit::kTabMargin;
  const int tabHeight = pageHeight + toolkit::kTabRowHeight + toolkit::kTabMargin;
  const int buttonsY = kMargin + tabHeight + kMargin;
  // The buttons are placed back from this edge: OK starts at right - 158, Cancel at right - 104
  // and Apply at right - 50, each 50 wide with gaps of 4.
  const int right = kMargin + tabWidth;
  const DialogTemplate& first = pages_.front()->PageTemplate();
  sheetTemplate_ =
      DialogTemplate{0,
                     0,
                     0,
                     right + kMargin,
                     buttonsY + kButtonHeight + kMargin,
                     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
                     caption_,
                     first.fontName,
                     first.fontSize,
                     {{ControlKind::kTabControl, AFX_IDC_TAB_CONTROL, kMargin, kMargin, tabWidth,
                       tabHeight, "", WS_TABSTOP},
                      {ControlKind::kPushButton, IDOK, right - 3 * kButtonWidth - 2 * kButtonGap,
                       buttonsY, kButtonWidth, kButtonHeight, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
                      {ControlKind::kPushButton, IDCANCEL, right - 2 * kButtonWidth - kButtonGap,
                       buttonsY, kButtonWidth, kButtonHeight, "Cancel", WS_TABSTOP},
                      {ControlKind::kPushButton, ID_APPLY_NOW, right - kButtonWidth, buttonsY,
                       kButtonWidth, kButtonHeight, "Apply", WS_TABSTOP | WS_DISABLED}}};

  // With -1 there is no active page, so the first ShowPage has nothing to hide. displayed_ runs
  // parallel to pages_.
  active_ = -1;
  displayed_.assign(pages_.size(), false);
  for (CPropertyPage* page : pages_) {
    page->sheet_ = this;
    page->modified_ = false;
  }
  const INT_PTR result = CDialog::DoModal();
  // Clearing sheet_ means a later SetModified no longer reaches for a sheet that is not running.
  for (CPropertyPage* page : pages_) {
    if (page->m_hWnd != nullptr) page->DestroyWindow();
    page->sheet_ = nullptr;
  }
  active_ = -1;
  return result;
}

BOOL CPropertySheet::OnInitDialog() {
  const HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
  // Tabs go in page order, so a tab's index is also its page's index; ShowPage and WindowProc rely
  // on this.
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    ::SendMessage(tab, TCM_INSERTITEM, i,
                  reinterpret_cast<LPARAM>(pages_[i]->PageTemplate().caption.c_str()));
  }
  // A starting page beyond the end falls back to the first.
  const int first = selectPage_ < pages_.size() ? static_cast<int>(selectPage_) : 0;
  ShowPage(first);
  // The focus stays where the page put it.
  return FALSE;
}

// Makes a page's window the first time it is shown, so pages never visited have none. It does not
// ask the page being left; callers do that where it is needed. When the window cannot be made, it
// returns false and the current page stays.
bool CPropertySheet::ShowPage(int index) {
  CPropertyPage* page = GetPage(index);
  if (page == nullptr) return false;
  const std::size_t slot = static_cast<std::size_t>(index);
  if (page->m_hWnd == nullptr) {
    const HWND made =
        toolkit::CreateDialogWindow(pageTemplates_[slot], nullptr, /*modal=*/false, page, m_hWnd);
    if (made == nullptr) return false;
    // From here on the page takes part in OK, Apply and Cancel, even while hidden.
    displayed_[slot] = true;
    const HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
    RECT area{};
    ::GetWindowRect(tab, &area);
    ::SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    ::MoveWindow(made, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  }
  // Read before active_ changes, since GetActivePage goes by it. It can be null, or the same page
  // when that one is shown again.
  CPropertyPage* previous = GetActivePage();
  active_ = index;
  ::SendMessage(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL), TCM_SETCURSEL, slot, 0);
  if (previous != nullptr && previous != page) previous->ShowWindow(SW_HIDE);
  page->ShowWindow(SW_SHOW);
  const auto record = toolkit::FindWindowRecord(page->m_hWnd);
  // Returns the focus to the control that had it when the page was last in use, if that control
  // still exists.
  if (record && record->focus != nullptr && ::IsWindow(record->focus)) ::SetFocus(record->focus);
  page->OnSetActive();
  return true;
}

// Applies the displayed pages in order and stops at the first that refuses, bringing it to the
// front. Pages before it have already been applied by then.
bool CPropertySheet::CommitPages() {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (!displayed_[i]) continue;
    if (!pages_[i]->OnApply()) {
      if (active_ != static_cast<int>(i)) ShowPage(static_cast<int>(i));
      return false;
    }
  }
  return true;
}

// Works from all the flags, so Apply stays enabled when one page is reset while another is still
// modified.
void CPropertySheet::PageModified() {
  const bool any = std::any_of(pages_.begin(), pages_.end(),
                               [](const CPropertyPage* page) { return page->modified_; });
  ::EnableWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), any ? TRUE : FALSE);
}

bool CPropertySheet::LeaveActivePage() {
  CPropertyPage* current = GetActivePage();
  return current == nullptr || current->OnKillActive();
}

void CPropertySheet::OnOK() {
  // The active page goes first, since its latest input is still in its controls; the other pages
  // were asked when the user left them. On refusal the sheet stays open.
  if (!LeaveActivePage() || !CommitPages()) return;
  EndDialog(IDOK);
}

// Tells each page that has been displayed, hidden ones included; pages never shown have nothing to
// discard.
void CPropertySheet::OnCancel() {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (displayed_[i]) pages_[i]->OnCancel();
  }
  EndDialog(IDCANCEL);
}

void CPropertySheet::Apply() {
  if (!LeaveActivePage() || !CommitPages()) return;
  // Flags are cleared once every page has accepted, and directly, so that the button is updated
  // once rather than for each page.
  for (CPropertyPage* page : pages_) page->modified_ = false;
  PageModified();
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == ID_APPLY_NOW && HIWORD(wParam) == BN_CLICKED) {
    Apply();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && lParam != 0) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom == static_cast<UINT_PTR>(AFX_IDC_TAB_CONTROL)) {
      // A nonzero answer forbids the change, so the tab stays with the page whose data was
      // refused.
      if (header->code == TCN_SELCHANGING) return LeaveActivePage() ? 0 : 1;
      if (header->code == TCN_SELCHANGE) {
        // The control has already moved, so its selection names the new page. The old page gave
        // its consent at TCN_SELCHANGING and is not asked again.
        ShowPage(static_cast<int>(::SendMessage(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
        return 0;
      }
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
