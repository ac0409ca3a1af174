// Where the user's registry database lives.
#ifndef PLATFORM_REGISTRY_DATABASE_LOCATION_H
#define PLATFORM_REGISTRY_DATABASE_LOCATION_H

#include <string>

namespace registry {

// The file that CORVANE_REGISTRY names, else $XDG_CONFIG_HOME/corvane/registry.db, else
// ~/.config/corvane/registry.db. For the default places the directory is made (mode 0700)
// when missing. Returns "" with `*error` set to a sentence for the user when there is no
// place for the file.
std::string LocateDatabase(std::string* error);

}  // namespace registry

#endif  // PLATFORM_REGISTRY_DATABASE_LOCATION_H
