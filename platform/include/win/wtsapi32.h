// Terminal-services session calls: the active console session, the user
// token of a session and message boxes shown in a session. A session is a
// session agent listening on <root>/run/session-<id>.sock (k72/session.h);
// without one no user is logged on.
#pragma once

#include "windef.h"

#define WTS_CURRENT_SERVER_HANDLE (static_cast<HANDLE>(nullptr))
#define WTS_CURRENT_SESSION (static_cast<DWORD>(-1))
// No session is attached to the console.
#define WTS_NO_CONSOLE_SESSION 0xFFFFFFFFu

// Answers of WTSSendMessage beside the button identifiers of winuser.h.
#ifndef IDTIMEOUT
#define IDTIMEOUT 32000
#endif
#define IDASYNC 32001

extern "C" {

// The session of the console's agent (the lowest session number with a
// live agent), or WTS_NO_CONSOLE_SESSION when none runs.
DWORD WINAPI WTSGetActiveConsoleSessionId();

// A token handle of the user the session's agent runs as (close it with
// CloseHandle). FALSE with ERROR_NO_TOKEN when no agent runs there.
BOOL WINAPI WTSQueryUserToken(ULONG SessionId, PHANDLE phToken);

// Shows a message box in the session. TitleLength and MessageLength are in
// bytes. Timeout in seconds (0: none). With bWait the button pressed comes
// back in *pResponse (IDTIMEOUT when the time ran out), else IDASYNC at
// once. FALSE with ERROR_FILE_NOT_FOUND when no agent serves the session,
// ERROR_BROKEN_PIPE when the agent went away before answering.
BOOL WINAPI WTSSendMessageW(HANDLE hServer, DWORD SessionId, LPWSTR pTitle, DWORD TitleLength, LPWSTR pMessage,
                            DWORD MessageLength, DWORD Style, DWORD Timeout, DWORD* pResponse, BOOL bWait);

}  // extern "C"

typedef DWORD(WINAPI* PFN_WTSGetActiveConsoleSessionId)();
typedef BOOL(WINAPI* PFN_WTSQueryUserToken)(ULONG SessionId, PHANDLE phToken);
typedef BOOL(WINAPI* PFN_WTSSendMessageW)(HANDLE hServer, DWORD SessionId, LPWSTR pTitle, DWORD TitleLength,
                                          LPWSTR pMessage, DWORD MessageLength, DWORD Style, DWORD Timeout,
                                          DWORD* pResponse, BOOL bWait);

#define WTSSendMessage WTSSendMessageW
