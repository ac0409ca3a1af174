/*
 * Runs dialogs and moves values between their controls and the program's variables. UpdateData
 * makes one CDataExchange and hands it to DoDataExchange, where the DDX_ and DDV_ functions work
 * in the order they are called; the first failure warns the user and makes the rest do nothing.
 * OnInitDialog fills the controls, and OnOK reads them and ends the dialog only if that succeeded.
 * DoModal handles messages until the window's record says that the dialog has ended.
 */
#include "platform/dialog.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include "dialog_manager.h"
#include "platform/controls.h"
#include "platform/message_box.h"
#include "platform/toolkit_testing.h"
#include "window_table.h"

namespace {

// Guards dialog_shown_hook, which is set, tested and copied only under this lock.
std::mutex hook_mutex;
DialogShownHook dialog_shown_hook;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The caption of the top-level window that `window` sits in.
std::string TopLevelCaption(HWND window) {
  // Climbs from parent to parent and stops at the last window that has a record. A window without
  // one gives an empty caption.
  auto record = toolkit::FindWindowRecord(window);
  while (record && record->parent != nullptr) {
    const auto parent = toolkit::FindWindowRecord(record->parent);
    if (!parent) break;
    record = parent;
  }
  return record ? record->text : "";
}

// "%.*g" at 6 significant digits, whatever the process's locale.
std::string FormatFloat(double value) {
  // Six digits hide the noise of a float widened to double: 0.1f shows as "0.1". Large values take
  // an exponent, 1234567 becoming "1.23457e+06". to_chars writes no NUL, so the string's end comes
  // from result.ptr.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

// The unsigned decimal number at the start of `text`, after blanks; nothing when there are
// no digits, a sign, or more than 32 bits.
std::optional<std::uint32_t> ParseUnsigned(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  // Wider than the result, so that the check after each digit sees an overflow before it can wrap:
  // "4294967295" is taken and "4294967296" refused. Text after the digits is ignored, so "12 mm"
  // gives 12.
  std::uint64_t value = 0;
  const std::size_t first = at;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  if (at == first) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The decimal number at the start of `text`, after blanks: an optional sign, digits with an
// optional point, an optional exponent. Nothing for no number, infinity, NaN, hexadecimal or
// a value beyond a float's range.
std::optional<float> ParseFloat(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  // Marks the place after the sign, because from_chars accepts no plus; the minus is applied at
  // the end.
  std::size_t start = at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    start = ++at;
  }
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - from;
  };
  // Counts the digits on both sides of the point together, so "5." and ".5" are numbers, while "."
  // and "-" are not.
  std::size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) return std::nullopt;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    const std::size_t before = at++;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) at = before;  // "2e" is the number 2 followed by text
  }
  double value = 0;
  // Sees only the characters scanned above, so it cannot take words such as "inf", and it reads a
  // point as the decimal sign in any locale.
  const auto result =
      std::from_chars(text.data() + start, text.data() + at, value, std::chars_format::general);
  if (result.ec != std::errc()) return std::nullopt;
  // Checked while still a double, because converting a value beyond a float's range is undefined:
  // 1e39 fits a double and is refused here. One too large even for a double, such as 1e999, has
  // already failed above.
  if (std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(negative ? -value : value);
}

}  // namespace

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

// Remembers the control so that Fail can lead the user back to it. A DDV_ check takes no id, so it
// must follow the DDX_Text call of its own field.
HWND CDataExchange::PrepareEditCtrl(int id) {
  m_hWndLastControl = GetDlgItem(m_pDlgWnd->m_hWnd, id);
  return m_hWndLastControl;
}

// The message box comes first and blocks; then the field gets the focus with its whole text
// selected, ready to be typed over. Setting the flag makes the later DDX_ and DDV_ calls return at
// once.
void CDataExchange::Fail(const std::string& warning) {
  const HWND dialog = m_pDlgWnd->m_hWnd;
  MessageBox(dialog, warning.c_str(), TopLevelCaption(dialog).c_str(), MB_OK | MB_ICONWARNING);
  if (m_hWndLastControl != nullptr) {
    SetFocus(m_hWndLastControl);
    SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  m_bFailed = true;
}

// Attaches in either direction of exchange, but only once: a control that already has a window is
// left alone, so UpdateData can run again and again.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
  if (exchange->Failed() || control.m_hWnd != nullptr) return;
  control.Attach(GetDlgItem(exchange->m_pDlgWnd->m_hWnd, id));
}

void DDX_Text(CDataExchange* exchange, int id, std::string& value) {
  if (exchange->Failed()) return;
  const HWND control = GetDlgItem(exchange->m_pDlgWnd->m_hWnd, id);
  if (exchange->m_bSaveAndValidate) {
    exchange->PrepareEditCtrl(id);
    const auto record = toolkit::FindWindowRecord(control);
    // Any text is acceptable, so this cannot fail; if the control has no record, the variable
    // keeps its value.
    if (record) value = record->text;
  } else {
    SetWindowText(control, value.c_str());
  }
}

namespace {

// Also marks the control as the last one used, for Fail. A missing control reads as empty text,
// which both number parsers refuse.
std::string ControlText(CDataExchange* exchange, int id) {
  const auto record = toolkit::FindWindowRecord(exchange->PrepareEditCtrl(id));
  return record ? record->text : "";
}

}  // namespace

void DDX_Text(CDataExchange* exchange, int id, std::uint32_t& value) {
  if (exchange->Failed()) return;
  if (!exchange->m_bSaveAndValidate) {
    SetDlgItemText(exchange->m_pDlgWnd->m_hWnd, id, std::to_string(value).c_str());
    return;
  }
  const std::optional<std::uint32_t> taken = ParseUnsigned(ControlText(exchange, id));
  if (!taken) {
    exchange->Fail("Please enter a whole number.");
    return;
  }
  // Written only after the text was understood, so a failed entry leaves the variable as it was.
  value = *taken;
}

void DDX_Text(CDataExchange* exchange, int id, float& value) {
  if (exchange->Failed()) return;
  if (!exchange->m_bSaveAndValidate) {
    SetDlgItemText(exchange->m_pDlgWnd->m_hWnd, id, FormatFloat(value).c_str());
    return;
  }
  const std::optional<float> taken = ParseFloat(ControlText(exchange, id));
  if (!taken) {
    exchange->Fail("Please enter a number.");
    return;
  }
  value = *taken;
}

// Checks only when reading from the controls, and both limits are allowed values. DDX_Text has
// already stored the value by then, so what a failure stops is the rest of the exchange and OnOK.
void DDV_MinMaxUInt(CDataExchange* exchange, std::uint32_t value, std::uint32_t min,
                    std::uint32_t max) {
  if (exchange->Failed() || !exchange->m_bSaveAndValidate) return;
  if (value >= min && value <= max) return;
  exchange->Fail("Please enter a whole number between " + std::to_string(min) + " and " +
                 std::to_string(max) + ".");
}

void DDV_MinMaxFloat(CDataExchange* exchange, float value, float min, float max) {
  if (exchange->Failed() || !exchange->m_bSaveAndValidate) return;
  if (value >= min && value <= max) return;
  exchange->Fail("Please enter a number between " + FormatFloat(min) + " and " + FormatFloat(max) +
                 ".");
}

void SetDialogShownHookForTesting(DialogShownHook hook) {
  const std::lock_guard lock(hook_mutex);
  dialog_shown_hook = std::move(hook);
}

namespace toolkit {

bool DialogShownHookIsSet() {
  const std::lock_guard lock(hook_mutex);
  return static_cast<bool>(dialog_shown_hook);
}

}  // namespace toolkit

CDialog::CDialog() = default;

CDialog::CDialog(const DialogTemplate& dialogTemplate, HWND owner)
    : template_(&dialogTemplate), owner_(owner) {}

// The window was created with a pointer to this object, so it must not outlive it.
CDialog::~CDialog() {
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CDialog::Create(const DialogTemplate& dialogTemplate, HWND owner) {
  return toolkit::CreateDialogWindow(dialogTemplate, owner, /*modal=*/false, this) != nullptr
             ? TRUE
             : FALSE;
}

// Returns the value given to EndDialog, or -1 when there is no template, the window could not be
// made, or the loop stopped without EndDialog.
INT_PTR CDialog::DoModal() {
  if (template_ == nullptr) return -1;
  const HWND dialog = toolkit::CreateDialogWindow(*template_, owner_, /*modal=*/true, this);
  if (dialog == nullptr) return -1;
  // Kept until the end, even when the window goes early.
  const auto window = toolkit::FindWindowRecord(dialog);

  // Only an owner that was enabled is disabled and later enabled again; one already disabled,
  // perhaps by another modal dialog, stays so.
  const bool disableOwner = owner_ != nullptr && ::IsWindowEnabled(owner_);
  if (disableOwner) ::EnableWindow(owner_, FALSE);
  // The dialog may have been ended while it was being created, and is then never shown.
  if (!window->ended) ::ShowWindow(dialog, SW_SHOW);
  DialogShownHook hook;
  {
    const std::lock_guard lock(hook_mutex);
    // Copied under the lock but called outside it, so that a hook can set another hook or open a
    // dialog without locking the mutex twice.
    hook = dialog_shown_hook;
  }
  if (hook && !window->ended && ::IsWindow(dialog)) hook(dialog);
  MSG message{};
  while (!window->ended && ::IsWindow(dialog)) {
    const BOOL got = ::GetMessage(&message, nullptr, 0, 0);
    // Zero means WM_QUIT. It is posted again with its exit code so that the message loop around
    // this one ends as well.
    if (got == 0) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (!PreTranslateMessage(&message)) {
      ::TranslateMessage(&message);
      ::DispatchMessage(&message);
    }
  }
  // The owner is enabled before the dialog is destroyed, so that it can become active when the
  // dialog goes.
  if (disableOwner) ::EnableWindow(owner_, TRUE);
  // The handles differ if the window was already destroyed during the loop. The result is still
  // readable afterwards, because `window` keeps the record.
  if (m_hWnd == dialog) DestroyWindow();
  return window->ended ? window->result : -1;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return exchange.Failed() ? FALSE : TRUE;
}

// TRUE means the message was used up as a dialog key and must not be dispatched. Messages for
// windows outside this dialog are refused first, since the loop in DoModal receives those of other
// windows too.
BOOL CDialog::PreTranslateMessage(MSG* message) {
  if (m_hWnd == nullptr || message == nullptr) return FALSE;
  if (message->hwnd != m_hWnd && !::IsChild(m_hWnd, message->hwnd)) return FALSE;
  return ::IsDialogMessage(m_hWnd, message);
}

// An override has to call this, or UpdateData(FALSE) itself, for the controls to show the
// variables' values.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // When a value is refused, the dialog stays open with the faulty field selected.
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange* /*exchange*/) {}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Other codes pass on to CWnd even when the control's id is IDOK or IDCANCEL. A push button's
  // BM_CLICK arrives here as BN_CLICKED.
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
