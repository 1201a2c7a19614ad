// The platform's restart and the shutdown privilege of the process token.
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "../registry/access.h"
#include "k72/paths.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "win/shellapi.h"
#include "win/winbase.h"

namespace {

constexpr DWORD kShutdownLuid = 19;  // the desktop's number for the privilege
// The token handle of the process: a fixed value, nothing to close.
HANDLE const kProcessToken = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-0x7272));
// One switch for the whole process, atomic because any thread may set or read it. It starts off,
// so ExitWindowsEx refuses until AdjustTokenPrivileges turns it on.
std::atomic<bool> shutdown_enabled{false};

}  // namespace

extern "C" {

BOOL WINAPI OpenProcessToken(HANDLE, DWORD DesiredAccess, PHANDLE TokenHandle) {
  // Rights beyond query and adjust are denied. A null TokenHandle takes precedence in choosing the
  // error.
  if (!TokenHandle || (DesiredAccess & ~(TOKEN_QUERY | TOKEN_ADJUST_PRIVILEGES))) {
    SetLastError(TokenHandle ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *TokenHandle = kProcessToken;
  return TRUE;
}

BOOL WINAPI LookupPrivilegeValueW(LPCWSTR lpSystemName, LPCWSTR lpName, PLUID lpLuid) {
  // A null or empty system name means this machine; naming another is refused.
  if (!lpName || !lpLuid || (lpSystemName && *lpSystemName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!k72::equal_nocase(lpName, SE_SHUTDOWN_NAME)) {
    SetLastError(ERROR_NO_SUCH_PRIVILEGE);
    return FALSE;
  }
  *lpLuid = LUID{kShutdownLuid, 0};
  return TRUE;
}

BOOL WINAPI LookupPrivilegeValueA(LPCSTR lpSystemName, LPCSTR lpName, PLUID lpLuid) {
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string sys = lpSystemName ? k72::to_utf16(lpSystemName) : u"";
  // sys is a named string so that its pointer stays valid through the call, and a null system name
  // is passed on as null.
  return LookupPrivilegeValueW(lpSystemName ? sys.c_str() : nullptr, k72::to_utf16(lpName).c_str(), lpLuid);
}

BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState, DWORD,
                                  PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength) {
  if (TokenHandle != kProcessToken) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (PreviousState || ReturnLength) {
    if (ReturnLength) *ReturnLength = 0;
  }
  // Giving the privilege up needs no administrator check, and NewState is not looked at.
  if (DisableAllPrivileges) {
    shutdown_enabled = false;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (!NewState) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool held = k72::reg::is_administrator(::geteuid());
  bool all = true;
  for (DWORD i = 0; i < NewState->PrivilegeCount && i < 1; ++i) {
    const auto& p = NewState->Privileges[i];
    if (p.Luid.LowPart != kShutdownLuid || p.Luid.HighPart != 0 || !held) {
      all = false;
      continue;
    }
    // An entry without SE_PRIVILEGE_ENABLED turns the switch off; this too needs an administrator,
    // unlike DisableAllPrivileges.
    shutdown_enabled = (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
  }
  // As on the desktop: success, with ERROR_NOT_ALL_ASSIGNED when a
  // privilege is not the caller's.
  SetLastError(all ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD) {
  UINT kind = uFlags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF);
  // EWX_LOGOFF is 0, so this holds when none of the three bits is set; a force flag alone counts
  // as a logoff.
  if (kind == EWX_LOGOFF) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!shutdown_enabled) {
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
  }
  std::string why;
  // The service is stopped before the pending file operations run, so they work while it is down.
  // If it will not stop, nothing further is done.
  if (uint32_t err = k72::spooler::stop_service(&why)) {
    SetLastError(err);
    return FALSE;
  }
  k72::run_pending_file_operations();
  // A reboot brings the service back, while a shutdown or power-off leaves it stopped. If the
  // start fails, the file operations have already taken place.
  if (kind & EWX_REBOOT) {
    if (uint32_t err = k72::spooler::start_service(&why)) {
      SetLastError(err);
      return FALSE;
    }
  }
  return TRUE;
}

}  // extern "C"
