// Registration of the add-in as an in-process COM server: its AppID, ProgID and class keys
// (registration scripts 101 and 102), its type library and its proxy/stub entries, all under
// HKEY_CLASSES_ROOT.
#ifndef ADDIN_REGISTRATION_H
#define ADDIN_REGISTRATION_H

#include "platform/types.h"

// Writes the AppID entries, then the class entries and the type library, then the proxy/stub
// entries. Stops at the first failure and returns it; entries written before it stay.
HRESULT RegisterServer();

// Removes the class entries and the type library, then the AppID entries, then registers the
// proxy/stub entries once more and removes them. Stops at the first failure.
HRESULT UnregisterServer();

#endif  // ADDIN_REGISTRATION_H
