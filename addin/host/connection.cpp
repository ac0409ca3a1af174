// The connection lifecycle: what the mail client calls through _IDTExtensibility2.
#include <string>

#include "platform/object_creation.h"
#include "platform/shell.h"
#include "platform/toolkit.h"
#include "resources.h"
#include "storewick_binding.h"
#include "vodiv_erezi.h"
#include "wait_cursor.h"

HRESULT VodivErezi::OnConnection(IDispatch*, ext_ConnectMode, IDispatch*, SAFEARRAY**) {
  OutputDebugString("OnConnection\n");
  m_strProductName = LoadResourceString(IDS_PROJNAME).value_or("");
  const WaitCursor wait;
  // A failed connection gives up the store and the session at once: nothing would log the
  // session off otherwise, and a later logon in this process would share it.
  const auto release = [this] {
    if (m_pStore != nullptr) m_pStore->Release();
    m_pStore = nullptr;
    if (m_pSession != nullptr) {
      m_pSession->Logoff(0, 0, 0);
      m_pSession->Release();
    }
    m_pSession = nullptr;
    return E_FAIL;
  };
  const std::string caption = m_strProductName + " Initialization";
  const auto fail = [&](const char* text) {
    MessageBox(nullptr, text, caption.c_str(), MB_OK | MB_ICONERROR);
    return release();
  };

  // The result is not examined: without a running mail client the toolbar step fails.
  CoCreateInstance(CLSID_OutlookApplication, nullptr, CLSCTX_SERVER, _Application::iid,
                   m_pApplication.PutVoid());
  std::string profile = m_settings.mapiProfile;
  if (FAILED(MAPILogonEx(0, profile.data(), nullptr, MAPI_EXTENDED | MAPI_NO_MAIL, &m_pSession))) {
    return fail("Failed to logon to Outlook profile");
  }
  if (FAILED(storewick::OpenDefaultMessageStore(m_pSession, &m_pStore))) {
    return fail("Failed to open default message store");
  }
  // A stored value that cannot be used fails no connection: it stands with only the options
  // command working, so that the value can be mended (m_settingsRepair). Anything else that
  // fails the load ends it; the load has said what there was to say.
  if (!LoadSettings() && !m_settingsRepair) return release();
  // Training that cannot be used fails no connection: a training run is what mends it. It is
  // loaded once the settings are, which may be only after the options command.
  if (!m_settingsRepair) {
    LoadTraining();
    m_bTrainingLoaded = true;
  }
  if (FAILED(InstallToolbar())) return fail("Failed to install toolbar buttons");

  m_applicationSink.Advise(m_pApplication.Get());
  m_trainSink.Advise(m_pTrainButton.Get());
  m_scanSink.Advise(m_pScanButton.Get());
  m_optionsSink.Advise(m_pOptionsButton.Get());
  return S_OK;
}

HRESULT VodivErezi::OnDisconnection(ext_DisconnectMode, SAFEARRAY**) {
  OutputDebugString("OnDisconnection\n");
  // A failing unsubscription ends the others, as a call on an object that someone else
  // released would, and is only reported to the debugger. The store and the session are given
  // up in any case: a session left logged on would be shared by the next logon here.
  HRESULT hr = E_FAIL;
  try {
    hr = m_optionsSink.Unadvise(m_pOptionsButton.Get());
    if (SUCCEEDED(hr)) hr = m_scanSink.Unadvise(m_pScanButton.Get());
    if (SUCCEEDED(hr)) hr = m_trainSink.Unadvise(m_pTrainButton.Get());
    if (SUCCEEDED(hr)) hr = m_applicationSink.Unadvise(m_pApplication.Get());
  } catch (...) {
    hr = E_FAIL;
  }
  if (FAILED(hr)) OutputDebugString("Another plug-in has released the Application object!");
  if (m_pStore != nullptr) m_pStore->Release();
  m_pStore = nullptr;
  if (m_pSession != nullptr) {
    m_pSession->Logoff(0, 0, 0);
    m_pSession->Release();
  }
  m_pSession = nullptr;
  return S_OK;
}

HRESULT VodivErezi::OnAddInsUpdate(SAFEARRAY**) {
  OutputDebugString("OnAddInsUpdate\n");
  return S_OK;
}

HRESULT VodivErezi::OnStartupComplete(SAFEARRAY**) {
  OutputDebugString("OnStartupComplete\n");
  return S_OK;
}

HRESULT VodivErezi::OnBeginShutdown(SAFEARRAY**) {
  OutputDebugString("OnBeginShutdown\n");
  return S_OK;
}
