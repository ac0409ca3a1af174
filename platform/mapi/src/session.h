// MAPI sessions: a logon on a profile, and the process's sessions that later logons share.
//
// A logon without MAPI_NEW_SESSION shares the live session of the process on the same
// profile (profile names compare without regard to ASCII case) and counts as one more logon
// on it; a session ends when every logon on it has called Logoff. A session made with
// MAPI_NEW_SESSION is never shared. Stores opened through a session stay usable after it ends.
#ifndef PLATFORM_MAPI_SESSION_H
#define PLATFORM_MAPI_SESSION_H

#include <mutex>
#include <string>

#include "com_object.h"
#include "platform/mapi.h"
#include "store_settings.h"

namespace mapi {

class Session final : public RefCounted<IMAPISession> {
 public:
  // `key` names the profile among shared sessions; empty for a session that is not shared.
  Session(std::string key, SharedSettings settings);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT GetMsgStoresTable(ULONG flags, IMAPITable** table) override;
  // The only identifier accepted is the one from the stores table; others give
  // MAPI_E_INVALID_ENTRYID.
  HRESULT OpenMsgStore(ULONG_PTR uiParam, ULONG entryIdSize, LPENTRYID entryId, LPCIID iface,
                       ULONG flags, IMsgStore** store) override;
  HRESULT Logoff(ULONG_PTR uiParam, ULONG flags, ULONG reserved) override;

  // Logs on once more to this session; false when it has ended. The caller holds the lock of
  // the shared sessions.
  bool AddLogon();

 private:
  ~Session() override;
  bool Ended();

  const std::string key_;
  const SharedSettings settings_;
  std::mutex mutex_;  // guards logons_
  int logons_ = 1;
};

}  // namespace mapi

#endif  // PLATFORM_MAPI_SESSION_H
