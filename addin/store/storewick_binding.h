// The store access library, bound by name when the add-in is loaded.
//
// The add-in does not link against libstorewick.so: it opens the library beside itself at
// load time and looks its four functions up by name. Calls made while the library is missing
// fail as the functions themselves would (MAPI_E_CALL_FAILED, or false).
#ifndef ADDIN_STOREWICK_BINDING_H
#define ADDIN_STOREWICK_BINDING_H

#include <string>

#include "platform/storewick.h"

namespace storewick {

// Whether the library and all four functions were found.
bool IsBound();

HRESULT OpenDefaultMessageStore(IMAPISession* session, IMsgStore** store);
HRESULT OpenInbox(IMsgStore* store, IMAPIFolder** folder);
HRESULT OpenFolder(IMsgStore* store, const std::string& path, IMAPIFolder** folder);
bool VerifyFolderPath(IMsgStore* store, const std::string& path, bool create);

}  // namespace storewick

#endif  // ADDIN_STOREWICK_BINDING_H
