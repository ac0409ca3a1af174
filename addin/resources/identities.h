// The identities of the add-in's COM class, interface and type library.
#ifndef ADDIN_IDENTITIES_H
#define ADDIN_IDENTITIES_H

#include <string_view>

#include "platform/types.h"

// Fixes the add-in's COM identities as compile-time constants, then gathers those of the type
// library into one record for registration. The class and library GUIDs and both ProgIDs also
// stand as literal text in registration script 102, so a change here must be made there too. The
// scripts take the AppID through %APPID% instead.
inline constexpr CLSID CLSID_VodivErezi{
    0x6B1E2A47, 0x90C3, 0x4F58, {0x8D, 0x21, 0x5C, 0x7A, 0x3E, 0x9B, 0x0F, 0x14}};
inline constexpr GUID APPID_Pindrel{
    0xA83F5D10, 0x27B6, 0x4C9E, {0xB1, 0x5A, 0xE0, 0xD4, 0x72, 0x6C, 0x98, 0xA3}};
// In text form the first two array bytes make the fourth group: script 102 writes this one as
// {3D9C0E85-6A14-4B72-9F0B-18E5C2A7D469}.
inline constexpr GUID LIBID_PindrelLib{
    0x3D9C0E85, 0x6A14, 0x4B72, {0x9F, 0x0B, 0x18, 0xE5, 0xC2, 0xA7, 0xD4, 0x69}};
inline constexpr IID IID_IVodivErezi{
    0xC5207B3E, 0xD8F1, 0x4A96, {0x8E, 0x43, 0x7B, 0x20, 0xF6, 0x1D, 0x5A, 0x8C}};

inline constexpr std::string_view kProgId = "Orlenby.CorvaneAddin.1";
inline constexpr std::string_view kVersionIndependentProgId = "Orlenby.CorvaneAddin";

// The type library's contents, as registration records them.
struct TypeLibraryDescription {
  GUID libid;
  unsigned short majorVersion;
  unsigned short minorVersion;
  std::string_view name;
  std::string_view helpString;
  IID interfaceId;
  std::string_view interfaceName;
  std::string_view interfaceHelpString;
  CLSID classId;
  std::string_view className;
  std::string_view classHelpString;
};

// Filled by position: neighbouring text fields share one type, so a swapped name and help string
// would still compile.
inline constexpr TypeLibraryDescription kPindrelTypeLibrary{LIBID_PindrelLib,
                                                            1,
                                                            0,
                                                            "PindrelLib",
                                                            "Pindrel 1.0 Type Library",
                                                            IID_IVodivErezi,
                                                            "IVodivErezi",
                                                            "IVodivErezi Interface",
                                                            CLSID_VodivErezi,
                                                            "VodivErezi",
                                                            "VodivErezi Class"};

#endif  // ADDIN_IDENTITIES_H
