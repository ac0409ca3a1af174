// _IDTExtensibility2: the interface through which the mail client connects an add-in.
#ifndef PLATFORM_EXTENSIBILITY_H
#define PLATFORM_EXTENSIBILITY_H

#include "platform/dispatch.h"
#include "platform/safe_array.h"

enum ext_ConnectMode {
  ext_cm_AfterStartup = 0,
  ext_cm_Startup = 1,
  ext_cm_External = 2,
  ext_cm_CommandLine = 3,
};

enum ext_DisconnectMode {
  ext_dm_HostShutdown = 0,
  ext_dm_UserClosed = 1,
};

// Its methods follow IDispatch's in this order; through IDispatch they are the members 1 to 5.
struct _IDTExtensibility2 : IDispatch {
  static constexpr IID iid{
      0xB65AD801, 0xABAF, 0x11D0, {0xBB, 0x8B, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};

  virtual HRESULT OnConnection(IDispatch* application, ext_ConnectMode connectMode,
                               IDispatch* addInInstance, SAFEARRAY** custom) = 0;
  virtual HRESULT OnDisconnection(ext_DisconnectMode removeMode, SAFEARRAY** custom) = 0;
  virtual HRESULT OnAddInsUpdate(SAFEARRAY** custom) = 0;
  virtual HRESULT OnStartupComplete(SAFEARRAY** custom) = 0;
  virtual HRESULT OnBeginShutdown(SAFEARRAY** custom) = 0;

 protected:
  ~_IDTExtensibility2() = default;
};

// The type library that describes _IDTExtensibility2 to IDispatch callers, version 1.0.
inline constexpr GUID LIBID_AddInDesignerObjects{
    0xAC0714F2, 0x3D04, 0x11D1, {0xAE, 0x7D, 0x00, 0xA0, 0xC9, 0x0F, 0x26, 0xF4}};

#endif  // PLATFORM_EXTENSIBILITY_H
