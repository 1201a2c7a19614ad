#include "port_monitor.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "k72/clock.h"
#include "k72/errors.h"
#include "k72/strings.h"
#include "k72/unique_fd.h"

namespace k72::spoold {
namespace {

PortLookup& lookup() {
  static PortLookup fn;
  return fn;
}

// A descriptor shared by the threads using it; closed with its last user,
// so a reconnect never closes a descriptor under a thread still polling it.
using Fd = k72::UniqueFd;

struct Endpoint {
  static constexpr uint32_t kMagic = 0x504F5254;  // "PORT"
  uint32_t magic = kMagic;
  std::u16string name;
  spool::PortRec rec;
  std::mutex lock;
  std::shared_ptr<Fd> fd;
  bool in_doc = false;
  bool lost = false;  // a socket that closed during the document
};

Endpoint* endpoint(HANDLE h) {
  auto* e = static_cast<Endpoint*>(h);
  return e && e->magic == Endpoint::kMagic ? e : nullptr;
}

// Most a document start throws away of replies left from before it.
constexpr size_t kMaxDrainBytes = 1u << 20;

int poll_ms(uint64_t platform_ms) {
  auto real = std::chrono::duration_cast<std::chrono::milliseconds>(k72::real_duration(platform_ms)).count();
  return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(real, INT32_MAX)));
}

// A parallel port, driven through ppdev.
bool is_parport(const spool::PortRec& rec) {
  return rec.kind == u"device" && k72::to_utf8(rec.path).rfind("/dev/parport", 0) == 0;
}

int open_endpoint(const spool::PortRec& rec) {
  std::string path = k72::to_utf8(rec.path);
  if (rec.kind == u"socket") {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
      errno = ENAMETOOLONG;
      return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      int err = errno;
      ::close(fd);
      errno = err;
      return -1;
    }
    return fd;
  }
  if (rec.kind == u"device") {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && is_parport(rec) && ::ioctl(fd, PPCLAIM) != 0) {
      // ppdev moves no data and negotiates no mode on an unclaimed port, so
      // a port that cannot be claimed (busy, gone) fails the open. The
      // claim lasts as long as the descriptor.
      int err = errno;
      ::close(fd);
      errno = err;
      return -1;
    }
    if (fd >= 0 && ::isatty(fd)) {
      // A terminal (such as a pseudo-terminal an emulator sits behind)
      // must pass bytes untouched.
      termios t{};
      if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
      }
    }
    return fd;
  }
  if (rec.kind == u"file") return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  errno = EINVAL;
  return -1;
}

// The endpoint's descriptor, connecting first when there is none.
std::shared_ptr<Fd> connection(Endpoint& e) {
  std::lock_guard guard(e.lock);
  if (e.lost) {
    // The rest of a document must not reach a printer that did not see its beginning.
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return nullptr;
  }
  if (!e.fd) {
    int fd = open_endpoint(e.rec);
    if (fd < 0) {
      k72::set_last_error_from_errno();
      if (e.rec.kind == u"socket") SetLastError(ERROR_DEVICE_NOT_CONNECTED);
      return nullptr;
    }
    e.fd = std::make_shared<Fd>(fd);
  }
  return e.fd;
}

void drop(Endpoint& e, const std::shared_ptr<Fd>& fd) {
  std::lock_guard guard(e.lock);
  if (e.fd != fd) return;
  e.fd.reset();
  e.lost = e.in_doc && e.rec.kind == u"socket";
}

BOOL WINAPI open_port(LPWSTR pName, PHANDLE pHandle) {
  if (!pName || !pHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto rec = lookup() ? lookup()(pName) : std::nullopt;
  if (!rec) {
    SetLastError(ERROR_UNKNOWN_PORT);
    return FALSE;
  }
  auto e = std::make_unique<Endpoint>();
  e->name = pName;
  e->rec = *rec;
  *pHandle = e.release();
  return TRUE;
}

BOOL WINAPI start_doc_port(HANDLE hPort, LPWSTR, DWORD, DWORD, LPBYTE) {
  Endpoint* e = endpoint(hPort);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A printer that closed the socket since the last document (restarted,
  // unplugged) is connected to again; its old connection is of no use.
  if (e->rec.kind == u"socket") {
    std::shared_ptr<Fd> fd;
    {
      std::lock_guard guard(e->lock);
      fd = e->fd;
    }
    pollfd p{fd ? fd->get() : -1, POLLRDHUP, 0};
    if (fd && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) drop(*e, fd);
  }
  {
    std::lock_guard guard(e->lock);
    e->in_doc = true;
    e->lost = false;
  }
  auto fd = connection(*e);
  if (!fd) return FALSE;
  // Replies nobody read (a cancelled exchange, a raw command's answer) would
  // be taken for this document's: what is pending now goes, without waiting.
  if (e->rec.kind != u"file") {
    char junk[4096];
    for (size_t dropped = 0; dropped < kMaxDrainBytes;) {
      pollfd p{fd->get(), POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
      ssize_t n = ::read(fd->get(), junk, sizeof junk);
      if (n <= 0) break;
      dropped += static_cast<size_t>(n);
    }
  }
  return TRUE;
}

BOOL WINAPI write_port(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
  Endpoint* e = endpoint(hPort);
  if (!e || !pcbWritten || (!pBuffer && cbBuf)) {
    SetLastError(e ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *pcbWritten = 0;
  auto fd = connection(*e);
  if (!fd) return FALSE;
  bool is_socket = e->rec.kind == u"socket";
  while (*pcbWritten < cbBuf) {
    pollfd p{fd->get(), POLLOUT, 0};
    int ready = ::poll(&p, 1, poll_ms(kWriteTimeoutMs));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      SetLastError(ERROR_TIMEOUT);
      return *pcbWritten > 0;
    }
    ssize_t n = is_socket ? ::send(fd->get(), pBuffer + *pcbWritten, cbBuf - *pcbWritten, MSG_NOSIGNAL)
                          : ::write(fd->get(), pBuffer + *pcbWritten, cbBuf - *pcbWritten);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      SetLastError(ERROR_WRITE_FAULT);
      drop(*e, fd);
      return *pcbWritten > 0;
    }
    *pcbWritten += static_cast<DWORD>(n);
  }
  return TRUE;
}

BOOL WINAPI read_port(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
  Endpoint* e = endpoint(hPort);
  if (!e || !pcbRead || (!pBuffer && cbBuffer)) {
    SetLastError(e ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *pcbRead = 0;
  if (e->rec.kind == u"file" || cbBuffer == 0) return TRUE;  // a file never answers
  auto fd = connection(*e);
  if (!fd) return FALSE;
  // The wait runs on the platform clock, but never shorter than a floor of
  // real time, so that a scaled-down clock still gives a printer time to
  // answer; data that arrives ends the wait at once.
  auto wait = std::max<std::chrono::nanoseconds>(k72::real_duration(kReadTimeoutMs), kReadFloor);
  auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return TRUE;
    pollfd p{fd->get(), POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count() + 1, INT32_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return TRUE;  // nothing came in time
    ssize_t n = ::read(fd->get(), pBuffer, cbBuffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      SetLastError(ERROR_READ_FAULT);
      drop(*e, fd);
      return FALSE;
    }
    if (n == 0) {  // the printer went away; the next document reconnects
      drop(*e, fd);
      return TRUE;
    }
    *pcbRead = static_cast<DWORD>(n);
    return TRUE;
  }
}

BOOL WINAPI end_doc_port(HANDLE hPort) {
  Endpoint* e = endpoint(hPort);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A file endpoint is closed after each document; devices and sockets stay
  // connected so that replies to the last commands can still be read.
  std::lock_guard guard(e->lock);
  e->in_doc = false;
  e->lost = false;
  if (e->rec.kind == u"file") e->fd.reset();
  return TRUE;
}

BOOL WINAPI close_port(HANDLE hPort) {
  Endpoint* e = endpoint(hPort);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  e->magic = 0;
  delete e;
  return TRUE;
}

// Who answers a parallel-port mode request on an endpoint.
enum class ModeControl {
  Ppdev,     // a real parallel port (/dev/parportN): negotiated through ppdev
  Emulated,  // the link to an emulator on a Unix socket: behaves as a port with hardware ECP
  Kernel,    // another character device (/dev/usb/lpN, /dev/lpN, a terminal): its kernel
             // driver negotiates the transfer mode itself, so a switch is simply done
  None,      // anything else (a file) has no transfer mode
};

// The endpoint's kind of mode control; *fd is its descriptor when one was
// opened to tell (a device that cannot be opened refuses with the reason).
bool mode_control(Endpoint& e, ModeControl* control, std::shared_ptr<Fd>* fd) {
  if (e.rec.kind == u"socket") {
    *control = ModeControl::Emulated;
    return true;
  }
  if (e.rec.kind != u"device") {
    *control = ModeControl::None;
    return true;
  }
  *fd = connection(e);  // opening a parallel port claims it
  if (!*fd) return false;
  struct stat st {};
  bool character = ::fstat((*fd)->get(), &st) == 0 && S_ISCHR(st.st_mode);
  *control = is_parport(e.rec) ? ModeControl::Ppdev : character ? ModeControl::Kernel : ModeControl::None;
  return true;
}

// Parallel-port mode requests: set-information and the IEEE 1284
// negotiation, answered per kind of mode control (above).
BOOL WINAPI get_printer_data_from_port(HANDLE hPort, DWORD ControlID, LPWSTR, LPWSTR lpInBuffer, DWORD cbInBuffer,
                                       LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned) {
  Endpoint* e = endpoint(hPort);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpcbReturned) *lpcbReturned = 0;
  if (ControlID != IOCTL_PAR_SET_INFORMATION && ControlID != IOCTL_IEEE1284_NEGOTIATE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool negotiate = ControlID == IOCTL_IEEE1284_NEGOTIATE;
  if (!lpInBuffer || cbInBuffer < (negotiate ? sizeof(PARCLASS_NEGOTIATION_MASK) : 1) ||
      (negotiate && (!lpOutBuffer || cbOutBuffer < sizeof(PARCLASS_NEGOTIATION_MASK)))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ModeControl control;
  std::shared_ptr<Fd> fd;
  if (!mode_control(*e, &control, &fd)) return FALSE;
  if (control == ModeControl::None) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!negotiate) return TRUE;
  PARCLASS_NEGOTIATION_MASK want;
  std::memcpy(&want, lpInBuffer, sizeof want);
  bool ecp = (want.usReadMask & ECP_HW_NOIRQ) && (want.usWriteMask & ECP_HW_NOIRQ);
  PARCLASS_NEGOTIATION_MASK got{CENTRONICS, CENTRONICS};
  if (control == ModeControl::Ppdev) {
    int mode = ecp ? IEEE1284_MODE_ECP : IEEE1284_MODE_COMPAT;
    if (::ioctl(fd->get(), PPNEGOT, &mode) == 0 && ecp) got = {ECP_HW_NOIRQ, ECP_HW_NOIRQ};
  } else if (ecp) {
    got = {ECP_HW_NOIRQ, ECP_HW_NOIRQ};
  }
  std::memcpy(lpOutBuffer, &got, sizeof got);
  if (lpcbReturned) *lpcbReturned = sizeof got;
  return TRUE;
}

}  // namespace

void set_port_lookup(PortLookup fn) { lookup() = std::move(fn); }

LPMONITOREX builtin_port_monitor() {
  static MONITOREX table = [] {
    MONITOREX t{};
    t.dwMonitorSize = MONITOR_TABLE_SIZE;
    t.Monitor.pfnOpenPort = open_port;
    t.Monitor.pfnStartDocPort = start_doc_port;
    t.Monitor.pfnWritePort = write_port;
    t.Monitor.pfnReadPort = read_port;
    t.Monitor.pfnEndDocPort = end_doc_port;
    t.Monitor.pfnClosePort = close_port;
    t.Monitor.pfnGetPrinterDataFromPort = get_printer_data_from_port;
    return t;
  }();
  return &table;
}

}  // namespace k72::spoold
