/*
 * Brings the mail client up step by step and takes it down through one path, Stop, which a failed
 * Start and the destructor use too. Stop can begin from a half-built state because the members
 * tell which steps were done: the registration, the application, the session and the MAPI flag are
 * each tested, and cleared as they are undone.
 */
#include "mail_client.h"

#include <optional>
#include <utility>

#include "addin_list.h"
#include "hresult_text.h"
#include "platform/mapi_profiles.h"
#include "platform/object_creation.h"
#include "platform/registry.h"

MailClient::MailClient(Reporter report) : report_(std::move(report)) {}

MailClient::~MailClient() { Stop(); }

bool MailClient::Start(HWND explorerWindow) {
  // A second Start keeps the running client and ignores the window it is given.
  if (application_) return true;
  mapiInitialized_ = SUCCEEDED(MAPIInitialize(nullptr));
  if (!LogOn()) {
    Stop();
    return false;
  }
  application_ = ApplicationObject::Create(ExplorerObject::Create(explorerWindow));
  const HRESULT hr = RegisterActiveObject(static_cast<_Application*>(application_.Get()),
                                          CLSID_OutlookApplication, 0, &registration_);
  if (FAILED(hr)) {
    report_("cannot register the mail client's application object: " + HresultText(hr));
    // Zero means "not registered" to Stop, which then revokes nothing.
    registration_ = 0;
    Stop();
    return false;
  }
  addins_.ConnectAll(ReadAddinList(), static_cast<_Application*>(application_.Get()), report_);
  return true;
}

// Success takes both a good result and a session. After a failure the profile is read only to word
// the message, and the first cause that fits is told.
bool MailClient::LogOn() {
  char defaultProfile[] = "";
  const HRESULT hr =
      MAPILogonEx(0, defaultProfile, nullptr, MAPI_EXTENDED | MAPI_NO_MAIL, session_.Put());
  if (SUCCEEDED(hr) && session_) return true;
  session_.Reset();
  const std::optional<std::string> name = GetDefaultProfile();
  const std::optional<MapiProfile> profile = name ? ReadProfile(*name) : std::nullopt;
  // A registry that cannot be read hides the profiles; its own reason is the one to tell.
  const std::string registryFailure = profile ? std::string() : RegLastDatabaseError();
  std::string message = "cannot log on to the default mail profile";
  if (!registryFailure.empty()) {
    message += ": the mail profiles cannot be read: " + registryFailure;
  } else if (!name) {
    message += ": there is none (see `corvane profile --help`)";
  } else if (!profile) {
    message += " \"" + *name + "\": it does not exist (see `corvane profile list`)";
  } else if (const std::string why = MAPILogonFailureText(); !why.empty()) {
    message = why;  // the account's own sentence, which names it
  } else {
    message += " \"" + *name + "\" (" + HresultText(hr) + "); its Maildir " + profile->maildir +
               " must exist and hold cur/ and new/";
  }
  report_(message);
  return false;
}

void MailClient::Stop() {
  addins_.DisconnectAll(report_);
  if (registration_ != 0) RevokeActiveObject(std::exchange(registration_, 0), nullptr);
  // Sinks are add-in code, so they must be let go before the libraries holding that code are
  // unloaded.
  if (application_) application_->DisconnectSinks();
  application_.Reset();
  addins_.UnloadAll();
  if (session_) session_->Logoff(0, 0, 0);
  session_.Reset();
  if (std::exchange(mapiInitialized_, false)) MAPIUninitialize();
}
