// The mail client's object model, as far as the add-in uses it.
#ifndef PLATFORM_OUTLOOK_H
#define PLATFORM_OUTLOOK_H

#include "platform/dispatch.h"

// The mail client's application object.
struct _Application : IDispatch {
  static constexpr IID iid{0x00063001, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

 protected:
  ~_Application() = default;
};

#endif  // PLATFORM_OUTLOOK_H
