#include "platform/cursor.h"

#include "backend.h"
#include "backend_choice.h"

struct HCURSOR__ {
  int id;
};

namespace {

HCURSOR__ arrow_cursor{IDC_ARROW};
HCURSOR__ wait_cursor{IDC_WAIT};
HCURSOR current_cursor = &arrow_cursor;

}  // namespace

HCURSOR LoadCursor(void* instance, int id) {
  if (instance != nullptr) return nullptr;
  if (id == IDC_ARROW) return &arrow_cursor;
  if (id == IDC_WAIT) return &wait_cursor;
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  const HCURSOR previous = current_cursor;
  current_cursor = cursor;
  // A cursor alone chooses no back end: a program that shows no window (a scan's wait cursor)
  // must not load the desktop's. The back end chosen later starts with the current cursor.
  toolkit::Backend* backend = toolkit::ChosenBackend();
  if (cursor != previous && backend != nullptr)
    backend->ShowCursor(cursor != nullptr ? cursor->id : 0);
  return previous;
}

HCURSOR GetCursor() { return current_cursor; }
