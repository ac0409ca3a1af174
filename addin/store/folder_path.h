// GetFolderPath: the "/"-separated path of a folder of the store.
#ifndef ADDIN_FOLDER_PATH_H
#define ADDIN_FOLDER_PATH_H

#include <string>

#include "platform/mapi.h"

// Appends to `path` the display names from the folder directly below the store's root down to
// the folder `entryId`, joined by "/". The caller keeps its identifier. A walk that cannot go
// on (a folder that does not open, a missing parent) stops early and appends what it has;
// false only when no memory could be had for a copy of an identifier.
bool GetFolderPath(IMsgStore* store, ULONG entryIdSize, LPENTRYID entryId, std::string& path);

#endif  // ADDIN_FOLDER_PATH_H
