// Language monitor of the K-72 queues: records and internal routines.
// It sits between the spooler and the port monitor, passes data through
// unchanged, holds a port for one document at a time, negotiates parallel
// ports into hardware ECP and reports finished jobs to the spooler.
#pragma once

#include <win/windows.h>

#define IPO_SIGNATURE 0x4F4A  // "JO"

// IniPort status bits.
#define PP_INSTARTDOC 0x00000001  // a document is open on the port
#define PP_THREADRUNNING 0x00000002  // the status thread holds its events

// IniJob status bits.
#define JOB_INSTARTDOC 0x00000001

#define EOJ_TIMEOUT_DEFAULT 60000
#define READ_PAUSE_MS 50
#define ECP_TRIES 3
#define ECP_RETRY_PAUSE_MS 100
#define THREAD_CLEAR_POLL_MS 500
#define STATUS_THREAD_STACK 16384

typedef struct _INIJOB {
  struct _INIJOB* pNext;
  LPWSTR pszPrinterName;  // points right behind the record
  HANDLE hPrinter;
  DWORD JobId;
  DWORD status;
} INIJOB, *PINIJOB;

typedef struct _INIPORT {
  DWORD signature;
  struct _INIPORT* pNext;
  LPWSTR pszPortName;
  DWORD cRef;
  DWORD status;
  PINIJOB pIniJob;
  HANDLE hPort;
  HANDLE WakeUp;
  HANDLE DoneReading;
  HANDLE DoneWriting;
  DWORD PrinterStatus;
  DWORD LastReadTime;
  DWORD Availablememory;
  DWORD InstalledMemory;
  MONITOR fn;
  BOOL bParallel;  // kind of the port, set at each document start
} INIPORT, *PINIPORT;

// Process-wide state (init.cpp).
extern CRITICAL_SECTION pjlMonSection;
extern DWORD dwEOJTimeout;
extern MONITOREX MonitorEx;

void EnterMonSem();
void LeaveMonSem();

// Ports (ports.cpp).
PINIPORT FindIniPort(LPCWSTR pszName);
PINIPORT CreatePortEntry(LPCWSTR pszPortName);
void DelatePortEntry(PINIPORT pIniPort);
BOOL ValidIniPort(HANDLE hPort);
BOOL port_names_equal(LPCWSTR a, LPCWSTR b);
BOOL IsParallelPortName(LPCWSTR pszPortName, BOOL bPrevious);

// Jobs (jobs.cpp).
PINIJOB AllocIniJob(LPCWSTR pszPrinterName);
void FreeIniJob(PINIJOB pIniJob);
void FreeIniJobs(PINIJOB pIniJob);
void LinkIniJob(PINIPORT pIniPort, PINIJOB pIniJob);
PINIJOB FindIniJobFromJobId(PINIPORT pIniPort, DWORD JobId, PINIJOB* ppPrev);
void SendLastPageEjectForIniJob(PINIJOB pIniJob);
void SendJobLastPageEjected(PINIPORT pIniPort, DWORD JobId);

// Status thread (status.cpp).
BOOL CreateStatusThread(PINIPORT pIniPort);
void WaitForStatusThread(PINIPORT pIniPort);
void SetPortStatus(PINIPORT pIniPort, DWORD bits);
void ClearPortStatus(PINIPORT pIniPort, DWORD bits);
DWORD GetPortStatus(PINIPORT pIniPort);

// Parallel port modes (ecp.cpp).
BOOL NegotiateHardwareEcp(PINIPORT pIniPort);
void ReturnToCompatibilityMode(PINIPORT pIniPort);

// Registry (init.cpp).
BOOL UpdateTimeoutsFromRegistry(LPCWSTR pszRegistryRoot);

// The function table entries.
BOOL WINAPI KJLMonOpenPortEx(LPWSTR pPortName, LPWSTR pPrinterName, PHANDLE pHandle, LPMONITOR pMonitor);
BOOL WINAPI KJLMonStartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo);
BOOL WINAPI KJLMonWritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten);
BOOL WINAPI KJLMonReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead);
BOOL WINAPI KJLMonEndDocPort(HANDLE hPort);
BOOL WINAPI KJLMonClosePort(HANDLE hPort);
BOOL WINAPI KJLMonGetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer,
                                         DWORD cbInBuffer, LPWSTR lpOutBuffer, DWORD cbOutBuffer,
                                         LPDWORD lpcbReturned);

K72_EXPORT LPMONITOREX WINAPI InitializePrintMonitor(LPWSTR pRegistryRoot);
K72_EXPORT BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);
