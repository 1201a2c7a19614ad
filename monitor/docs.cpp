// Documents on a port: start, write, read, end; printer data queries.
#include "vorn_dralo_mn.h"

#include <cstring>

static PINIPORT as_port(HANDLE hPort) {
  if (!ValidIniPort(hPort)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<PINIPORT>(hPort);
}

// Claims the port for a document; FALSE when one is open already.
static BOOL claim_document(PINIPORT pIniPort) {
  EnterMonSem();
  BOOL free = (pIniPort->status & PP_INSTARTDOC) == 0;
  if (free) pIniPort->status |= PP_INSTARTDOC;
  LeaveMonSem();
  return free;
}

BOOL WINAPI KJLMonStartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo) {
  if (!ValidIniPort(hPort) || pDocInfo == nullptr || pPrinterName == nullptr || pPrinterName[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  auto* pIniPort = static_cast<PINIPORT>(hPort);
  if (!claim_document(pIniPort)) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }

  pIniPort->bParallel = IsParallelPortName(pIniPort->pszPortName, pIniPort->bParallel);

  PINIJOB pIniJob = AllocIniJob(pPrinterName);
  if (pIniJob == nullptr || !OpenPrinterW(pIniJob->pszPrinterName, &pIniJob->hPrinter, nullptr)) {
    DWORD error = GetLastError();
    if (pIniJob != nullptr) pIniJob->hPrinter = nullptr;
    FreeIniJob(pIniJob);
    ClearPortStatus(pIniPort, PP_INSTARTDOC);
    SetLastError(error);
    return FALSE;
  }

  if (!pIniPort->fn.pfnStartDocPort(pIniPort->hPort, pPrinterName, JobId, 1, pDocInfo)) {
    DWORD error = GetLastError();
    FreeIniJob(pIniJob);
    ClearPortStatus(pIniPort, PP_INSTARTDOC);
    SetLastError(error);
    return FALSE;
  }

  if (pIniPort->bParallel && !NegotiateHardwareEcp(pIniPort)) {
    // The port monitor's document is ended again, so the port is left free.
    DWORD error = GetLastError();
    if (pIniPort->fn.pfnEndDocPort != nullptr) pIniPort->fn.pfnEndDocPort(pIniPort->hPort);
    FreeIniJob(pIniJob);
    ClearPortStatus(pIniPort, PP_INSTARTDOC);
    SetLastError(error);
    return FALSE;
  }

  if ((GetPortStatus(pIniPort) & PP_THREADRUNNING) == 0) CreateStatusThread(pIniPort);

  pIniJob->status |= JOB_INSTARTDOC;
  pIniJob->JobId = JobId;
  EnterMonSem();
  LinkIniJob(pIniPort, pIniJob);
  LeaveMonSem();

  // The port belongs to this document until its end.
  WaitForSingleObject(pIniPort->DoneWriting, INFINITE);
  return TRUE;
}

BOOL WINAPI KJLMonWritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
  PINIPORT pIniPort = as_port(hPort);
  if (pIniPort == nullptr) return FALSE;
  return pIniPort->fn.pfnWritePort(pIniPort->hPort, pBuffer, cbBuf, pcbWritten);
}

// Every read waits first: the printer needs the pause before it answers.
BOOL WINAPI KJLMonReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
  PINIPORT pIniPort = as_port(hPort);
  if (pIniPort == nullptr) return FALSE;
  Sleep(READ_PAUSE_MS);
  if (pBuffer != nullptr) std::memset(pBuffer, 0, cbBuffer);
  return pIniPort->fn.pfnReadPort(pIniPort->hPort, pBuffer, cbBuffer, pcbRead);
}

BOOL WINAPI KJLMonEndDocPort(HANDLE hPort) {
  PINIPORT pIniPort = as_port(hPort);
  if (pIniPort == nullptr) return FALSE;
  if (pIniPort->fn.pfnEndDocPort != nullptr) pIniPort->fn.pfnEndDocPort(pIniPort->hPort);

  EnterMonSem();
  BOOL hasJob = pIniPort->pIniJob != nullptr;
  DWORD newestJobId = hasJob ? pIniPort->pIniJob->JobId : 0;
  LeaveMonSem();
  if (hasJob) SendJobLastPageEjected(pIniPort, newestJobId);

  // Hand the port back only when a document held it, so that a stray end
  // cannot release a port a memory query is holding.
  EnterMonSem();
  BOOL wasOpen = (pIniPort->status & PP_INSTARTDOC) != 0;
  pIniPort->status &= ~PP_INSTARTDOC;
  LeaveMonSem();
  if (wasOpen) SetEvent(pIniPort->DoneWriting);

  if (pIniPort->bParallel) ReturnToCompatibilityMode(pIniPort);
  return TRUE;
}

static BOOL names_equal_ascii(LPCWSTR name, const char16_t* expected) {
  return name != nullptr && port_names_equal(name, expected);
}

BOOL WINAPI KJLMonGetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer,
                                         DWORD cbInBuffer, LPWSTR lpOutBuffer, DWORD cbOutBuffer,
                                         LPDWORD lpcbReturned) {
  PINIPORT pIniPort = as_port(hPort);
  if (pIniPort == nullptr) return FALSE;

  if (ControlID != 0) {
    if (pIniPort->fn.pfnGetPrinterDataFromPort == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return pIniPort->fn.pfnGetPrinterDataFromPort(pIniPort->hPort, ControlID, pValueName, lpInBuffer, cbInBuffer,
                                                  lpOutBuffer, cbOutBuffer, lpcbReturned);
  }

  DWORD* value = nullptr;
  if (names_equal_ascii(pValueName, u"Installed Memory"))
    value = &pIniPort->InstalledMemory;
  else if (names_equal_ascii(pValueName, u"Available Memory"))
    value = &pIniPort->Availablememory;
  if (value == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  // Answered once no document holds the port, with the value the port
  // record keeps; nothing learns the memory values from the printer today,
  // so a port whose value is 0 fails the query.
  WaitForSingleObject(pIniPort->DoneWriting, INFINITE);
  if (lpcbReturned != nullptr) *lpcbReturned = sizeof(DWORD);
  BOOL ok = FALSE;
  if (*value != 0 && lpOutBuffer != nullptr && cbOutBuffer >= sizeof(DWORD)) {
    std::memcpy(lpOutBuffer, value, sizeof(DWORD));
    ok = TRUE;
  }
  SetEvent(pIniPort->DoneWriting);
  if (!ok) SetLastError(ERROR_INVALID_PARAMETER);
  return ok;
}
