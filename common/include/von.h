// Start-up environment of both DLLs: operating-system flags, the log
// directory and the colour package directories, set once by VON_Init when
// the DLL is attached and only read afterwards.
#pragma once

#include "win/windows.h"

// 0 on versions below 4 and on exactly 5.0, else 1 (single reads from the
// printer are limited to 4096 bytes on these systems).
extern int f_OsIsXpOrLater;
// 1 when the major version is above 5.
extern int f_OsIsVistaOrLater;

// The log directory: the common application data folder, then Vorn\K-72\ .
// It holds the operation logs, the printer logs and the switch files.
extern WCHAR logdir[MAX_PATH];
// The colour package directories below the program files folder, each
// ending in a backslash.
extern WCHAR colorDirK72B[MAX_PATH];
extern WCHAR colorDirK72C[MAX_PATH];

// Session services of the driver, looked up by name; null when absent
// (always null in the user interface).
typedef DWORD(WINAPI* PFN_WTSGetActiveConsoleSessionId)();
typedef BOOL(WINAPI* PFN_WTSQueryUserToken)(ULONG SessionId, PHANDLE phToken);
extern PFN_WTSGetActiveConsoleSessionId pWTSGetActiveConsoleSessionId;
extern PFN_WTSQueryUserToken pWTSQueryUserToken;

// Tag character of this DLL's operation log lines: 'D' in the graphics
// driver, 'U' in the user interface.
#ifdef K72_COMMON_UI
#define K72_LOG_TAG u'U'
#else
#define K72_LOG_TAG u'D'
#endif

// The operation log that start-up notes go to: the user interface keeps
// them in the log file numbered 72, the driver in the one numbered 0.
#ifdef K72_COMMON_UI
#define K72_STARTUP_LOG 72u
#else
#define K72_STARTUP_LOG 0u
#endif

// Sets the values above; creates the log directory.
void VON_Init();
