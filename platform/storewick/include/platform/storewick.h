// Storewick: opens the default message store and its folders by path.
//
// A folder path is the display names from the folder directly below the store's root down to
// the folder, joined by "/", without a leading or trailing "/". Each name is matched against
// the display names of the folders one level down: an exact match wins; otherwise the first
// folder, in hierarchy order, whose name equals it ignoring ASCII letter case. A path with an
// empty component (a leading, trailing or doubled "/") names no folder.
//
// The functions live in libstorewick.so and have C names, so that a program can bind them by
// name at run time (the StorewickFunctions table below). Every object they return carries one
// reference for the caller.
#ifndef PLATFORM_STOREWICK_H
#define PLATFORM_STOREWICK_H

#include <string>

#include "platform/mapi.h"

#define STOREWICK_API extern "C" __attribute__((visibility("default")))

// The session's default message store.
STOREWICK_API HRESULT OpenDefaultMessageStore(IMAPISession* session, IMsgStore** store);

// The folder that receives incoming mail.
STOREWICK_API HRESULT OpenInbox(IMsgStore* store, IMAPIFolder** folder);

// The folder at `path`; MAPI_E_NOT_FOUND when there is none. Never creates a folder.
STOREWICK_API HRESULT OpenFolder(IMsgStore* store, const std::string& path, IMAPIFolder** folder);

// Whether a folder exists at `path`. With `create`, missing folders on the way are made first,
// and the result says whether the folder exists now.
STOREWICK_API bool VerifyFolderPath(IMsgStore* store, const std::string& path, bool create);

// The library's file name and its functions' types, for binding by name.
inline constexpr const char* kStorewickLibrary = "libstorewick.so";
using OpenDefaultMessageStoreFn = HRESULT (*)(IMAPISession*, IMsgStore**);
using OpenInboxFn = HRESULT (*)(IMsgStore*, IMAPIFolder**);
using OpenFolderFn = HRESULT (*)(IMsgStore*, const std::string&, IMAPIFolder**);
using VerifyFolderPathFn = bool (*)(IMsgStore*, const std::string&, bool);

#endif  // PLATFORM_STOREWICK_H
