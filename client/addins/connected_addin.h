// ConnectedAddin: one add-in of the list, loaded and connected to the mail client.
//
// Connect loads it the way the system does: the ProgID's class and library
// (inproc_server.h), dlopen, DllGetClassObject for the class factory, CreateInstance without
// an outer object for IUnknown, QueryInterface for _IDTExtensibility2, then
// OnConnection(application, ext_cm_Startup, no add-in instance object, an empty array).
//
// Shutdown takes three steps, which the host runs across all its add-ins in order:
// BeginShutdown (OnBeginShutdown), Disconnect (OnDisconnection(ext_dm_HostShutdown), then
// the add-in object is released) and Unload (DllCanUnloadNow; the library is closed only when
// it answers S_OK). Each step runs once; the destructor runs those not yet run. A library kept
// loaded stays so for the life of the process.
#ifndef CLIENT_ADDINS_CONNECTED_ADDIN_H
#define CLIENT_ADDINS_CONNECTED_ADDIN_H

#include <memory>
#include <string>

#include "addin_list.h"
#include "inproc_module.h"
#include "platform/com_ptr.h"
#include "platform/extensibility.h"

class ConnectedAddin {
 public:
  // The add-in of `entry`, connected to `application`; nothing, with `*error` a sentence
  // saying which step failed and why, when any step fails. Whatever the failed attempt
  // obtained is released again, and the library closed if it allows.
  static std::unique_ptr<ConnectedAddin> Connect(const AddinListEntry& entry,
                                                 IDispatch* application, std::string* error);

  ConnectedAddin(const ConnectedAddin&) = delete;
  ConnectedAddin& operator=(const ConnectedAddin&) = delete;
  ~ConnectedAddin();

  // The add-in's answers; S_OK when the step had already run.
  HRESULT BeginShutdown();
  HRESULT Disconnect();
  // True when the library is closed, false when DllCanUnloadNow keeps it loaded. Disconnects
  // first when that has not been done.
  bool Unload();

  const AddinListEntry& Entry() const { return entry_; }
  // The add-in object; null once disconnected.
  _IDTExtensibility2* Extensibility() const { return extensibility_.Get(); }

 private:
  ConnectedAddin(AddinListEntry entry, std::unique_ptr<InprocModule> module,
                 ComPtr<_IDTExtensibility2> extensibility);

  const AddinListEntry entry_;
  std::unique_ptr<InprocModule> module_;
  ComPtr<_IDTExtensibility2> extensibility_;
  bool shutdownBegun_ = false;
  bool unloadAsked_ = false;
};

#endif  // CLIENT_ADDINS_CONNECTED_ADDIN_H
