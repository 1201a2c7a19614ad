// The Winsock subset over BSD sockets. Calls POSIX already has (socket,
// connect, send, recv, bind, listen, accept, select, shutdown, setsockopt,
// getsockopt, inet_addr, inet_ntoa, htons, ntohs, htonl, ntohl,
// getaddrinfo) are the POSIX ones. Loading the platform ignores SIGPIPE, so
// a send to a peer that vanished fails with WSAECONNRESET instead of ending
// the process.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "windef.h"
#include "winerror.h"

typedef int SOCKET;
#define INVALID_SOCKET (-1)
#define SOCKET_ERROR (-1)

typedef struct sockaddr SOCKADDR;
typedef struct sockaddr* PSOCKADDR;
typedef struct sockaddr* LPSOCKADDR;
typedef struct sockaddr_in SOCKADDR_IN;
typedef struct sockaddr_in* PSOCKADDR_IN;
typedef struct sockaddr_in* LPSOCKADDR_IN;
typedef struct in_addr IN_ADDR;
typedef struct hostent HOSTENT;
typedef struct timeval TIMEVAL;

#ifndef SD_RECEIVE
#define SD_RECEIVE 0
#define SD_SEND    1
#define SD_BOTH    2
#endif

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN  128

typedef struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA, *LPWSADATA;

extern "C" {

// Versions 1.0 to 2.2 are accepted (the version granted is at most 2.2);
// anything below 1.0 fails with WSAVERNOTSUPPORTED. Returns 0 or the error.
int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
// SOCKET_ERROR with WSANOTINITIALISED when not started.
int WINAPI WSACleanup();
int WINAPI closesocket(SOCKET s);
// cmd: FIONBIO (non-zero *argp makes the socket non-blocking) or FIONREAD
// (host values or the Windows numbers 0x8004667E / 0x4004667F).
int WINAPI ioctlsocket(SOCKET s, long cmd, u_long* argp);
// The Winsock number of the thread's last socket error: a value set by
// WSASetLastError, else errno mapped (ECONNREFUSED -> WSAECONNREFUSED ...).
int WINAPI WSAGetLastError();
void WINAPI WSASetLastError(int iError);

}  // extern "C"

namespace k72 {
// The Winsock number for an errno value (0 for 0).
int wsa_error_from_errno(int err);
}  // namespace k72
