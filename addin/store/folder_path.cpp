/*
 * Climbs from a folder to the store's root by parent identifiers, collecting names, then joins
 * them in reverse. The root is the folder that is its own parent. Whatever ends the climb, the
 * names found so far are appended and the last identifier copy is freed.
 */
#include "folder_path.h"

#include <cstring>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/mapi_memory.h"

bool GetFolderPath(IMsgStore* store, ULONG entryIdSize, LPENTRYID entryId, std::string& path) {
  std::vector<std::string> names;  // nearest folder first
  ULONG currentSize = entryIdSize;
  LPENTRYID current = entryId;
  LPENTRYID copy = nullptr;  // our copy of the current identifier, once we walked up
  bool result = true;

  for (;;) {
    ULONG type = 0;
    ComPtr<IUnknown> object;
    if (FAILED(store->OpenEntry(currentSize, current, nullptr, MAPI_BEST_ACCESS, &type,
                                object.Put()))) {
      break;
    }
    ComPtr<IMAPIProp> folder;
    if (FAILED(object.As(&folder))) break;
    // Stays empty when the name cannot be read, so the folder still has its place in the path.
    std::string name;
    PropertyValue display;
    if (SUCCEEDED(HrGetOneProp(folder.Get(), PR_DISPLAY_NAME, display.Put()))) {
      name = display->Value.lpszA;
    }
    PropertyValue parent;
    const HRESULT parentRead = HrGetOneProp(folder.Get(), PR_PARENT_ENTRYID, parent.Put());
    folder.Reset();
    object.Reset();
    if (FAILED(parentRead)) break;

    const SBinary& parentId = parent->Value.bin;
    ULONG same = 0;
    if (FAILED(store->CompareEntryIDs(currentSize, current, parentId.cb, parentId.lpb, 0, &same)) ||
        same) {
      break;  // the root, which has no name of its own
    }
    names.push_back(std::move(name));

    // `parent` goes out of scope at the end of this turn, so the next turn needs a copy.
    LPVOID next = nullptr;
    if (FAILED(MAPIAllocateBuffer(parentId.cb, &next))) {
      result = false;
      break;
    }
    if (parentId.cb > 0) std::memcpy(next, parentId.lpb, parentId.cb);
    MAPIFreeBuffer(copy);  // never the caller's identifier
    copy = static_cast<LPENTRYID>(next);
    current = copy;
    currentSize = parentId.cb;
  }

  // "Junk", then "Mailbox", becomes "Mailbox/Junk".
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (name != names.rbegin()) path += '/';
    path += *name;
  }
  MAPIFreeBuffer(copy);
  return result;
}
