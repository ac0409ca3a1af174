// The shell and system calls the add-in makes outside windowing: debugger output, the user's
// documents folder, directory creation and the thread's last error.
//
// Their names, arguments and result codes are the documented ones; behind them are standard
// error, the XDG user directories and mkdir(2).
#ifndef PLATFORM_SHELL_H
#define PLATFORM_SHELL_H

#include "platform/ole_window.h"
#include "platform/types.h"

// The longest path, in bytes including the terminating NUL, that a path buffer holds.
inline constexpr int MAX_PATH = 260;

// Win32 error codes that the calls below report through GetLastError.
inline constexpr DWORD ERROR_WRITE_PROTECT = 19;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;

// Folder identifiers for SHGetFolderPath.
inline constexpr int CSIDL_PERSONAL = 0x0005;  // the user's documents folder

// Which path SHGetFolderPath gives: the folder's current place, or its default place.
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;
inline constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

// Sends `text` to the debugger. The debugger is standard error when the environment variable
// CORVANE_DEBUG is set and not empty; otherwise the text goes nowhere. Each call is one line:
// a line break is added unless the text ends with one. Null is ignored.
PLATFORM_API void OutputDebugString(LPCSTR text);

// Copies the path of the folder `csidl` into `path`, a buffer of MAX_PATH bytes, without a
// trailing '/'. Only CSIDL_PERSONAL is known: its current place is XDG_DOCUMENTS_DIR from
// ${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs (a leading $HOME expanded; ignored when it
// names the home directory itself or is not absolute), else $HOME/Documents; its default
// place is always $HOME/Documents. Whether the folder exists is not checked.
// Returns S_OK; E_INVALIDARG for another folder, unknown `flags` or a null `path`; E_FAIL
// when HOME is not set or the path does not fit (`path` is then ""). `owner` and `token` are
// accepted and ignored.
PLATFORM_API HRESULT SHGetFolderPath(HWND owner, int csidl, void* token, DWORD flags, LPSTR path);

// Makes the directory `path` with mode 0777 less the umask; its parent must exist. Returns
// nonzero on success. On failure returns 0 and GetLastError() tells why:
// ERROR_ALREADY_EXISTS (something of that name exists), ERROR_PATH_NOT_FOUND (no parent, a
// parent that is not a directory, an empty or null path), ERROR_ACCESS_DENIED,
// ERROR_FILENAME_EXCED_RANGE, ERROR_DISK_FULL, ERROR_WRITE_PROTECT or ERROR_GEN_FAILURE.
// `security` is accepted and ignored.
PLATFORM_API BOOL CreateDirectory(LPCSTR path, void* security);

// The calling thread's last error code, as set by the calls above that say so.
PLATFORM_API DWORD GetLastError();
PLATFORM_API void SetLastError(DWORD error);

#endif  // PLATFORM_SHELL_H
