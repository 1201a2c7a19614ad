// Named pipes: "\\.\pipe\NAME" is a Unix SOCK_SEQPACKET socket at
// <root>/run/pipe/NAME (mode 0600), so message boundaries hold. A server
// instance holds <root>/run/pipe/NAME.lock; while it waits for a client it
// also holds NAME.listen, which WaitNamedPipeW looks at. A server accepts
// only clients of its own user id or root (SO_PEERCRED); others get
// ERROR_ACCESS_DENIED from CreateFileW. Clients open the pipe with
// CreateFileW, then ReadFile/WriteFile/CloseHandle as usual.
#pragma once

#include "winbase.h"
#include "windef.h"

#define PIPE_ACCESS_INBOUND 0x00000001
#define PIPE_ACCESS_OUTBOUND 0x00000002
#define PIPE_ACCESS_DUPLEX 0x00000003

#define PIPE_TYPE_BYTE 0x00000000
#define PIPE_TYPE_MESSAGE 0x00000004
#define PIPE_READMODE_BYTE 0x00000000
#define PIPE_READMODE_MESSAGE 0x00000002
#define PIPE_WAIT 0x00000000
#define PIPE_NOWAIT 0x00000001

#define PIPE_UNLIMITED_INSTANCES 255

#define NMPWAIT_USE_DEFAULT_WAIT 0x00000000
#define NMPWAIT_WAIT_FOREVER 0xFFFFFFFF

#ifndef FILE_TYPE_PIPE
#define FILE_TYPE_PIPE 0x0003
#endif

extern "C" {

// One instance per name (nMaxInstances above 1 is taken as 1): a second
// CreateNamedPipeW for a name in use fails with ERROR_PIPE_BUSY. The
// instance accepts clients from its creation on.
HANDLE WINAPI CreateNamedPipeW(LPCWSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                               DWORD nOutBufferSize, DWORD nInBufferSize, DWORD nDefaultTimeOut,
                               LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// Blocks until a client connects. FALSE with ERROR_PIPE_CONNECTED when one
// is connected already (a success for the caller).
BOOL WINAPI ConnectNamedPipe(HANDLE hNamedPipe, LPOVERLAPPED lpOverlapped);
BOOL WINAPI DisconnectNamedPipe(HANDLE hNamedPipe);
// TRUE when an instance waits for a client; FALSE with ERROR_FILE_NOT_FOUND
// at once when no instance exists, ERROR_SEM_TIMEOUT when the time
// (platform milliseconds; NMPWAIT_USE_DEFAULT_WAIT: 50) ran out.
BOOL WINAPI WaitNamedPipeW(LPCWSTR lpNamedPipeName, DWORD nTimeOut);
// Only the read mode can change; collection settings are accepted and
// ignored.
BOOL WINAPI SetNamedPipeHandleState(HANDLE hNamedPipe, LPDWORD lpMode, LPDWORD lpMaxCollectionCount,
                                    LPDWORD lpCollectDataTimeout);
BOOL WINAPI PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize, LPDWORD lpBytesRead,
                          LPDWORD lpTotalBytesAvail, LPDWORD lpBytesLeftThisMessage);
// The process id of the connected client (server end only).
BOOL WINAPI GetNamedPipeClientProcessId(HANDLE Pipe, PULONG ClientProcessId);

}  // extern "C"

#define CreateNamedPipe CreateNamedPipeW
#define WaitNamedPipe WaitNamedPipeW
