#include "platform/dialog.h"

#include "dialog_manager.h"
#include "window_table.h"

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
  if (control.m_hWnd != nullptr) return;
  control.Attach(GetDlgItem(exchange->m_pDlgWnd->m_hWnd, id));
}

void DDX_Text(CDataExchange* exchange, int id, std::string& value) {
  const HWND control = GetDlgItem(exchange->m_pDlgWnd->m_hWnd, id);
  if (exchange->m_bSaveAndValidate) {
    const auto record = toolkit::FindWindowRecord(control);
    if (record) value = record->text;
  } else {
    SetWindowText(control, value.c_str());
  }
}

CDialog::CDialog() = default;

CDialog::CDialog(const DialogTemplate& dialogTemplate, HWND owner)
    : template_(&dialogTemplate), owner_(owner) {}

CDialog::~CDialog() {
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CDialog::Create(const DialogTemplate& dialogTemplate, HWND owner) {
  return toolkit::CreateDialogWindow(dialogTemplate, owner, /*modal=*/false, this) != nullptr
             ? TRUE
             : FALSE;
}

INT_PTR CDialog::DoModal() {
  if (template_ == nullptr) return -1;
  const HWND dialog = toolkit::CreateDialogWindow(*template_, owner_, /*modal=*/true, this);
  if (dialog == nullptr) return -1;
  // Kept until the end, even when the window goes early.
  const auto window = toolkit::FindWindowRecord(dialog);

  const bool disableOwner = owner_ != nullptr && ::IsWindowEnabled(owner_);
  if (disableOwner) ::EnableWindow(owner_, FALSE);
  if (!window->ended) ::ShowWindow(dialog, SW_SHOW);
  MSG message{};
  while (!window->ended && ::IsWindow(dialog)) {
    const BOOL got = ::GetMessage(&message, nullptr, 0, 0);
    if (got == 0) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (!PreTranslateMessage(&message)) {
      ::TranslateMessage(&message);
      ::DispatchMessage(&message);
    }
  }
  if (disableOwner) ::EnableWindow(owner_, TRUE);
  if (m_hWnd == dialog) DestroyWindow();
  return window->ended ? window->result : -1;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* message) {
  if (m_hWnd == nullptr || message == nullptr) return FALSE;
  if (message->hwnd != m_hWnd && !::IsChild(m_hWnd, message->hwnd)) return FALSE;
  return ::IsDialogMessage(m_hWnd, message);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange* /*exchange*/) {}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDOK:
        OnOK();
        return TRUE;
      case IDCANCEL:
        OnCancel();
        return TRUE;
      default:
        break;
    }
  }
  return CWnd::OnCommand(wParam, lParam);
}
