// CreateDirectory over mkdir(2), with errno translated to the Win32 error codes.
#include <sys/stat.h>

#include <cerrno>

#include "platform/shell.h"

namespace {

// A missing parent (ENOENT) and a parent that is a file (ENOTDIR) share one code, and an errno not
// listed here becomes ERROR_GEN_FAILURE.
DWORD Win32Error(int error) {
  switch (error) {
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOENT:
    case ENOTDIR:
      return static_cast<DWORD>(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
      return static_cast<DWORD>(ERROR_ACCESS_DENIED);
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    default:
      return ERROR_GEN_FAILURE;
  }
}

}  // namespace

BOOL CreateDirectory(LPCSTR path, void* /*security*/) {
  if (path == nullptr || *path == '\0') {
    SetLastError(static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    return 0;
  }
  // mkdir makes only the last component, and the umask cuts the mode down: 027 leaves 0750.
  if (::mkdir(path, 0777) != 0) {
    // errno is read at once, before another call can overwrite it.
    SetLastError(Win32Error(errno));
    return 0;
  }
  SetLastError(static_cast<DWORD>(ERROR_SUCCESS));
  return 1;
}
