/*
 * Serves COM activation from a process-wide table of registered objects: CoCreateInstance
 * constructs nothing, but asks the object registered under the CLSID for the wanted interface. The
 * table holds one reference per entry from registration until revocation, and a mutex guards it
 * together with the registration counter.
 */
#include "platform/object_creation.h"

#include <mutex>
#include <vector>

#include "platform/class_factory.h"

namespace {

struct RunningObject {
  DWORD registration;
  CLSID clsid;
  IUnknown* object;
};

std::mutex tableMutex;
std::vector<RunningObject> table;
DWORD nextRegistration = 1;

}  // namespace

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  IUnknown* running = nullptr;
  {
    std::lock_guard<std::mutex> lock(tableMutex);
    // Searching from the newest entry lets a later registration of a CLSID hide an earlier one
    // until it is revoked.
    for (auto entry = table.rbegin(); entry != table.rend(); ++entry) {
      if (entry->clsid == clsid) {
        running = entry->object;
        // Taken under the lock, since a concurrent revoke could otherwise release the last
        // reference before QueryInterface runs.
        running->AddRef();
        break;
      }
    }
  }
  if (running == nullptr) return REGDB_E_CLASSNOTREG;
  const HRESULT hr = running->QueryInterface(riid, object);
  running->Release();
  return hr;
}

HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD, DWORD* registration) {
  if (object == nullptr || registration == nullptr) return E_POINTER;
  object->AddRef();
  std::lock_guard<std::mutex> lock(tableMutex);
  *registration = nextRegistration++;
  table.push_back(RunningObject{*registration, clsid, object});
  return S_OK;
}

HRESULT RevokeActiveObject(DWORD registration, void*) {
  IUnknown* revoked = nullptr;
  {
    std::lock_guard<std::mutex> lock(tableMutex);
    for (auto entry = table.begin(); entry != table.end(); ++entry) {
      if (entry->registration == registration) {
        revoked = entry->object;
        table.erase(entry);
        break;
      }
    }
  }
  if (revoked == nullptr) return E_INVALIDARG;
  revoked->Release();  // outside the lock: the object may go away now
  return S_OK;
}
