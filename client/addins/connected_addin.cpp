/*
 * Takes one add-in from its ProgID to a live connection and back. Connect passes through registry
 * lookup, library, class factory, object and interface, and builds a ConnectedAddin only once
 * OnConnection has succeeded. The object's code lives in the library, so references are released
 * before the library is asked whether it can go. A null interface pointer and two flags record
 * which shutdown steps have run.
 */
#include "connected_addin.h"

#include <optional>
#include <utility>

#include "hresult_text.h"
#include "inproc_server.h"

namespace {

// The `custom` argument of the connection methods: an empty array of VARIANTs, destroyed
// after the call with whatever the callee left in it.
class CustomArray {
 public:
  CustomArray() : array_(SafeArrayCreateVector(VT_VARIANT, 0, 0)) {}
  ~CustomArray() { SafeArrayDestroy(array_); }
  CustomArray(const CustomArray&) = delete;
  CustomArray& operator=(const CustomArray&) = delete;

  // The callee gets the address of the pointer and may put another array there; the destructor
  // then destroys that one.
  SAFEARRAY** Address() { return &array_; }

 private:
  SAFEARRAY* array_;
};

}  // namespace

std::unique_ptr<ConnectedAddin> ConnectedAddin::Connect(const AddinListEntry& entry,
                                                        IDispatch* application,
                                                        std::string* error) {
  const std::string& name = entry.progId;
  std::string reason;
  const std::optional<InprocServer> server = LocateInprocServer(name, &reason);
  if (!server) {
    *error = "cannot load the add-in " + name + ": " + reason;
    return nullptr;
  }
  std::unique_ptr<InprocModule> module = InprocModule::Load(server->path, &reason);
  if (!module) {
    *error = "cannot load the add-in " + name + " from " + server->path + ": " + reason;
    return nullptr;
  }

  // From here on every failure releases what it holds, then lets the library go if it can.
  const auto fail = [&](const std::string& step, HRESULT hr) {
    *error = "cannot load the add-in " + name + " from " + server->path + ": " + step +
             " failed with " + HresultText(hr);
    return nullptr;
  };
  ComPtr<IClassFactory> factory;
  HRESULT hr = module->GetClassObject(server->clsid, IClassFactory::iid, factory.PutVoid());
  if (FAILED(hr) || !factory) {
    module->UnloadIfUnused();
    // A call that reports success but yields no pointer is turned into E_POINTER, so the message
    // still carries a failure code.
    return fail("DllGetClassObject", FAILED(hr) ? hr : E_POINTER);
  }
  ComPtr<IUnknown> object;
  hr = factory->CreateInstance(nullptr, IUnknown::iid, object.PutVoid());
  // The factory has done its work once the object exists, and holding it longer could make
  // DllCanUnloadNow refuse.
  factory.Reset();
  if (FAILED(hr) || !object) {
    module->UnloadIfUnused();
    return fail("creating its object", FAILED(hr) ? hr : E_POINTER);
  }
  ComPtr<_IDTExtensibility2> extensibility;
  hr = object.As(&extensibility);
  object.Reset();
  if (FAILED(hr) || !extensibility) {
    extensibility.Reset();
    module->UnloadIfUnused();
    return fail("asking its object for _IDTExtensibility2", FAILED(hr) ? hr : E_POINTER);
  }
  CustomArray custom;
  hr = extensibility->OnConnection(application, ext_cm_Startup, nullptr, custom.Address());
  if (FAILED(hr)) {
    // The interface is released first, since a live object would normally keep the library from
    // agreeing to unload.
    extensibility.Reset();
    module->UnloadIfUnused();
    return fail("OnConnection", hr);
  }
  return std::unique_ptr<ConnectedAddin>(
      new ConnectedAddin(entry, std::move(module), std::move(extensibility)));
}

ConnectedAddin::ConnectedAddin(AddinListEntry entry, std::unique_ptr<InprocModule> module,
                               ComPtr<_IDTExtensibility2> extensibility)
    : entry_(std::move(entry)),
      module_(std::move(module)),
      extensibility_(std::move(extensibility)) {}

ConnectedAddin::~ConnectedAddin() {
  // Unload disconnects but does not announce the shutdown, so that step is made up for here; it
  // does nothing if already done.
  BeginShutdown();
  if (!unloadAsked_) Unload();
}

HRESULT ConnectedAddin::BeginShutdown() {
  if (shutdownBegun_ || !extensibility_) return S_OK;
  // Set before the call, so a failing OnBeginShutdown is not repeated by the destructor.
  shutdownBegun_ = true;
  CustomArray custom;
  return extensibility_->OnBeginShutdown(custom.Address());
}

HRESULT ConnectedAddin::Disconnect() {
  if (!extensibility_) return S_OK;
  CustomArray custom;
  const HRESULT hr = extensibility_->OnDisconnection(ext_dm_HostShutdown, custom.Address());
  extensibility_.Reset();
  return hr;
}

bool ConnectedAddin::Unload() {
  Disconnect();
  // Records that the question was put, whatever the answer, so the destructor does not ask again.
  unloadAsked_ = true;
  return module_->UnloadIfUnused();
}
