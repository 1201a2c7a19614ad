// The named-pipe calls and the "\\.\pipe\" namespace of CreateFileW.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "k72/clock.h"
#include "pipe_object.h"
#include "win/namedpipe.h"
#include "win/winbase.h"
#include "win/winerror.h"

namespace k72::pipes {
namespace {

// How long a client waits for a server that has its connection queued to
// take it (platform milliseconds); after that the pipe counts as busy.
constexpr uint64_t kHandshakeMs = 5000;
constexpr DWORD kDefaultWaitMs = 50;

std::u16string_view view_of(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

// Waits for the server's handshake byte on a fresh connection.
DWORD await_handshake(int fd) {
  uint64_t deadline = platform_ms() + kHandshakeMs;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int n = ::poll(&p, 1, 10);
    if (n < 0 && errno != EINTR) return ERROR_PIPE_BUSY;
    if (n > 0) {
      char c = 0;
      ssize_t got = ::recv(fd, &c, 1, MSG_DONTWAIT);
      if (got == 1) return c == kAccepted ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      return ERROR_PIPE_BUSY;  // refused from the queue, or the server went
    }
    if (platform_ms() >= deadline) return ERROR_PIPE_BUSY;
  }
}

HANDLE open_client(std::u16string_view name, DWORD access, DWORD, DWORD disposition, DWORD) {
  if (disposition != OPEN_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  (void)access;
  std::u16string full = u"\\\\.\\pipe\\" + std::u16string(name);
  std::u16string pipe = pipe_name(full);
  if (pipe.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = socket_path(pipe).string();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr.sun_path)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    int e = errno;
    ::close(fd);
    SetLastError(e == ENOENT ? ERROR_FILE_NOT_FOUND : e == EACCES || e == EPERM ? ERROR_ACCESS_DENIED : ERROR_PIPE_BUSY);
    return INVALID_HANDLE_VALUE;
  }
  DWORD result = await_handshake(fd);
  if (result != ERROR_SUCCESS) {
    ::close(fd);
    SetLastError(result);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return insert_handle(std::make_shared<ClientEnd>(fd, false));
}

const bool registered = [] {
  register_device_namespace(u"pipe", open_client);
  return true;
}();

// True while a server instance waits for a client.
bool instance_listening(const std::string& listen_lock) {
  int fd = ::open(listen_lock.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

}  // namespace
}  // namespace k72::pipes

using namespace k72::pipes;

extern "C" {

HANDLE WINAPI CreateNamedPipeW(LPCWSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances, DWORD, DWORD,
                               DWORD nDefaultTimeOut, LPSECURITY_ATTRIBUTES) {
  std::u16string name = pipe_name(view_of(lpName));
  if (name.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  if ((dwOpenMode & PIPE_ACCESS_DUPLEX) == 0 || nMaxInstances == 0 || (dwPipeMode & PIPE_NOWAIT) ||
      ((dwPipeMode & PIPE_READMODE_MESSAGE) && !(dwPipeMode & PIPE_TYPE_MESSAGE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto server = std::make_shared<ServerEnd>();
  if (!server->create(name, dwPipeMode & PIPE_TYPE_MESSAGE, dwPipeMode & PIPE_READMODE_MESSAGE, nDefaultTimeOut))
    return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return k72::insert_handle(std::move(server));
}

BOOL WINAPI ConnectNamedPipe(HANDLE hNamedPipe, LPOVERLAPPED) {
  auto server = k72::find_handle_as<ServerEnd>(hNamedPipe);
  return server ? server->connect() : FALSE;
}

BOOL WINAPI DisconnectNamedPipe(HANDLE hNamedPipe) {
  auto server = k72::find_handle_as<ServerEnd>(hNamedPipe);
  return server ? server->disconnect() : FALSE;
}

BOOL WINAPI WaitNamedPipeW(LPCWSTR lpNamedPipeName, DWORD nTimeOut) {
  std::u16string name = pipe_name(view_of(lpNamedPipeName));
  if (name.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  std::filesystem::path sock = socket_path(name);
  std::error_code ec;
  if (!std::filesystem::exists(sock, ec)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::string listen_lock = sock.string() + ".listen";
  DWORD wait = nTimeOut == NMPWAIT_USE_DEFAULT_WAIT ? kDefaultWaitMs : nTimeOut;
  uint64_t deadline = k72::platform_ms() + wait;
  for (;;) {
    if (instance_listening(listen_lock)) {
      SetLastError(ERROR_SUCCESS);
      return TRUE;
    }
    if (wait != NMPWAIT_WAIT_FOREVER && k72::platform_ms() >= deadline) {
      SetLastError(ERROR_SEM_TIMEOUT);
      return FALSE;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

BOOL WINAPI SetNamedPipeHandleState(HANDLE hNamedPipe, LPDWORD lpMode, LPDWORD, LPDWORD) {
  auto end = k72::find_handle_as<PipeEnd>(hNamedPipe);
  if (!end) return FALSE;
  if (lpMode) {
    if (*lpMode & ~(PIPE_READMODE_MESSAGE | PIPE_NOWAIT)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (*lpMode & PIPE_NOWAIT) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    end->set_message_mode(*lpMode & PIPE_READMODE_MESSAGE);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize, LPDWORD lpBytesRead,
                          LPDWORD lpTotalBytesAvail, LPDWORD lpBytesLeftThisMessage) {
  auto end = k72::find_handle_as<PipeEnd>(hNamedPipe);
  if (!end) return FALSE;
  return end->peek(lpBuffer, nBufferSize, lpBytesRead, lpTotalBytesAvail, lpBytesLeftThisMessage) ? TRUE : FALSE;
}

BOOL WINAPI GetNamedPipeClientProcessId(HANDLE Pipe, PULONG ClientProcessId) {
  auto server = k72::find_handle_as<ServerEnd>(Pipe);
  if (!server) return FALSE;
  if (!ClientProcessId) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return server->client_pid(ClientProcessId) ? TRUE : FALSE;
}

}  // extern "C"
