#include "session.h"

#include <atomic>
#include <map>

#include "entry_id.h"
#include "platform/com_ptr.h"
#include "platform/mapi_profiles.h"
#include "provider.h"
#include "store.h"
#include "table.h"

namespace mapi {
namespace {

// The live sessions that logons without MAPI_NEW_SESSION share, by profile key. A session
// removes itself when it ends or is destroyed.
struct SharedSessions {
  std::mutex mutex;  // guards byProfile
  std::map<std::string, Session*> byProfile;
};

SharedSessions& Shared() {
  static SharedSessions* sessions = new SharedSessions;  // outlives every session
  return *sessions;
}

std::atomic<int> initializeCount{0};

// Profile names compare without regard to ASCII letter case, as registry key names do.
std::string ProfileKey(const std::string& name) {
  std::string key = name;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// Takes `session` off the shared list, where it may have been replaced already; the caller
// holds the list's lock.
void UnregisterLocked(SharedSessions& shared, const std::string& key, const Session* session) {
  auto found = shared.byProfile.find(key);
  if (found != shared.byProfile.end() && found->second == session) shared.byProfile.erase(found);
}

}  // namespace

Session::Session(std::string key, SharedSettings settings)
    : key_(std::move(key)), settings_(std::move(settings)) {}

Session::~Session() {
  if (key_.empty()) return;
  SharedSessions& shared = Shared();
  std::lock_guard lock(shared.mutex);
  UnregisterLocked(shared, key_, this);
}

HRESULT Session::QueryInterface(REFIID riid, void** object) {
  return QueryInterfaces<IMAPISession, IUnknown>(this, riid, object);
}

bool Session::Ended() {
  std::lock_guard lock(mutex_);
  return logons_ == 0;
}

bool Session::AddLogon() {
  std::lock_guard lock(mutex_);
  if (logons_ == 0) return false;
  ++logons_;
  return true;
}

HRESULT Session::GetMsgStoresTable(ULONG flags, IMAPITable** table) {
  if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
  *table = nullptr;
  if (Ended()) return MAPI_E_END_OF_SESSION;
  if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
  std::vector<std::unique_ptr<PropertySource>> rows;
  rows.push_back(StoreProperties(*settings_));
  return MakeTable(std::move(rows), {PR_ENTRYID, PR_DISPLAY_NAME, PR_DEFAULT_STORE},
                   settings_->maxPropertySize, ComPtr<IUnknown>(this), table);
}

HRESULT Session::OpenMsgStore(ULONG_PTR /*uiParam*/, ULONG entryIdSize, LPENTRYID entryId,
                              LPCIID iface, ULONG /*flags*/, IMsgStore** store) {
  if (store == nullptr) return MAPI_E_INVALID_PARAMETER;
  *store = nullptr;
  if (Ended()) return MAPI_E_END_OF_SESSION;
  const std::optional<EntryId> id = DecodeEntryId(entryId, entryIdSize);
  if (!id || id->kind != EntryKind::kStore) return MAPI_E_INVALID_ENTRYID;
  ComPtr<IMsgStore> opened;
  if (HRESULT hr = ProviderFor(*settings_).OpenStore(settings_, &opened); FAILED(hr)) return hr;
  if (iface == nullptr) {
    *store = opened.Detach();
    return S_OK;
  }
  // Any interface the store has, handed out where the caller expects an IMsgStore.
  void* object = nullptr;
  if (FAILED(opened->QueryInterface(*iface, &object))) return MAPI_E_INTERFACE_NOT_SUPPORTED;
  *store = static_cast<IMsgStore*>(static_cast<IUnknown*>(object));
  return S_OK;
}

HRESULT Session::Logoff(ULONG_PTR /*uiParam*/, ULONG /*flags*/, ULONG /*reserved*/) {
  SharedSessions& shared = Shared();
  std::lock_guard sharedLock(shared.mutex);
  std::lock_guard lock(mutex_);
  if (logons_ == 0) return MAPI_E_END_OF_SESSION;
  if (--logons_ == 0) UnregisterLocked(shared, key_, this);
  return S_OK;
}

}  // namespace mapi

HRESULT MAPIInitialize(LPVOID /*init*/) {
  ++mapi::initializeCount;
  return S_OK;
}

void MAPIUninitialize() {
  int count = mapi::initializeCount.load();
  while (count > 0 && !mapi::initializeCount.compare_exchange_weak(count, count - 1)) {
  }
}

HRESULT MAPILogonEx(ULONG_PTR /*uiParam*/, LPSTR profileName, LPSTR /*password*/, ULONG flags,
                    IMAPISession** session) {
  using namespace mapi;
  if (session == nullptr) return MAPI_E_INVALID_PARAMETER;
  *session = nullptr;
  std::string name;
  if (profileName != nullptr && *profileName != '\0') {
    name = profileName;
  } else if (std::optional<std::string> defaultProfile = GetDefaultProfile()) {
    name = *defaultProfile;
  } else {
    return MAPI_E_LOGON_FAILED;
  }
  const bool shareable = (flags & MAPI_NEW_SESSION) == 0;
  const std::string key = ProfileKey(name);

  SharedSessions& shared = Shared();
  ComPtr<Session> ended;  // released after the lock: its destructor takes the lock
  std::lock_guard lock(shared.mutex);
  if (shareable) {
    auto found = shared.byProfile.find(key);
    if (found != shared.byProfile.end() && found->second->TryAddRef()) {
      if (found->second->AddLogon()) {
        *session = found->second;
        return S_OK;
      }
      ended = ComPtr<Session>::Attach(found->second);
    }
  }
  const std::optional<MapiProfile> profile = ReadProfile(name);
  if (!profile) return MAPI_E_LOGON_FAILED;
  auto settings = std::make_shared<StoreSettings>();
  settings->maildir = profile->maildir;
  settings->displayName = profile->displayName;
  settings->maxPropertySize = profile->maxPropertySize;
  if (profile->provider == MapiProvider::kImap) {
    const ImapStoreProvider* imap = TheImapProvider();
    if (imap == nullptr || !imap->ConfigureStore(*profile, settings.get())) {
      return MAPI_E_LOGON_FAILED;
    }
  }
  if (!ProviderFor(*settings).CanLogOn(*settings)) return MAPI_E_LOGON_FAILED;
  auto* created = new Session(shareable ? key : std::string(), std::move(settings));
  if (shareable) shared.byProfile[key] = created;
  *session = created;
  return S_OK;
}

std::string MAPILogonFailureText() { return mapi::LastImapLogonFailure(); }
