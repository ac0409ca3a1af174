// The result code for a failed file operation.
#ifndef PLATFORM_MAPI_ERRNO_RESULT_H
#define PLATFORM_MAPI_ERRNO_RESULT_H

#include <cerrno>

#include "platform/mapi.h"

namespace mapi {

// Several errno values share one result, and those with no close match, such as ELOOP or ENOTDIR,
// become MAPI_E_CALL_FAILED. A caller that must report the exact reason has to keep the errno
// value as well.
inline HRESULT ResultFromErrno(int error) {
  switch (error) {
    case 0:
      return S_OK;
    case ENOENT:
      return MAPI_E_NOT_FOUND;
    case EEXIST:
      return MAPI_E_COLLISION;
    case EACCES:
    case EPERM:
    case EROFS:
      return MAPI_E_NO_ACCESS;
    case ENOMEM:
      return MAPI_E_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
      return MAPI_E_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
    case EIO:
      return MAPI_E_DISK_ERROR;
    default:
      return MAPI_E_CALL_FAILED;
  }
}

}  // namespace mapi

#endif  // PLATFORM_MAPI_ERRNO_RESULT_H
