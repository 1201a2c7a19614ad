// The Winsock subset: start-up, closesocket, ioctlsocket and error numbers.
#include "win/winsock2.h"

#include <fcntl.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "win/winbase.h"

namespace {

// A send to a peer that has gone must fail, not end the process.
[[gnu::constructor]] void ignore_sigpipe() {
  // Reading the present action first means that only the default one is replaced: a handler the
  // program has installed, or an ignore already in place, stays as it is.
  struct sigaction sa{};
  if (sigaction(SIGPIPE, nullptr, &sa) == 0 && sa.sa_handler == SIG_DFL) {
    sa.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &sa, nullptr);
  }
}

// Starts not yet matched by a WSACleanup. Only those two calls use the count; the socket calls
// below don't look at it.
std::atomic<int> g_startups{0};

// A value set with WSASetLastError holds while errno keeps the value it had
// then; a later failing socket call changes errno and takes over.
thread_local int t_wsa_error = 0;
// -1 means that no set value is held. errno is not negative, so it can't match by chance.
thread_local int t_errno_at_set = -1;

// Gives 0 for a code without a partner here. That still works, because WSAGetLastError compares
// errno with whatever was stored and returns the code kept in t_wsa_error. WSANOTINITIALISED, for
// instance, leaves errno at 0 and is reported for as long as errno stays 0.
int errno_from_wsa(int wsa) {
  switch (wsa) {
    case WSAEINTR: return EINTR;
    case WSAEBADF: return EBADF;
    case WSAEACCES: return EACCES;
    case WSAEFAULT: return EFAULT;
    case WSAEINVAL: return EINVAL;
    case WSAEMFILE: return EMFILE;
    case WSAEWOULDBLOCK: return EWOULDBLOCK;
    case WSAEINPROGRESS: return EINPROGRESS;
    case WSAENOTSOCK: return ENOTSOCK;
    case WSAECONNREFUSED: return ECONNREFUSED;
    case WSAECONNRESET: return ECONNRESET;
    case WSAETIMEDOUT: return ETIMEDOUT;
    case WSAENOTCONN: return ENOTCONN;
    default: return 0;
  }
}

}  // namespace

namespace k72 {

// Several errno values share one code, so this is not the inverse of errno_from_wsa: WSAEBADF
// becomes EBADF there, but EBADF comes back as WSAENOTSOCK. This is why WSASetLastError has to
// keep the caller's own code.
int wsa_error_from_errno(int err) {
  switch (err) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EWOULDBLOCK: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEWOULDBLOCK;  // a non-blocking connect under way
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

}  // namespace k72

extern "C" {

int WINAPI WSAStartup(WORD version, LPWSADATA data) {
  // The major number is in the low byte: 0x0102 asks for version 2.1 and is granted as asked,
  // while 0x0003 asks for 3.0 and gets 2.2.
  BYTE major = LOBYTE(version), minor = HIBYTE(version);
  if (!data) return WSAEFAULT;
  std::memset(data, 0, sizeof *data);
  data->wHighVersion = MAKEWORD(2, 2);
  // The record is filled in even on this refusal, but the start is not counted, so no WSACleanup
  // is due for it.
  if (major < 1) {
    data->wVersion = MAKEWORD(2, 2);
    return WSAVERNOTSUPPORTED;
  }
  // The version granted is the one asked for, at most 2.2.
  data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : version;
  data->iMaxSockets = 0;
  data->iMaxUdpDg = 0;
  std::strcpy(data->szDescription, "K72 sockets over BSD sockets");
  std::strcpy(data->szSystemStatus, "Running");
  ++g_startups;
  return 0;
}

int WINAPI WSACleanup() {
  int n = g_startups.load();
  // A failed exchange reloads n, and the test for n > 0 runs again, so the count can't drop below
  // zero. If two threads meet a count of 1, one takes it to 0 and the other sees 0 and gets the
  // error.
  while (n > 0 && !g_startups.compare_exchange_weak(n, n - 1)) {
  }
  if (n <= 0) {
    WSASetLastError(WSANOTINITIALISED);
    return SOCKET_ERROR;
  }
  return 0;
}

int WINAPI closesocket(SOCKET s) {
  // close leaves its reason in errno, where WSAGetLastError finds it.
  if (::close(s) != 0) return SOCKET_ERROR;
  return 0;
}

int WINAPI ioctlsocket(SOCKET s, long cmd, u_long* argp) {
  if (!argp) {
    errno = EFAULT;
    return SOCKET_ERROR;
  }
  // Where long has 64 bits, a command with its top bit set may arrive sign-extended. The mask
  // brings it back to 32 bits for the comparisons.
  auto ucmd = static_cast<unsigned long>(cmd) & 0xFFFFFFFFul;
  if (ucmd == FIONBIO || ucmd == 0x8004667Eul) {
    // The flags are read first so that the write changes O_NONBLOCK alone.
    int flags = ::fcntl(s, F_GETFL);
    if (flags < 0) return SOCKET_ERROR;
    flags = *argp ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(s, F_SETFL, flags) < 0 ? SOCKET_ERROR : 0;
  }
  if (ucmd == FIONREAD || ucmd == 0x4004667Ful) {
    // The ioctl writes an int, which may differ in size from u_long, so it gets its own variable.
    int n = 0;
    if (::ioctl(s, FIONREAD, &n) != 0) return SOCKET_ERROR;
    *argp = static_cast<u_long>(n);
    return 0;
  }
  errno = EINVAL;
  return SOCKET_ERROR;
}

int WINAPI WSAGetLastError() {
  if (t_errno_at_set >= 0 && errno == t_errno_at_set) return t_wsa_error;
  // The held code is dropped for good here. Otherwise it would come back if errno later returned
  // to the old number.
  t_errno_at_set = -1;
  return k72::wsa_error_from_errno(errno);
}

void WINAPI WSASetLastError(int error) {
  t_wsa_error = error;
  errno = errno_from_wsa(error);
  // This must follow the assignment to errno, since it records the value that WSAGetLastError will
  // compare.
  t_errno_at_set = errno;
}

}  // extern "C"
