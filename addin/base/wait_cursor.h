// WaitCursor: the wait cursor for as long as a piece of work runs.
#ifndef ADDIN_WAIT_CURSOR_H
#define ADDIN_WAIT_CURSOR_H

#include "platform/toolkit.h"

// Shows the wait cursor and puts the one it replaced back on every way out.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

#endif  // ADDIN_WAIT_CURSOR_H
