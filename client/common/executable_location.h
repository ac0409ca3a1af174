// Where the running program's file is.
#ifndef CLIENT_COMMON_EXECUTABLE_LOCATION_H
#define CLIENT_COMMON_EXECUTABLE_LOCATION_H

#include <filesystem>

// The directory of the running executable, symbolic links resolved; empty when the system
// cannot say.
std::filesystem::path ExecutableDirectory();

#endif  // CLIENT_COMMON_EXECUTABLE_LOCATION_H
