// The command bars of the mail client's windows, as far as the add-in uses them.
#ifndef PLATFORM_OFFICE_H
#define PLATFORM_OFFICE_H

#include "platform/dispatch.h"

// A button on a command bar.
struct CommandBarButton : IDispatch {
  static constexpr IID iid{0x000C030E, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

 protected:
  ~CommandBarButton() = default;
};

#endif  // PLATFORM_OFFICE_H
