// Shell: starting programs and documents (ShellExecute), the platform's
// restart (ExitWindowsEx) and the shutdown privilege.
#pragma once

#include <functional>
#include <string>

#include "win/windef.h"
#include "win/winerror.h"

#ifdef __cplusplus
extern "C" {
#endif

// ShellExecute's answers at or below 32 are errors.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// Starts a program with the "open" verb (or none): lpFile is a Windows path
// (relative ones from lpDirectory when given, else the current directory);
// "X.exe" that is not there is the program file "X" (the platform's
// executables carry no extension). lpParameters is split like a command
// line; the program starts detached in lpDirectory.
HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd);
HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                               INT nShowCmd);

// ---- restart ---------------------------------------------------------------

#define EWX_LOGOFF 0x00000000
#define EWX_SHUTDOWN 0x00000001
#define EWX_REBOOT 0x00000002
#define EWX_FORCE 0x00000004
#define EWX_POWEROFF 0x00000008

#define ERROR_PRIVILEGE_NOT_HELD 1314L
#define ERROR_NOT_ALL_ASSIGNED 1300L
#define ERROR_NO_SUCH_PRIVILEGE 1313L

// EWX_REBOOT restarts the platform, never the host: the root's spooler
// stops, the delayed file operations run, the spooler starts again. The
// calling process needs the shutdown privilege enabled. EWX_SHUTDOWN stops
// the services; logging off is not offered.
BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason);

typedef struct _LUID {
  DWORD LowPart;
  LONG HighPart;
} LUID, *PLUID;
typedef struct _LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
} LUID_AND_ATTRIBUTES;
typedef struct _TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];
} TOKEN_PRIVILEGES, *PTOKEN_PRIVILEGES;

#define SE_PRIVILEGE_ENABLED 0x00000002L
#define TOKEN_QUERY 0x0008
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define SE_SHUTDOWN_NAME u"SeShutdownPrivilege"

// The process token; only privilege adjustments are offered on it. The
// shutdown privilege is held by the administrators of the root.
BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
BOOL WINAPI LookupPrivilegeValueW(LPCWSTR lpSystemName, LPCWSTR lpName, PLUID lpLuid);
BOOL WINAPI LookupPrivilegeValueA(LPCSTR lpSystemName, LPCSTR lpName, PLUID lpLuid);
BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                                  DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength);

#ifdef __cplusplus
}

namespace k72::shell {
// What ShellExecute was asked to start, for a hook (tests): return true to
// take the request (ShellExecute then answers success without starting
// anything), false to let it run.
struct ExecuteRequest {
  std::u16string operation, file, parameters, directory;
  int show = 0;
};
void set_execute_hook(std::function<bool(const ExecuteRequest&)> hook);
// The host program a Windows path names under the executable-name rule, or
// empty when there is none.
std::string program_host_path(std::u16string_view windows_path, std::u16string_view directory = {});
// The other way: the Windows path programs see for a host program file, with
// ".exe" added to a name without an extension ("k72_setup" -> "k72_setup.exe").
std::u16string program_windows_path(const std::string& host_path);
}  // namespace k72::shell
#endif
