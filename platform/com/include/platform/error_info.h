// ISupportErrorInfo: whether an object's interfaces report rich error information.
#ifndef PLATFORM_ERROR_INFO_H
#define PLATFORM_ERROR_INFO_H

#include "platform/types.h"
#include "platform/unknown.h"

struct ISupportErrorInfo : IUnknown {
  static constexpr IID iid{
      0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

  // S_OK when the object's interface `riid` reports error information, S_FALSE when not.
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

inline constexpr const IID& IID_ISupportErrorInfo = ISupportErrorInfo::iid;

#endif  // PLATFORM_ERROR_INFO_H
