// Where an add-in's class lives, found the way the system finds an in-process server:
// HKEY_CLASSES_ROOT\<ProgID>\CLSID (default value) gives the class identifier, and
// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 (default value) the path of the library.
#ifndef CLIENT_ADDINS_INPROC_SERVER_H
#define CLIENT_ADDINS_INPROC_SERVER_H

#include <optional>
#include <string>

#include "platform/types.h"

struct InprocServer {
  CLSID clsid;
  std::string path;
};

// The class and library of `progId`; nothing, with `*error` a sentence saying what is missing,
// when a key or value is absent or the identifier is malformed.
std::optional<InprocServer> LocateInprocServer(const std::string& progId, std::string* error);

#endif  // CLIENT_ADDINS_INPROC_SERVER_H
