// MailClient: one run of the mail client, with its MAPI session, its application object and
// its add-ins.
//
// Start, in this order: MAPIInitialize; MAPILogonEx on the default profile (MAPI_EXTENDED |
// MAPI_NO_MAIL), so that an add-in's own logon on that profile shares the session; the
// application object with one explorer (with the window given to Start, else none: the client
// runs on a console), registered
// as the running CLSID_OutlookApplication for the add-ins to find; then the add-ins of the
// client's list (addin_host.h).
//
// Stop undoes it in this order: the add-ins get OnBeginShutdown and OnDisconnection and are
// released; the application's registration is revoked; every sink an add-in left subscribed
// is let go; the add-in libraries are unloaded where they allow it; only then is the MAPI
// session logged off, and MAPIUninitialize called.
#ifndef CLIENT_SESSION_MAIL_CLIENT_H
#define CLIENT_SESSION_MAIL_CLIENT_H

#include <string>

#include "addin_host.h"
#include "application_object.h"
#include "platform/com_ptr.h"
#include "platform/mapi.h"

class MailClient {
 public:
  using Reporter = AddinHost::Reporter;

  // Failures are told to `report`, one sentence each.
  explicit MailClient(Reporter report);
  ~MailClient();
  MailClient(const MailClient&) = delete;
  MailClient& operator=(const MailClient&) = delete;

  // False when the MAPI logon or the registration of the application fails (then nothing is
  // left running). An add-in that fails to connect is reported and does not make Start fail.
  // `explorerWindow` (a toolkit window) is the explorer's window, which the add-ins get through
  // IOleWindow as the owner of their windows; null on a console.
  bool Start(HWND explorerWindow = nullptr);
  // Does nothing when not started.
  void Stop();

  // Valid between a successful Start and Stop.
  ApplicationObject& Application() const { return *application_.Get(); }
  IMAPISession* Session() const { return session_.Get(); }
  const AddinHost& Addins() const { return addins_; }

 private:
  bool LogOn();

  Reporter report_;
  bool mapiInitialized_ = false;
  ComPtr<IMAPISession> session_;
  ComPtr<ApplicationObject> application_;
  DWORD registration_ = 0;
  AddinHost addins_;
};

#endif  // CLIENT_SESSION_MAIL_CLIENT_H
