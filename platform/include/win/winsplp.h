// The port and language monitor contract between the spooler and a monitor
// library: the function table a monitor hands the spooler, its entry point,
// and the parallel-port requests that travel through GetPrinterDataFromPort.
#pragma once

#include "windef.h"

// Types the table's signatures name; other headers may declare them too.
typedef DWORD ACCESS_MASK;
struct _COMMTIMEOUTS;
typedef struct _COMMTIMEOUTS* LPCOMMTIMEOUTS;

// The 17 port functions, in the spooler's fixed order. Slots a monitor does
// not provide are null.
typedef struct _MONITOR {
  BOOL(WINAPI* pfnEnumPorts)(LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded,
                             LPDWORD pcReturned);
  BOOL(WINAPI* pfnOpenPort)(LPWSTR pName, PHANDLE pHandle);
  // pMonitor is the table of the port monitor below a language monitor.
  BOOL(WINAPI* pfnOpenPortEx)(LPWSTR pPortName, LPWSTR pPrinterName, PHANDLE pHandle, struct _MONITOR* pMonitor);
  BOOL(WINAPI* pfnStartDocPort)(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo);
  BOOL(WINAPI* pfnWritePort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten);
  BOOL(WINAPI* pfnReadPort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead);
  BOOL(WINAPI* pfnEndDocPort)(HANDLE hPort);
  BOOL(WINAPI* pfnClosePort)(HANDLE hPort);
  BOOL(WINAPI* pfnAddPort)(LPWSTR pName, HWND hWnd, LPWSTR pMonitorName);
  BOOL(WINAPI* pfnAddPortEx)(LPWSTR pName, DWORD Level, LPBYTE lpBuffer, LPWSTR lpMonitorName);
  BOOL(WINAPI* pfnConfigurePort)(LPWSTR pName, HWND hWnd, LPWSTR pPortName);
  BOOL(WINAPI* pfnDeletePort)(LPWSTR pName, HWND hWnd, LPWSTR pPortName);
  // ControlID 0: a named value (pValueName); otherwise a device control code
  // with its input and output buffers (byte buffers despite the WCHAR type).
  BOOL(WINAPI* pfnGetPrinterDataFromPort)(HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer,
                                          DWORD cbInBuffer, LPWSTR lpOutBuffer, DWORD cbOutBuffer,
                                          LPDWORD lpcbReturned);
  BOOL(WINAPI* pfnSetPortTimeOuts)(HANDLE hPort, LPCOMMTIMEOUTS lpCTO, DWORD reserved);
  BOOL(WINAPI* pfnXcvOpenPort)(LPCWSTR pszObject, ACCESS_MASK GrantedAccess, PHANDLE phXcv);
  DWORD(WINAPI* pfnXcvDataPort)(HANDLE hXcv, LPCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData,
                                PBYTE pOutputData, DWORD cbOutputData, PDWORD pcbOutputNeeded);
  BOOL(WINAPI* pfnXcvClosePort)(HANDLE hXcv);
} MONITOR, *LPMONITOR;

// The value a monitor puts in dwMonitorSize: the table size of the contract
// (17 slots of 4 bytes), kept as is whatever the pointer width of this build.
#define MONITOR_TABLE_SIZE 68

// The extended monitor record returned by InitializePrintMonitor.
typedef struct _MONITOREX {
  DWORD dwMonitorSize;
  MONITOR Monitor;
} MONITOREX, *LPMONITOREX;

// Entry point of a monitor library, bound by name: takes the monitor's
// registry key path (below HKEY_LOCAL_MACHINE), returns its table or null
// with the reason in the last-error value.
typedef LPMONITOREX(WINAPI* PFN_INITIALIZEPRINTMONITOR)(LPWSTR pRegistryRoot);
#define INITIALIZE_PRINT_MONITOR_NAME "InitializePrintMonitor"

// Parallel-port device requests, passed as ControlID.
#define IOCTL_PAR_SET_INFORMATION 0x00160008u
#define IOCTL_IEEE1284_NEGOTIATE  0x00160018u

// Input of IOCTL_PAR_SET_INFORMATION: one byte.
typedef struct _PAR_SET_INFORMATION {
  UCHAR Init;
} PAR_SET_INFORMATION, *PPAR_SET_INFORMATION;
#define PARALLEL_INIT 0x1

// Input and output of IOCTL_IEEE1284_NEGOTIATE: the acceptable read and
// write modes in, the negotiated modes out. Both masks 0 return the port to
// compatibility mode.
typedef struct _PARCLASS_NEGOTIATION_MASK {
  USHORT usReadMask;
  USHORT usWriteMask;
} PARCLASS_NEGOTIATION_MASK, *PPARCLASS_NEGOTIATION_MASK;

#define CENTRONICS   0x0000  // compatibility mode
#define ECP_HW_NOIRQ 0x0100  // hardware ECP without interrupts
#define ECP_ANY      0x0780  // any ECP mode

// SetJob command a language monitor sends when a job's last page has left
// the printer; the spooler then completes the job.
#ifndef JOB_CONTROL_LAST_PAGE_EJECTED
#define JOB_CONTROL_LAST_PAGE_EJECTED 7
#endif
