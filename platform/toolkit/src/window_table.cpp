/*
 * Maps each handle to its shared window record, and follows the parent links between records to
 * find a window's dialog and tell that dialog's view of changes. Adding and removing a window also
 * keeps its parent's list of controls in step. The mutex is held for work on the map and released
 * before the parent's list is touched or another lookup is made. Lookups hand out shared pointers,
 * so a record a caller holds outlives its removal from the map.
 */
#include "window_table.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "backend.h"

namespace toolkit {
namespace {

// Lives until the process ends: handles may be looked up during exit.
struct Table {
  // Not recursive: code that holds it must not call FindWindowRecord, which locks it too.
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
  // Raised before use, so the first handle is 1 and null never names a window. Removal does not
  // lower it, so an old handle does not come to name a newer window.
  std::uintptr_t lastHandle = 0;
};

Table& TheTable() {
  static Table* table = new Table;
  return *table;
}

std::uintptr_t Key(HWND handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

HWND AddWindow(std::shared_ptr<Window> window) {
  Table& table = TheTable();
  std::shared_ptr<Window> parent;
  {
    const std::lock_guard lock(table.mutex);
    window->handle = reinterpret_cast<HWND>(++table.lastHandle);
    table.windows[Key(window->handle)] = window;
    if (window->parent != nullptr) {
      // Looks in the map directly because the lock is already held. If the parent is not found,
      // the window is entered all the same but listed under no parent.
      const auto found = table.windows.find(Key(window->parent));
      if (found != table.windows.end()) parent = found->second;
    }
  }
  if (parent) parent->controls.push_back(window->handle);
  return window->handle;
}

std::shared_ptr<Window> FindWindowRecord(HWND handle) {
  if (handle == nullptr) return nullptr;
  Table& table = TheTable();
  const std::lock_guard lock(table.mutex);
  const auto found = table.windows.find(Key(handle));
  return found != table.windows.end() ? found->second : nullptr;
}

void RemoveWindow(HWND handle) {
  // Keeps the record alive after the erase, as its parent link is read once the lock is released.
  std::shared_ptr<Window> window;
  {
    Table& table = TheTable();
    const std::lock_guard lock(table.mutex);
    const auto found = table.windows.find(Key(handle));
    if (found == table.windows.end()) return;
    window = found->second;
    table.windows.erase(found);
  }
  if (const auto parent = FindWindowRecord(window->parent)) {
    std::erase(parent->controls, handle);
  }
}

// Returns handles rather than a view into the map, so the caller can destroy the windows while
// going through them.
std::vector<HWND> OwnedWindows(HWND owner) {
  std::vector<HWND> owned;
  if (owner == nullptr) return owned;
  Table& table = TheTable();
  const std::lock_guard lock(table.mutex);
  for (const auto& [key, window] : table.windows) {
    if (window->owner == owner) owned.push_back(window->handle);
  }
  // Oldest first, as they were made.
  std::sort(owned.begin(), owned.end(), [](HWND a, HWND b) { return Key(a) < Key(b); });
  return owned;
}

// Starts with the window itself, so a dialog yields its own handle, and for nested dialogs the
// innermost one is found.
HWND DialogOf(HWND handle) {
  for (auto window = FindWindowRecord(handle); window; window = FindWindowRecord(window->parent)) {
    if (window->kind == WindowKind::kDialog) return window->handle;
  }
  return nullptr;
}

// Does nothing for a window outside a dialog, or while the dialog has no view, so callers need not
// check first.
void NotifyChanged(HWND handle, Change change) {
  const auto dialog = FindWindowRecord(DialogOf(handle));
  if (dialog && dialog->view) dialog->view->Changed(handle, change);
}

}  // namespace toolkit
