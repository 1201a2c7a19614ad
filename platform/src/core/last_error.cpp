// The thread's last-error value and the errno mapping.
#include <cerrno>

#include "k72/errors.h"
#include "win/winbase.h"

namespace {
// Keeps one last-error value per thread, so a failure in one thread does not disturb another's.
// The Windows calls read and write it directly, while the k72 functions translate errno into a
// Windows code and store it there.
thread_local DWORD t_last_error = ERROR_SUCCESS;
}

extern "C" DWORD WINAPI GetLastError() { return t_last_error; }
extern "C" void WINAPI SetLastError(DWORD dwErrCode) { t_last_error = dwErrCode; }

namespace k72 {

// Several errno values share one code, so the mapping cannot be reversed: EACCES and EROFS both
// give ERROR_ACCESS_DENIED. Unlisted values fall to ERROR_GEN_FAILURE.
uint32_t win_error_from_errno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: return ERROR_DISK_FULL;
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ECONNREFUSED: return ERROR_CONNECTION_REFUSED;
    case ENODEV:
    case ENXIO: return ERROR_DEVICE_NOT_CONNECTED;
    case EAGAIN: return ERROR_BUSY;
    case ELOOP: return ERROR_BAD_PATHNAME;
    case EILSEQ: return ERROR_NO_UNICODE_TRANSLATION;
    case EINTR: return ERROR_OPERATION_ABORTED;
    case EIO: return ERROR_GEN_FAILURE;
    default: return ERROR_GEN_FAILURE;
  }
}

// Call this straight after the failing call, since later library calls may change errno. With
// errno at 0 it stores ERROR_SUCCESS.
uint32_t set_last_error_from_errno() {
  uint32_t e = win_error_from_errno(errno);
  SetLastError(e);
  return e;
}

}  // namespace k72
