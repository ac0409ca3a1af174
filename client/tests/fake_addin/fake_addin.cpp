// A fake add-in library for the tests of add-in loading: an in-process server with the four
// entry points, whose add-in object does what a real add-in does at connection (finds the
// running application, adds a command bar with one button, subscribes to NewMail and to the
// button's Click) and appends a line for every call it gets to the file that
// CORVANE_FAKE_ADDIN_LOG names.
//
// The environment steers it, read at each call:
//   CORVANE_FAKE_ADDIN_FAIL=<step>   that step fails: DllGetClassObject, CreateInstance,
//                                    QueryInterface or OnConnection
//   CORVANE_FAKE_ADDIN_FORGET_SINKS  OnDisconnection leaves its sinks subscribed
//   CORVANE_FAKE_ADDIN_BUSY          DllCanUnloadNow answers S_FALSE
//   CORVANE_FAKE_ADDIN_REPORT=<id> <text>
//                                    OnConnection reports an error record with that event
//                                    identifier and text to the event log
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/class_factory.h"
#include "platform/com_ptr.h"
#include "platform/connection_point.h"
#include "platform/dispatch_arguments.h"
#include "platform/event_log.h"
#include "platform/extensibility.h"
#include "platform/object_creation.h"
#include "platform/outlook.h"
#include "platform/registry.h"

namespace {

// Used both to register the class and to answer DllGetClassObject, so the registry entry and the
// class object agree.
constexpr CLSID kFakeClsid{
    0x3F2A9C11, 0x5B7E, 0x4D20, {0x9A, 0x61, 0x0C, 0x4E, 0x8B, 0x27, 0xD3, 0x55}};
constexpr const char* kProgId = "Corvane.FakeAddin.1";

// Opens, appends and closes for each line, so a line is in the file as soon as the call returns
// and a test can read it while the library is still loaded. Without the variable nothing is
// written.
void Log(const std::string& line) {
  if (const char* path = std::getenv("CORVANE_FAKE_ADDIN_LOG")) {
    std::ofstream(path, std::ios::app) << line << "\n";
  }
}

// The whole name of the step has to match, so one setting makes one step fail.
bool Fails(const char* step) {
  const char* failing = std::getenv("CORVANE_FAKE_ADDIN_FAIL");
  return failing != nullptr && std::string(failing) == step;
}

// True for a variable that is set to an empty value as well; what counts is that it exists.
bool Set(const char* name) { return std::getenv(name) != nullptr; }

// Counts add-in and sink objects, and DllCanUnloadNow agrees to unloading at zero. The static
// class factory is not counted.
long liveObjects = 0;

// Runs as the loader brings the library in, and OnUnload as it takes the library out, so the log
// shows the real loading and not just the calls of the entry points.
__attribute__((constructor)) void OnLoad() { Log("loaded"); }
__attribute__((destructor)) void OnUnload() { Log("unloaded"); }

class FakeAddin;

// Receives the events of one source and hands them to the add-in, which it holds.
class Sink final : public IDispatch {
 public:
  // A sink holds a reference to its add-in while the add-in holds its sinks, which is a cycle.
  // OnDisconnection breaks it by dropping the sinks; until then neither side can be destroyed. The
  // body is defined after FakeAddin because it needs the complete type.
  Sink(FakeAddin* addin, const IID& events, const char* name);
  ~Sink();

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // An event source asks for its own events interface. That is a dispatch interface, so the
    // plain IDispatch pointer answers for it too.
    if (riid == IUnknown::iid || riid == IDispatch::iid || riid == events_) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // Kept in a local because the object is gone after the delete.
    const ULONG remaining = --references_;
    if (remaining == 0) delete this;
    return remaining;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 UINT*) override;

  // Subscribes to `source`'s events; Unadvise ends it.
  void Advise(IUnknown* source) {
    // If the source has no such connection point, this returns quietly with point_ empty, and a
    // later Unadvise does nothing. After a successful subscription the source holds a reference to
    // the sink until Unadvise.
    ComPtr<IConnectionPointContainer> container;
    if (FAILED(source->QueryInterface(IConnectionPointContainer::iid, container.PutVoid()))) return;
    if (FAILED(container->FindConnectionPoint(events_, point_.Put()))) return;
    point_->Advise(static_cast<IDispatch*>(this), &cookie_);
  }
  void Unadvise() {
    if (point_) point_->Unadvise(cookie_);
    point_.Reset();
  }

 private:
  ULONG references_ = 1;
  ComPtr<IUnknown> addin_;
  const IID events_;
  // The pointer is kept, not the text, so the name has to outlive the sink; the callers pass
  // literals.
  const char* name_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

class FakeAddin final : public _IDTExtensibility2 {
 public:
  FakeAddin() { ++liveObjects; }
  ~FakeAddin() {
    // Written when the last reference goes, so its place in the log shows whether something still
    // held the add-in after disconnection.
    Log("destroyed");
    --liveObjects;
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (riid == IUnknown::iid || riid == IDispatch::iid) {
      *object = static_cast<_IDTExtensibility2*>(this);
    } else if (riid == _IDTExtensibility2::iid) {
      // Only this interface is logged and can be made to fail; requests for IUnknown and IDispatch
      // stay silent.
      Log("QueryInterface _IDTExtensibility2");
      if (Fails("QueryInterface")) return E_NOINTERFACE;
      *object = static_cast<_IDTExtensibility2*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG remaining = --references_;
    if (remaining == 0) delete this;
    return remaining;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Events do not arrive here: each subscription has its own Sink, which calls Event.
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT OnConnection(IDispatch* application, ext_ConnectMode mode, IDispatch* instance,
                       SAFEARRAY** custom) override {
    ComPtr<_Application> running;
    CoCreateInstance(CLSID_OutlookApplication, nullptr, CLSCTX_SERVER, _Application::iid,
                     running.PutVoid());
    // COM promises one stable pointer per object for IUnknown alone, so both applications are
    // reduced to it before they are compared.
    ComPtr<IUnknown> given;
    ComPtr<IUnknown> found;
    if (application != nullptr) application->QueryInterface(IUnknown::iid, given.PutVoid());
    if (running) running.As(&found);
    // An empty array has upper bound -1, so -2 stands for no array at all. Only -1 is logged as
    // "empty"; a missing array and one with an element, whose bound is 0, both give "other".
    LONG upper = -2;
    if (custom != nullptr && *custom != nullptr) SafeArrayGetUBound(*custom, 1, &upper);
    Log("OnConnection mode=" + std::to_string(mode) +
        " application=" + (given && given.Get() == found.Get() ? "running" : "other") +
        " instance=" + (instance == nullptr ? "null" : "set") +
        " custom=" + (upper == -1 ? "empty" : "other"));
    // Comes before the failure check, so a connection that is made to fail can still leave its
    // record.
    if (const char* report = std::getenv("CORVANE_FAKE_ADDIN_REPORT")) ReportError(report);
    if (Fails("OnConnection")) return E_FAIL;
    return InstallButton(running.Get());
  }
  HRESULT OnDisconnection(ext_DisconnectMode mode, SAFEARRAY**) override {
    Log("OnDisconnection mode=" + std::to_string(mode));
    // When the sinks are left subscribed, the resets below drop just the add-in's own references.
    // The sources still hold the sinks and these hold the add-in, so liveObjects stays above zero
    // and DllCanUnloadNow answers S_FALSE.
    if (!Set("CORVANE_FAKE_ADDIN_FORGET_SINKS")) {
      if (clickSink_) clickSink_->Unadvise();
      if (newMailSink_) newMailSink_->Unadvise();
    }
    clickSink_.Reset();
    newMailSink_.Reset();
    button_.Reset();
    return S_OK;
  }
  HRESULT OnAddInsUpdate(SAFEARRAY**) override { return S_OK; }
  HRESULT OnStartupComplete(SAFEARRAY**) override { return S_OK; }
  HRESULT OnBeginShutdown(SAFEARRAY**) override {
    Log("OnBeginShutdown");
    return S_OK;
  }

  void Event(const char* source, DISPID member, const DISPPARAMS& params) {
    Log(std::string("Invoke ") + source + " " + std::to_string(member) +
        " args=" + std::to_string(params.cArgs));
  }

 private:
  // `report` is "<id> <text>".
  static void ReportError(const std::string& report) {
    // "7 went wrong" gives identifier 7 and text "went wrong". Without a space the whole string is
    // the number and the text is empty.
    const std::size_t space = report.find(' ');
    const DWORD id = static_cast<DWORD>(std::stoul(report.substr(0, space)));
    const std::string text = space == std::string::npos ? "" : report.substr(space + 1);
    const HEVENTSOURCE source = RegisterEventSource(nullptr, "FakeAddin");
    LPCSTR strings[] = {text.c_str()};
    ReportEvent(source, EVENTLOG_ERROR_TYPE, 0, id, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
  }

  // Each step runs if the one before it succeeded and delivered an object. A step that succeeds
  // with a null pointer makes the rest fall through to the check of button_, which turns it into
  // E_FAIL.
  HRESULT InstallButton(_Application* application) {
    if (application == nullptr) return E_FAIL;
    ComPtr<_Explorer> explorer;
    ComPtr<_CommandBars> bars;
    ComPtr<CommandBar> bar;
    ComPtr<CommandBarControls> controls;
    ComPtr<CommandBarControl> control;
    HRESULT hr = application->ActiveExplorer(explorer.Put());
    if (SUCCEEDED(hr) && explorer) hr = explorer->get_CommandBars(bars.Put());
    if (SUCCEEDED(hr) && bars) {
      // The Variant temporaries live until the end of the full expression, so the values taken
      // from them are valid throughout the call.
      hr = bars->Add(*Variant::String("FakeAddin").Get(), *Variant::Long(msoBarTop).Get(),
                     *Variant::Missing().Get(), *Variant::ShortBool(true).Get(), bar.Put());
    }
    if (SUCCEEDED(hr) && bar) hr = bar->get_Controls(controls.Put());
    if (SUCCEEDED(hr) && controls) {
      hr = controls->Add(*Variant::Long(msoControlButton).Get(), *Variant::Missing().Get(),
                         *Variant::Missing().Get(), *Variant::Missing().Get(),
                         *Variant::ShortBool(true).Get(), control.Put());
    }
    if (SUCCEEDED(hr) && control) hr = control.As(&button_);
    if (FAILED(hr) || !button_) return FAILED(hr) ? hr : E_FAIL;
    BSTR caption = SysAllocString("Fake Button");
    button_->put_Caption(caption);
    // The caller still owns the string after the property is set, so it is freed here.
    SysFreeString(caption);
    bar->put_Visible(VARIANT_TRUE);

    // A new sink starts with one reference, which Attach takes over without adding another. The
    // name given here is the word that appears in the log after "Invoke".
    clickSink_ = ComPtr<Sink>::Attach(new Sink(this, DIID__CommandBarButtonEvents, "click"));
    clickSink_->Advise(button_.Get());
    newMailSink_ = ComPtr<Sink>::Attach(new Sink(this, DIID_ApplicationEvents, "application"));
    newMailSink_->Advise(application);
    return S_OK;
  }

  ULONG references_ = 1;
  ComPtr<CommandBarButton> button_;
  ComPtr<Sink> clickSink_;
  ComPtr<Sink> newMailSink_;
};

Sink::Sink(FakeAddin* addin, const IID& events, const char* name)
    : addin_(static_cast<_IDTExtensibility2*>(addin)), events_(events), name_(name) {
  ++liveObjects;
}

Sink::~Sink() { --liveObjects; }

HRESULT Sink::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                     UINT*) {
  // addin_ was made from exactly this interface pointer, so the casts lead back to the object.
  // Asking through QueryInterface instead would add a line to the log and could be made to fail.
  static_cast<FakeAddin*>(static_cast<_IDTExtensibility2*>(addin_.Get()))
      ->Event(name_, member, *params);
  return S_OK;
}

class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == IUnknown::iid || riid == IClassFactory::iid) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is a static object that is not freed by its references, so the counts are
  // constants and QueryInterface adds none.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    Log("CreateInstance");
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (Fails("CreateInstance")) return E_OUTOFMEMORY;
    FakeAddin* addin = new FakeAddin();
    // The new object has one reference and a successful query adds the caller's. The Release drops
    // the first, so on success the caller holds the only one, and on failure the object is
    // destroyed here.
    const HRESULT hr = addin->QueryInterface(riid, object);
    addin->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

Factory factory;

std::string ModulePath() {
  Dl_info info{};
  // Looks up which loaded file contains the address of factory, which is this library, so the
  // registered path is the one it was loaded from. Empty when the lookup fails.
  if (::dladdr(&factory, &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  return info.dli_fname;
}

LONG WriteDefault(const std::string& path, const std::string& text) {
  HKEY key = nullptr;
  LONG error = RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr);
  if (error != ERROR_SUCCESS) return error;
  // A null value name writes the key's default value. The size includes the terminating zero, so
  // three characters are stored as 4 bytes.
  error = RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
  return error;
}

}  // namespace

extern "C" PLATFORM_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  Log("DllGetClassObject");
  *object = nullptr;
  // The class asked for has to be the one registered; any other gets the same answer as the forced
  // failure.
  if (Fails("DllGetClassObject") || !(clsid == kFakeClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(riid, object);
}

extern "C" PLATFORM_API HRESULT DllCanUnloadNow() {
  const bool unused = liveObjects == 0 && !Set("CORVANE_FAKE_ADDIN_BUSY");
  Log(std::string("DllCanUnloadNow ") + (unused ? "S_OK" : "S_FALSE"));
  return unused ? S_OK : S_FALSE;
}

extern "C" PLATFORM_API HRESULT DllRegisterServer() {
  Log("DllRegisterServer");
  const std::string clsid = FormatGuid(kFakeClsid);
  // Two entries lead from name to file: the ProgID key gives the class identifier, and the key of
  // that identifier gives the library's path. The second is written if the first succeeded, and
  // the last error becomes the result.
  LONG error = WriteDefault(std::string(kProgId) + "\\CLSID", clsid);
  if (error == ERROR_SUCCESS)
    error = WriteDefault("CLSID\\" + clsid + "\\InprocServer32", ModulePath());
  return HRESULT_FROM_WIN32(error);
}

extern "C" PLATFORM_API HRESULT DllUnregisterServer() {
  Log("DllUnregisterServer");
  // The results are ignored, so unregistering succeeds even when the keys are already gone.
  RegDeleteTree(HKEY_CLASSES_ROOT, kProgId);
  RegDeleteTree(HKEY_CLASSES_ROOT, ("CLSID\\" + FormatGuid(kFakeClsid)).c_str());
  return S_OK;
}
