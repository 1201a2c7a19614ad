// Library attach, the entry point and the function table.
#include "vorn_dralo_mn.h"

CRITICAL_SECTION pjlMonSection;
DWORD dwEOJTimeout = EOJ_TIMEOUT_DEFAULT;

MONITOREX MonitorEx = {
    MONITOR_TABLE_SIZE,
    {
        nullptr,  // EnumPorts
        nullptr,  // OpenPort
        KJLMonOpenPortEx,
        KJLMonStartDocPort,
        KJLMonWritePort,
        KJLMonReadPort,
        KJLMonEndDocPort,
        KJLMonClosePort,
        nullptr,  // AddPort
        nullptr,  // AddPortEx
        nullptr,  // ConfigurePort
        nullptr,  // DeletePort
        KJLMonGetPrinterDataFromPort,
        nullptr,  // SetPortTimeOuts
        nullptr,  // XcvOpenPort
        nullptr,  // XcvDataPort
        nullptr,  // XcvClosePort
    },
};

// The lock over the port and job lists lives as long as the library is
// loaded. No per-thread notifications are delivered on this platform, so
// there are none to turn off.
K72_EXPORT BOOL WINAPI DllMain(HINSTANCE /*hinstDLL*/, DWORD fdwReason, LPVOID /*lpvReserved*/) {
  if (fdwReason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&pjlMonSection);
  if (fdwReason == DLL_PROCESS_DETACH) DeleteCriticalSection(&pjlMonSection);
  return TRUE;
}

void EnterMonSem() {
  EnterCriticalSection(&pjlMonSection);
}

void LeaveMonSem() {
  LeaveCriticalSection(&pjlMonSection);
}

// Reads "EOJTimeout" from the monitor's key, writing the default when the
// value is missing. FALSE when the key cannot be opened or created.
BOOL UpdateTimeoutsFromRegistry(LPCWSTR pszRegistryRoot) {
  HKEY hKey = nullptr;
  DWORD disposition = 0;
  LONG opened = RegCreateKeyExW(HKEY_LOCAL_MACHINE, pszRegistryRoot, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &hKey, &disposition);
  if (opened != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(opened));
    return FALSE;
  }

  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof(value);
  LONG rc = RegQueryValueExW(hKey, u"EOJTimeout", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  if (rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value)) {
    dwEOJTimeout = value;
  } else {
    dwEOJTimeout = EOJ_TIMEOUT_DEFAULT;
    RegSetValueExW(hKey, u"EOJTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwEOJTimeout),
                   sizeof(dwEOJTimeout));
  }
  RegCloseKey(hKey);
  return TRUE;
}

K72_EXPORT LPMONITOREX WINAPI InitializePrintMonitor(LPWSTR pRegistryRoot) {
  if (pRegistryRoot == nullptr || pRegistryRoot[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!UpdateTimeoutsFromRegistry(pRegistryRoot)) return nullptr;
  return &MonitorEx;
}
