// The command bar, its buttons, and what the mail client's events start.
#include <string>

#include "event_report.h"
#include "platform/dispatch_arguments.h"
#include "platform/ole_window.h"
#include "platform/toolkit.h"
#include "resources.h"
#include "vodiv_erezi.h"
#include "wait_cursor.h"

namespace {

// `field` is a pointer to member, so one static table can name the fields of whichever object
// installs the toolbar.
struct ButtonSpec {
  ComPtr<CommandBarButton> VodivErezi::*field;
  const char* caption;
  const char* tooltip;
  const char* tag;
  int faceId;
};

// Sets a string property through a BSTR made for the call.
template <typename Setter>
HRESULT PutString(CommandBarButton* button, Setter setter, const char* text) {
  // The string is freed whether or not the setter succeeded; as an input argument it stays the
  // caller's.
  BSTR value = SysAllocString(text);
  const HRESULT hr = (button->*setter)(value);
  SysFreeString(value);
  return hr;
}

// Stops at the first property that fails and returns its code, leaving those already set.
HRESULT SetUpButton(CommandBarButton* button, const ButtonSpec& spec) {
  HRESULT hr = button->put_Style(msoButtonIconAndCaption);
  if (SUCCEEDED(hr)) hr = button->put_FaceId(spec.faceId);
  if (SUCCEEDED(hr)) hr = button->put_Visible(VARIANT_TRUE);
  if (SUCCEEDED(hr)) hr = PutString(button, &CommandBarButton::put_Caption, spec.caption);
  if (SUCCEEDED(hr)) hr = button->put_Enabled(VARIANT_TRUE);
  if (SUCCEEDED(hr)) hr = PutString(button, &CommandBarButton::put_TooltipText, spec.tooltip);
  if (SUCCEEDED(hr)) hr = PutString(button, &CommandBarButton::put_Tag, spec.tag);
  return hr;
}

}  // namespace

// Needs m_pApplication from OnConnection and fails without it, which also ends the connection. It
// fills the three button fields that OnConnection subscribes to next, so it must run before the
// sinks are advised.
HRESULT VodivErezi::InstallToolbar() {
  static constexpr ButtonSpec kButtons[] = {
      {&VodivErezi::m_pTrainButton, "Train Spam Filter", "Train the spam filter with data.",
       "Tag for Train", 1758},
      {&VodivErezi::m_pScanButton, "Scan for Spam", "Scan Inbox for spam.", "Tag for Scan", 1760},
      {&VodivErezi::m_pOptionsButton, "Spam Filter Options", "Modify spam filter options.",
       "Tag for Options", 1761},
  };
  if (!m_pApplication) return E_FAIL;
  ComPtr<_Explorer> explorer;
  HRESULT hr = m_pApplication->ActiveExplorer(explorer.Put());
  if (FAILED(hr)) return hr;
  // Success alone is not enough: ActiveExplorer succeeds with a null result when no explorer
  // window is open. The other objects fetched below are checked in the same two steps.
  if (!explorer) return E_FAIL;
  ComPtr<IOleWindow> window;
  // The window handle is optional. If it cannot be had, m_hExplorerWnd keeps its earlier value,
  // null at first, and the installation goes on.
  if (SUCCEEDED(explorer.As(&window))) window->GetWindow(&m_hExplorerWnd);
  ComPtr<_CommandBars> bars;
  hr = explorer->get_CommandBars(bars.Put());
  if (FAILED(hr)) return hr;
  if (!bars) return E_FAIL;
  m_strProductName = LoadResourceString(IDS_PROJNAME).value_or("");

  ComPtr<CommandBar> bar;
  // The Variant temporaries live until the end of the full expression, so the references taken
  // from them hold for the whole call. The final `true` asks for a temporary bar, which the client
  // drops when it closes.
  hr =
      bars->Add(*Variant::String(m_strProductName + "Addin").Get(), *Variant::Long(msoBarTop).Get(),
                *Variant::Missing().Get(), *Variant::ShortBool(true).Get(), bar.Put());
  if (FAILED(hr)) return hr;
  if (!bar) return E_FAIL;
  ComPtr<CommandBarControls> controls;
  hr = bar->get_Controls(controls.Put());
  if (FAILED(hr)) return hr;
  if (!controls) return E_FAIL;
  for (const ButtonSpec& spec : kButtons) {
    ComPtr<CommandBarControl> control;
    hr = controls->Add(*Variant::Long(msoControlButton).Get(), *Variant::Missing().Get(),
                       *Variant::Missing().Get(), *Variant::Missing().Get(),
                       *Variant::ShortBool(true).Get(), control.Put());
    if (FAILED(hr)) return hr;
    if (!control) return E_FAIL;
    // Add returns a general control; this asks it for its button interface and stores that in the
    // field the table names.
    hr = control.As(&(this->*spec.field));
    if (FAILED(hr)) return hr;
  }
  // A second pass, so that no button gets its caption or icon until all three exist.
  for (const ButtonSpec& spec : kButtons) {
    hr = SetUpButton((this->*spec.field).Get(), spec);
    if (FAILED(hr)) return hr;
  }
  hr = bar->put_Visible(VARIANT_TRUE);
  // Folds other success codes into S_OK.
  return FAILED(hr) ? hr : S_OK;
}

void VodivErezi::OnScanClick(IDispatch*, VARIANT_BOOL*) {
  const WaitCursor wait;
  ScanInbox();
}

// Opens the sheet on the page with the unusable value, if there is one. After a connection that
// needed repair, the first load that succeeds here also loads the training; later ones find
// m_bTrainingLoaded set and keep the training already held.
void VodivErezi::OnOptionsClick(IDispatch*, VARIANT_BOOL*) {
  const OptionsPage selected = m_settingsRepair ? m_settingsRepair->page : OptionsPage::kGeneral;
  if (ShowOptions(OptionsPageSet::kAllPages, selected) != IDOK) return;
  // The training waits for the settings when the connection could not load them.
  if (LoadSettings() && !m_bTrainingLoaded) {
    LoadTraining();
    m_bTrainingLoaded = true;
  }
}

namespace {

// While the settings need mending, the commands that use them say so instead of running: to
// the event log first, then in a box (as the training's refusal does).
void RefuseWhileRepairing(const std::string& productName, const std::string& problem) {
  ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventSettingInvalid, problem);
  MessageBox(nullptr, problem.c_str(), productName.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace

// Application events are settled first, because NewMail must not go through the Click argument
// checks. Events that are not handled still return S_OK; only a malformed Click gets an error
// code.
HRESULT VodivErezi::DispatchEvent(SinkNumber sink, DISPID member, DISPPARAMS* params) {
  if (sink == SinkNumber::kApplication) {
    // New mail waits for settings that need mending; the user was told at connection.
    if (member == DISPID_NEWMAIL && !m_settingsRepair) ScanInbox();
    return S_OK;
  }
  if (member != DISPID_CLICK) return S_OK;
  // Click(Ctrl, CancelDefault); neither is used, but they must be what the event says.
  if (params == nullptr || params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
  // Position 0 is Ctrl and position 1 is CancelDefault, in the event's declared order. The type
  // checks that follow are what allow pdispVal and pboolVal to be read from the variants further
  // down.
  const VARIANT* ctrl = PositionalArgument(*params, 0);
  const VARIANT* cancelDefault = PositionalArgument(*params, 1);
  if (ctrl == nullptr || cancelDefault == nullptr || ctrl->vt != VT_DISPATCH ||
      cancelDefault->vt != (VT_BOOL | VT_BYREF)) {
    return DISP_E_TYPEMISMATCH;
  }
  // The options button is let through because its command is the one that can clear
  // m_settingsRepair. The refusal returns S_OK, as the event itself was handled.
  if (m_settingsRepair && sink != SinkNumber::kOptionsButton) {
    RefuseWhileRepairing(m_strProductName, m_settingsRepair->problem);
    return S_OK;
  }
  switch (sink) {
    case SinkNumber::kTrainButton:
      RunTraining();
      break;
    case SinkNumber::kScanButton:
      OnScanClick(ctrl->pdispVal, cancelDefault->pboolVal);
      break;
    case SinkNumber::kOptionsButton:
      OnOptionsClick(ctrl->pdispVal, cancelDefault->pboolVal);
      break;
    // Not reached, since application events returned above; the case keeps the switch complete
    // over SinkNumber.
    case SinkNumber::kApplication:
      break;
  }
  return S_OK;
}
