// The add-in module: its lock count and the path of its library file.
#ifndef ADDIN_MODULE_H
#define ADDIN_MODULE_H

#include <string>

#include "platform/types.h"

namespace module {

// Every live object and every IClassFactory::LockServer(TRUE) holds one lock; the library
// may be unloaded only when none is held.
void Lock();
void Unlock();
LONG LockCount();

// The full path of the loaded library file, as the system reports it.
std::string LibraryPath();

}  // namespace module

#endif  // ADDIN_MODULE_H
