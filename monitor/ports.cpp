// The process-wide list of open ports; open and close.
#include "vorn_dralo_mn.h"

#include <cwctype>

// Keeps the linked list of open ports, whose records double as the handles given to the spooler.
// Opening links a record under the monitor lock, opens the port monitor's port below it, copies
// that monitor's function table and starts the status thread. Closing shuts the lower port, waits
// for the status thread to finish with the record, and only then unlinks and frees it.
static PINIPORT pIniFirstPort = nullptr;

static WCHAR fold_case(WCHAR c) {
  return static_cast<WCHAR>(std::towlower(static_cast<wint_t>(c)));
}

// Ignores case. The loop stops where either name ends, so the last test holds only if both end
// together: "LPT1" against "LPT10" compares 0 with '0' and fails.
BOOL port_names_equal(LPCWSTR a, LPCWSTR b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (fold_case(*a) != fold_case(*b)) return FALSE;
  return *a == *b;
}

static SIZE_T wide_length(LPCWSTR s) {
  SIZE_T n = 0;
  while (s[n] != 0) ++n;
  return n;
}

static BOOL wide_contains(LPCWSTR text, const char* needle) {
  for (LPCWSTR p = text; *p != 0; ++p) {
    SIZE_T i = 0;
    while (needle[i] != 0 && p[i] == static_cast<WCHAR>(needle[i])) ++i;
    if (needle[i] == 0) return TRUE;
  }
  return FALSE;
}

// Parallel when the device path "\\.\NAME" (cut at the first colon) holds
// "LPT"; not when it holds "USB" or "FILE"; otherwise unchanged.
BOOL IsParallelPortName(LPCWSTR pszPortName, BOOL bPrevious) {
  WCHAR path[MAX_PATH + 8] = u"\\\\.\\";
  SIZE_T n = 4;
  // The bound leaves room for the terminator, so an overlong name is cut. "LPT1:" becomes
  // "\\.\LPT1".
  for (LPCWSTR p = pszPortName; *p != 0 && *p != u':' && n < MAX_PATH + 7; ++p) path[n++] = *p;
  path[n] = 0;
  if (wide_contains(path, "LPT")) return TRUE;
  if (wide_contains(path, "USB") || wide_contains(path, "FILE")) return FALSE;
  // A name such as "COM1:" matches none of the three and keeps the caller's value, which is TRUE
  // for a record fresh from CreatePortEntry.
  return bPrevious;
}

// Caller holds the monitor lock.
PINIPORT FindIniPort(LPCWSTR pszName) {
  if (pszName == nullptr || pszName[0] == 0) return nullptr;
  for (PINIPORT p = pIniFirstPort; p != nullptr; p = p->pNext)
    if (p->pszPortName != nullptr && port_names_equal(p->pszPortName, pszName)) return p;
  return nullptr;
}

// Caller holds the monitor lock.
PINIPORT CreatePortEntry(LPCWSTR pszPortName) {
  // Auto-reset and signalled from the start: one waiter at a time takes the port, and the first
  // wait, in CreateStatusThread, passes at once.
  HANDLE doneWriting = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  if (doneWriting == nullptr) return nullptr;
  auto* pIniPort = static_cast<PINIPORT>(LocalAlloc(LPTR, sizeof(INIPORT)));
  SIZE_T cb = (wide_length(pszPortName) + 1) * sizeof(WCHAR);
  auto* name = static_cast<LPWSTR>(LocalAlloc(LPTR, cb));
  if (pIniPort == nullptr || name == nullptr) {
    if (pIniPort != nullptr) LocalFree(pIniPort);
    if (name != nullptr) LocalFree(name);
    CloseHandle(doneWriting);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  for (SIZE_T i = 0; i * sizeof(WCHAR) < cb; ++i) name[i] = pszPortName[i];
  pIniPort->signature = IPO_SIGNATURE;
  pIniPort->pszPortName = name;
  pIniPort->DoneWriting = doneWriting;
  pIniPort->bParallel = TRUE;
  pIniPort->pNext = pIniFirstPort;
  pIniFirstPort = pIniPort;
  return pIniPort;
}

// Unlinks and frees a port with every job still listed on it (no ejection
// is reported for those). Caller holds the monitor lock.
void DelatePortEntry(PINIPORT pIniPort) {
  for (PINIPORT* link = &pIniFirstPort; *link != nullptr; link = &(*link)->pNext) {
    if (*link == pIniPort) {
      *link = pIniPort->pNext;
      break;
    }
  }
  if (pIniPort->DoneWriting != nullptr) CloseHandle(pIniPort->DoneWriting);
  FreeIniJobs(pIniPort->pIniJob);
  pIniPort->signature = 0;
  LocalFree(pIniPort->pszPortName);
  LocalFree(pIniPort);
}

BOOL ValidIniPort(HANDLE hPort) {
  return hPort != nullptr && static_cast<PINIPORT>(hPort)->signature == IPO_SIGNATURE;
}

BOOL WINAPI KJLMonOpenPortEx(LPWSTR pPortName, LPWSTR /*pPrinterName*/, PHANDLE pHandle, LPMONITOR pMonitor) {
  if (pMonitor == nullptr || pMonitor->pfnOpenPort == nullptr || pMonitor->pfnStartDocPort == nullptr ||
      pMonitor->pfnWritePort == nullptr || pMonitor->pfnReadPort == nullptr || pMonitor->pfnClosePort == nullptr) {
    SetLastError(ERROR_INVALID_PRINT_MONITOR);
    return FALSE;
  }
  if (pPortName == nullptr || pPortName[0] == 0 || pHandle == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  EnterMonSem();
  if (FindIniPort(pPortName) != nullptr) {
    LeaveMonSem();
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  // Linked before the lower port is opened, so a second open of the same name meanwhile gets
  // ERROR_BUSY although the lock is released.
  PINIPORT pIniPort = CreatePortEntry(pPortName);
  LeaveMonSem();
  if (pIniPort == nullptr) return FALSE;

  if (!pMonitor->pfnOpenPort(pPortName, &pIniPort->hPort)) {
    // Drop the entry again so that the port can be opened later.
    DWORD error = GetLastError();
    EnterMonSem();
    DelatePortEntry(pIniPort);
    LeaveMonSem();
    SetLastError(error);
    return FALSE;
  }

  pIniPort->fn = *pMonitor;
  *pHandle = pIniPort;
  // The result is not passed on: the open succeeds without a thread, and KJLMonStartDocPort tries
  // again when PP_THREADRUNNING is clear.
  CreateStatusThread(pIniPort);
  return TRUE;
}

BOOL WINAPI KJLMonClosePort(HANDLE hPort) {
  if (!ValidIniPort(hPort)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* pIniPort = static_cast<PINIPORT>(hPort);
  ClearPortStatus(pIniPort, PP_INSTARTDOC);
  pIniPort->fn.pfnClosePort(pIniPort->hPort);
  // Must run outside the monitor lock, because the thread needs that lock to clear
  // PP_THREADRUNNING. It sets DoneWriting before that, so the event is still open when it does.
  WaitForStatusThread(pIniPort);
  EnterMonSem();
  DelatePortEntry(pIniPort);
  LeaveMonSem();
  return TRUE;
}
