// Object creation by class identifier, and the table of running objects behind it.
//
// There is no system-wide class registry here: a program that serves a class while it runs
// (the mail client serves its application class) registers its object, and CoCreateInstance
// for that class hands out a reference to it, as creating the application class of a running
// mail client does. The table lives in libcorvane-com.so, one per process.
#ifndef PLATFORM_OBJECT_CREATION_H
#define PLATFORM_OBJECT_CREATION_H

#include "platform/types.h"
#include "platform/unknown.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_SERVER = 0x15;

inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154);
inline constexpr HRESULT CO_E_NOTINITIALIZED = MakeHresult(0x800401F0);

// The running object of class `clsid` as interface `riid`; REGDB_E_CLASSNOTREG when nothing
// serves the class, CLASS_E_NOAGGREGATION with an outer object.
PLATFORM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                                      void** object);

// Serves `object` for `clsid` until revoked; the table holds a reference. `*registration`
// identifies the entry. A class already served is served by the newer object.
PLATFORM_API HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD flags,
                                          DWORD* registration);
PLATFORM_API HRESULT RevokeActiveObject(DWORD registration, void* reserved);

#endif  // PLATFORM_OBJECT_CREATION_H
