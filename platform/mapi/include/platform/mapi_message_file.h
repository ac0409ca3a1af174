// A message file that belongs to no store, opened read-only as a message: for a program that
// wants the text of a saved message (a .eml file, standard input) exactly as the store gives
// the text of a message in a folder.
#ifndef PLATFORM_MAPI_MESSAGE_FILE_H
#define PLATFORM_MAPI_MESSAGE_FILE_H

#include "platform/mapi.h"
#include "platform/mapi_profiles.h"

// Opens the message file open as `fd` (a regular file, read from its start whatever its
// offset; the descriptor is duplicated, so the caller may close it at once) as a message with
// the properties PR_OBJECT_TYPE, PR_SUBJECT, PR_TRANSPORT_MESSAGE_HEADERS and PR_BODY, each
// read as a store's message reads it from its file, values larger than `maxPropertySize`
// withheld the same way. It has no identifier, no parent and no flags, and nothing can change
// it. MAPI_E_INVALID_PARAMETER when `fd` is not a regular file open for reading.
PLATFORM_API HRESULT OpenMessageFile(int fd, IMessage** message,
                                     ULONG maxPropertySize = kDefaultMaxPropertySize);

#endif  // PLATFORM_MAPI_MESSAGE_FILE_H
