/*
 * Checks the add-in library from outside, the way a host meets it: it is opened with dlopen and
 * its four entry points are called through pointers looked up by name. The first tests register
 * and unregister, then read the resulting keys straight from the registry. Two tests hand scripts
 * directly to RunRegistrationScript to pin how it parses. The rest create objects, through the
 * class factory or through VodivErezi::Create, and check identity, aggregation, the module's
 * answer about unloading and the starting state.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "identities.h"
#include "platform/class_factory.h"
#include "platform/registry.h"
#include "registrar.h"
#include "testing/scoped_registry.h"
#include "vodiv_erezi.h"
#include "vodiv_erezi_probe.h"

namespace {

// The add-in library as a host loads it, with its four entry points bound by name.
struct Pindrel {
  // RTLD_NOW resolves the library's symbols at the load, so an undefined function shows here and
  // not in the middle of a test. A failed load aborts the program, because the wrappers below
  // would otherwise call through null pointers. The handle is not closed, so the pointers stay
  // good until the process ends.
  Pindrel() {
    handle = ::dlopen(CORVANE_LIBRARY_DIR "/libpindrel.so", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) std::abort();
    registerServer = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, "DllRegisterServer"));
    unregisterServer =
        reinterpret_cast<DllUnregisterServerFn>(::dlsym(handle, "DllUnregisterServer"));
    getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
  }
  void* handle;
  DllRegisterServerFn registerServer;
  DllUnregisterServerFn unregisterServer;
  DllGetClassObjectFn getClassObject;
  DllCanUnloadNowFn canUnloadNow;
};

// The local static loads the library at the first call and hands out the same instance afterwards,
// however many tests use it.
const Pindrel& Library() {
  static const Pindrel library;
  return library;
}

HRESULT DllRegisterServer() { return Library().registerServer(); }
HRESULT DllUnregisterServer() { return Library().unregisterServer(); }
HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  return Library().getClassObject(clsid, riid, object);
}
HRESULT DllCanUnloadNow() { return Library().canUnloadNow(); }

const std::string kClassKey = "CLSID\\{6B1E2A47-90C3-4F58-8D21-5C7A3E9B0F14}";
const std::string kAppId = "{A83F5D10-27B6-4C9E-B15A-E0D4726C98A3}";

bool KeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// Gives nullopt alike for an absent key, an absent value, a type other than REG_SZ and data of
// more than 1024 bytes, for which the query fails.
std::optional<std::string> StringAt(const std::string& path, const char* name = "") {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  char data[1024];
  DWORD size = sizeof data;
  DWORD type = REG_NONE;
  const LONG result =
      RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  // The size is tested before it is used as an index: with 0 bytes, size - 1 would point outside
  // the buffer. The closing NUL is what lets the std::string below find its end.
  if (result != ERROR_SUCCESS || type != REG_SZ || size == 0 || data[size - 1] != '\0') {
    return std::nullopt;
  }
  return std::string(data);
}

// A key that cannot be opened counts as 0, just as an empty one does, so a count of 0 does not
// show that the key exists.
DWORD SubkeyCount(const std::string& path, HKEY hive = HKEY_CLASSES_ROOT) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD count = 0;
  char name[256];
  // The length goes in as the size of the buffer and comes back as the length of the name, so it
  // is reset for each key. Otherwise "InprocServer32" (14 characters) would not fit after
  // "TypeLib" (7), and the count would end early.
  for (DWORD length = sizeof name;
       RegEnumKeyEx(key, count, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       length = sizeof name) {
    ++count;
  }
  RegCloseKey(key);
  return count;
}

std::string LibraryPath() {
  char resolved[PATH_MAX];
  return ::realpath(CORVANE_LIBRARY_DIR "/libpindrel.so", resolved);
}

struct Entry {
  std::string key;
  const char* value;  // "" is the default value
  std::string data;
};

class RegistrationTest : public ::testing::Test {
 protected:
  ScopedRegistry registry_;
};

TEST_F(RegistrationTest, WritesEveryEntry) {
  ASSERT_EQ(DllRegisterServer(), S_OK);
  const std::string module = LibraryPath();
  const Entry entries[] = {
      {"AppID\\" + kAppId, "", "Orlenby"},
      {"AppID\\Pindrel.DLL", "AppID", kAppId},
      {"Orlenby.CorvaneAddin.1", "", "CorvaneAddin Class"},
      {"Orlenby.CorvaneAddin.1\\CLSID", "", "{6B1E2A47-90C3-4F58-8D21-5C7A3E9B0F14}"},
      {"Orlenby.CorvaneAddin", "", "CorvaneAddin Class"},
      {"Orlenby.CorvaneAddin\\CLSID", "", "{6B1E2A47-90C3-4F58-8D21-5C7A3E9B0F14}"},
      {"Orlenby.CorvaneAddin\\CurVer", "", "Orlenby.CorvaneAddin.1"},
      {kClassKey, "", "CorvaneAddin Class"},
      {kClassKey, "AppID", kAppId},
      {kClassKey + "\\ProgID", "", "Orlenby.CorvaneAddin.1"},
      {kClassKey + "\\VersionIndependentProgID", "", "Orlenby.CorvaneAddin"},
      {kClassKey + "\\InprocServer32", "", module},
      {kClassKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {kClassKey + "\\TypeLib", "", "{3D9C0E85-6A14-4B72-9F0B-18E5C2A7D469}"},
      {"TypeLib\\{3D9C0E85-6A14-4B72-9F0B-18E5C2A7D469}\\1.0", "", "Pindrel 1.0 Type Library"},
      {"TypeLib\\{3D9C0E85-6A14-4B72-9F0B-18E5C2A7D469}\\1.0\\0\\win32", "", module},
      {"Interface\\{C5207B3E-D8F1-4A96-8E43-7B20F61D5A8C}", "", "IVodivErezi"},
      {"Interface\\{C5207B3E-D8F1-4A96-8E43-7B20F61D5A8C}\\ProxyStubClsid32", "",
       "{C5207B3E-D8F1-4A96-8E43-7B20F61D5A8C}"},
      {"CLSID\\{C5207B3E-D8F1-4A96-8E43-7B20F61D5A8C}\\InprocServer32", "", module},
  };
  for (const Entry& e : entries) {
    // An absent entry gives nullopt, which equals no string, so it fails here just as a wrong one
    // does.
    EXPECT_EQ(StringAt(e.key, e.value), e.data) << e.key << " " << e.value;
  }
  EXPECT_TRUE(KeyExists(kClassKey + "\\Programmable"));
  EXPECT_EQ(module.substr(module.rfind('/') + 1), "libpindrel.so");
}

TEST_F(RegistrationTest, RegisteringAgainRemovesStaleSubkeys) {
  ASSERT_EQ(DllRegisterServer(), S_OK);
  HKEY stale = nullptr;
  // One leftover sits directly under the class key, the other inside a key that registration
  // writes again. Writing over the old keys would leave both, so the old tree has to go first.
  for (const std::string& path : {kClassKey + "\\Stale", kClassKey + "\\Programmable\\Junk"}) {
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                             &stale, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(stale);
  }
  ASSERT_EQ(DllRegisterServer(), S_OK);
  EXPECT_FALSE(KeyExists(kClassKey + "\\Stale"));
  EXPECT_FALSE(KeyExists(kClassKey + "\\Programmable\\Junk"));
  EXPECT_TRUE(KeyExists(kClassKey + "\\Programmable"));
  // ProgID, VersionIndependentProgID, Programmable, InprocServer32 and TypeLib, once each.
  EXPECT_EQ(SubkeyCount(kClassKey), 5u);
  // The two are the application id and Pindrel.DLL.
  EXPECT_EQ(SubkeyCount("AppID"), 2u);
}

TEST_F(RegistrationTest, UnregisteringKeepsSharedParents) {
  ASSERT_EQ(DllRegisterServer(), S_OK);
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  EXPECT_TRUE(KeyExists("AppID"));
  EXPECT_TRUE(KeyExists("CLSID"));
  // The literals are wrapped in std::string because the braced list needs a single element type.
  for (const std::string& gone :
       {kClassKey, std::string("Orlenby.CorvaneAddin.1"), std::string("Orlenby.CorvaneAddin"),
        "AppID\\" + kAppId, std::string("AppID\\Pindrel.DLL"),
        std::string("TypeLib\\{3D9C0E85-6A14-4B72-9F0B-18E5C2A7D469}"),
        std::string("Interface\\{C5207B3E-D8F1-4A96-8E43-7B20F61D5A8C}"),
        std::string("CLSID\\{C5207B3E-D8F1-4A96-8E43-7B20F61D5A8C}")}) {
    EXPECT_FALSE(KeyExists(gone)) << gone;
  }
  EXPECT_EQ(DllUnregisterServer(), S_OK);  // nothing left to remove is no failure
}

TEST(Registrar, MalformedScriptWritesNothing) {
  ScopedRegistry registry;
  // Some of these scripts are well formed up to a late error, as "HKCR { a } trailing" is. The
  // count after the loop shows that no key was written before such an error was found.
  for (const char* script :
       {"", "HKLM { a }", "HKCR { a = s 'x' ", "HKCR { a = s x }", "HKCR { val a = s 'x' }",
        "HKCR { a } trailing", "HKCR { '%UNKNOWN%' }", "HKCR { 'open }"}) {
    EXPECT_EQ(RunRegistrationScript(script, {}, true), E_INVALIDARG) << script;
  }
  EXPECT_EQ(SubkeyCount(""), 0u);
}

TEST(Registrar, QuotesInReplacementsStayInsideTheName) {
  ScopedRegistry registry;
  // The replacement holds the same quote that closes a quoted string in a script. Put in as plain
  // script text, it would end the value after "/it".
  ASSERT_EQ(RunRegistrationScript("HKCR { Key = s '%PATH%' }", {{"PATH", "/it's/here"}}, true),
            S_OK);
  EXPECT_EQ(StringAt("Key"), "/it's/here");
}

TEST(ClassObject, CreatesObjectsAndHoldsTheModule) {
  ScopedRegistry registry;
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(DllGetClassObject(CLSID_VodivErezi, IClassFactory::iid, factory.PutVoid()), S_OK);
  // The factory is still referenced here, yet the module may unload: in this test it is a living
  // object or LockServer that changes the answer.
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  {
    // The block ends the life of the object and of the interface pointers taken from it, which the
    // S_OK after it depends on.
    ComPtr<IUnknown> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, object.PutVoid()), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);

    // One identity whichever interface is asked.
    ComPtr<IDispatch> dispatch;
    ComPtr<_IDTExtensibility2> extensibility;
    ComPtr<ISupportErrorInfo> errorInfo;
    ASSERT_EQ(object.As(&dispatch), S_OK);
    ASSERT_EQ(object.As(&extensibility), S_OK);
    ASSERT_EQ(object.As(&errorInfo), S_OK);
    // An object can contain IDispatch more than once, through several interfaces derived from it.
    // The one reached through the extensibility interface must be the one a query gives.
    EXPECT_EQ(static_cast<IDispatch*>(extensibility.Get()), dispatch.Get());
    ComPtr<IUnknown> identity;
    ASSERT_EQ(extensibility.As(&identity), S_OK);
    EXPECT_EQ(identity.Get(), object.Get());
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IVodivErezi), S_OK);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IDispatch::iid), S_FALSE);
    ComPtr<IClassFactory> notThere;
    EXPECT_EQ(object.As(&notThere), E_NOINTERFACE);
  }
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  factory->LockServer(1);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  factory->LockServer(0);

  ComPtr<IUnknown> none;
  // The two refusals differ: the interface's id is turned down for the interface asked of it, the
  // null id as a class that is not there.
  EXPECT_EQ(DllGetClassObject(IID_IVodivErezi, IClassFactory::iid, none.PutVoid()), E_NOINTERFACE);
  EXPECT_EQ(DllGetClassObject(GUID_NULL, IClassFactory::iid, none.PutVoid()),
            CLASS_E_CLASSNOTAVAILABLE);
}

// The outer object of an aggregate: counts its own references, and hands IVodivErezi queries
// to the inner object.
class Outer final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == IUnknown::iid) {
      *object = this;
      AddRef();
      return S_OK;
    }
    // Needs `inner` to be set, so the outer object can be asked for other interfaces only after
    // CreateInstance has filled it.
    return inner->QueryInterface(riid, object);
  }
  ULONG AddRef() override { return ++references; }
  // Nothing is deleted at zero, since the object lives on the test's stack; the count is there to
  // be compared.
  ULONG Release() override { return --references; }
  ULONG references = 1;
  IUnknown* inner = nullptr;
};

TEST(ClassObject, AggregatesUnderAnOuterObject) {
  ScopedRegistry registry;
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(DllGetClassObject(CLSID_VodivErezi, IClassFactory::iid, factory.PutVoid()), S_OK);
  Outer outer;
  void* refused = nullptr;
  // COM lets an aggregate be created only through IUnknown, because the outer object must get the
  // inner object's own IUnknown, the one that does not delegate to it.
  EXPECT_EQ(factory->CreateInstance(&outer, IDispatch::iid, &refused), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(factory->CreateInstance(&outer, IUnknown::iid, reinterpret_cast<void**>(&outer.inner)),
            S_OK);
  {
    ComPtr<IVodivErezi> part;
    ASSERT_EQ(outer.inner->QueryInterface(IVodivErezi::iid, part.PutVoid()), S_OK);
    EXPECT_EQ(outer.references, 2u);  // references on a part count on the outer object
    ComPtr<IUnknown> identity;
    ASSERT_EQ(part.As(&identity), S_OK);
    EXPECT_EQ(identity.Get(), &outer);
  }
  EXPECT_EQ(outer.references, 1u);
  // `inner` is a raw pointer, so the reference from CreateInstance is given back by hand; the
  // inner object would otherwise still hold the module.
  outer.inner->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(VodivErezi, NewObjectHoldsDefaults) {
  ScopedRegistry registry;
  ComPtr<IVodivErezi> part;
  ASSERT_EQ(VodivErezi::Create(nullptr, IVodivErezi::iid, part.PutVoid()), S_OK);
  // The cast down is valid because Create has just made a VodivErezi; the probe needs the class
  // itself to read its state.
  const auto* object = static_cast<VodivErezi*>(part.Get());
  const settings::Values& held = VodivEreziProbe::Settings(*object);
  EXPECT_EQ(held.spamThreshold, 0.9f);
  EXPECT_EQ(held.tableReadSize, 100u);
  EXPECT_TRUE(held.trainingFile.empty());
  EXPECT_TRUE(held.spamFolder.empty());
  EXPECT_TRUE(held.nonSpamFolders.empty());
  EXPECT_TRUE(VodivEreziProbe::ProductName(*object).empty());
  EXPECT_EQ(VodivEreziProbe::Store(*object), nullptr);
  EXPECT_EQ(SubkeyCount("", HKEY_CURRENT_USER), 0u);  // no setting read or written
}

}  // namespace
