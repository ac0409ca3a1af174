// InprocModule: an in-process server library loaded with dlopen, and its four entry points.
//
// The library stays loaded while this object lives and after: it is closed only by
// UnloadIfUnused, when its DllCanUnloadNow answers S_OK, since code of a library that still
// has objects or locks must stay mapped.
#ifndef CLIENT_ADDINS_INPROC_MODULE_H
#define CLIENT_ADDINS_INPROC_MODULE_H

#include <memory>
#include <string>
#include <utility>

#include "platform/class_factory.h"

class InprocModule {
 public:
  // Loads the library at `path`; nothing, with `*error` the loader's reason, when it cannot
  // be loaded.
  static std::unique_ptr<InprocModule> Load(const std::string& path, std::string* error);

  InprocModule(const InprocModule&) = delete;
  InprocModule& operator=(const InprocModule&) = delete;
  ~InprocModule() = default;

  // The entry points; a library that does not export one answers E_NOTIMPL here, except
  // DllCanUnloadNow, which answers S_FALSE (keep it loaded). Each also fails with
  // E_UNEXPECTED once the library has been closed.
  HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object) const;
  HRESULT CanUnloadNow() const;
  HRESULT RegisterServer() const;
  HRESULT UnregisterServer() const;

  // Asks DllCanUnloadNow and closes the library when it answers S_OK. True when it is closed
  // (now or before).
  bool UnloadIfUnused();

  const std::string& Path() const { return path_; }
  bool Loaded() const { return handle_ != nullptr; }

 private:
  InprocModule(std::string path, void* handle) : path_(std::move(path)), handle_(handle) {}

  // The address of the entry point `name`, or null.
  void* EntryPoint(const char* name) const;

  const std::string path_;
  void* handle_;
};

#endif  // CLIENT_ADDINS_INPROC_MODULE_H
