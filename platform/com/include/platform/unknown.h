// IUnknown: the root of every COM interface, and the text form of identifiers.
//
// Interfaces are plain C++ abstract classes called within one process; there is no
// marshalling and there are no apartments. Each interface names its identifier as the static
// member `iid`, so that ComPtr<T>::As and QueryInterface callers can find it.
#ifndef PLATFORM_UNKNOWN_H
#define PLATFORM_UNKNOWN_H

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

struct IUnknown {
  static constexpr IID iid{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // Gives a counted reference to the interface `riid` of the same object in `*object`, or
  // E_NOINTERFACE with `*object` set to null. Null `object` gives E_POINTER.
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  // Releases one reference; the object destroys itself with the last one.
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;  // objects delete themselves through Release
};

inline constexpr const IID& IID_IUnknown = IUnknown::iid;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", capital hexadecimal digits.
std::string FormatGuid(const GUID& guid);
// Parses the form above, braces required, digits in either case.
std::optional<GUID> ParseGuid(std::string_view text);

#endif  // PLATFORM_UNKNOWN_H
