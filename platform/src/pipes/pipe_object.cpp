// Connected pipe ends and the server instance over Unix SOCK_SEQPACKET
// sockets in the root's run folder.
#include "pipe_object.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "k72/root.h"
#include "k72/strings.h"
#include "win/winbase.h"
#include "win/winerror.h"

namespace k72::pipes {
namespace {

DWORD error_of(int e) {
  switch (e) {
    case EPIPE: return ERROR_NO_DATA;
    case ECONNRESET: return ERROR_BROKEN_PIPE;
    case ENOTCONN: return ERROR_PIPE_NOT_CONNECTED;
    case EMSGSIZE: return ERROR_INVALID_PARAMETER;  // beyond the socket's buffer
    case ENOMEM:
    case ENOBUFS: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_BROKEN_PIPE;
  }
}

int open_lock(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  return fd;
}

}  // namespace

std::u16string pipe_name(std::u16string_view path) {
  if (path.size() < 9) return {};
  auto sep = [](char16_t c) { return c == u'\\' || c == u'/'; };
  if (!sep(path[0]) || !sep(path[1]) || path[2] != u'.' || !sep(path[3])) return {};
  if (fold_case(std::u16string(path.substr(4, 4))) != fold_case(u"pipe") || !sep(path[8])) return {};
  std::u16string name(path.substr(9));
  if (name.empty() || name.size() > 200) return {};
  // Stays one file of the pipe folder.
  for (char16_t c : name)
    if (c == u'/' || c == u'\\' || c == 0) return {};
  if (name == u"." || name == u"..") return {};
  return name;
}

std::filesystem::path socket_path(std::u16string_view name) {
  return run_dir() / "pipe" / to_utf8(fold_case(std::u16string(name)));
}

bool PipeEnd::fetch_message(bool wait) {
  int fd = fd_;
  if (fd < 0) {
    SetLastError(ERROR_PIPE_NOT_CONNECTED);
    return false;
  }
  for (;;) {
    ssize_t n = ::recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | (wait ? 0 : MSG_DONTWAIT));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      SetLastError(ERROR_NO_DATA);
      return false;
    }
    if (n < 0) {
      SetLastError(error_of(errno));
      return false;
    }
    // A zero length is the peer's close (writes never send empty messages).
    if (n == 0) {
      SetLastError(ERROR_BROKEN_PIPE);
      return false;
    }
    pending_.assign(static_cast<size_t>(n), 0);
    pending_off_ = 0;
    ssize_t got = ::recv(fd, pending_.data(), pending_.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      pending_.clear();
      SetLastError(got == 0 ? ERROR_BROKEN_PIPE : error_of(errno));
      return false;
    }
    pending_.resize(static_cast<size_t>(got));
    return true;
  }
}

BOOL PipeEnd::read(void* buffer, DWORD size, DWORD* done, _OVERLAPPED*) {
  std::lock_guard lock(mutex_);
  if (done) *done = 0;
  if (pending_off_ >= pending_.size()) {
    pending_.clear();
    pending_off_ = 0;
    if (!fetch_message(true)) return FALSE;
  }
  size_t left = pending_.size() - pending_off_;
  size_t take = left < size ? left : size;
  if (take) std::memcpy(buffer, pending_.data() + pending_off_, take);
  pending_off_ += take;
  if (done) *done = static_cast<DWORD>(take);
  if (message_mode_ && take < left) {
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL PipeEnd::write(const void* buffer, DWORD size, DWORD* done, _OVERLAPPED*) {
  if (done) *done = 0;
  int fd = fd_;
  if (fd < 0) {
    SetLastError(ERROR_PIPE_NOT_CONNECTED);
    return FALSE;
  }
  if (size == 0) return TRUE;
  for (;;) {
    ssize_t n = ::send(fd, buffer, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(error_of(errno));
      return FALSE;
    }
    if (done) *done = static_cast<DWORD>(n);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
}

bool PipeEnd::peek(void* buffer, DWORD size, DWORD* read, DWORD* total, DWORD* left) {
  std::lock_guard lock(mutex_);
  if (pending_off_ >= pending_.size() && !fetch_message(false)) {
    if (GetLastError() != ERROR_NO_DATA) return false;
    if (read) *read = 0;
    if (total) *total = 0;
    if (left) *left = 0;
    return true;
  }
  size_t avail = pending_.size() - pending_off_;
  size_t take = avail < size ? avail : size;
  if (buffer && take) std::memcpy(buffer, pending_.data() + pending_off_, take);
  if (read) *read = buffer ? static_cast<DWORD>(take) : 0;
  if (total) *total = static_cast<DWORD>(avail);
  if (left) *left = message_mode_ ? static_cast<DWORD>(avail - (buffer ? take : 0)) : 0;
  return true;
}

ClientEnd::~ClientEnd() {
  if (fd_ >= 0) ::close(fd_);
}

ServerEnd::~ServerEnd() { close_all(); }

bool ServerEnd::create(std::u16string_view name, bool message_type, bool message_read, DWORD) {
  message_type_ = message_type;
  message_mode_ = message_read;
  socket_ = socket_path(name);
  std::error_code ec;
  std::filesystem::path dir = socket_.parent_path();
  if (!std::filesystem::exists(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    ::chmod(dir.c_str(), 0700);
  }
  lock_fd_ = open_lock(socket_.string() + ".lock");
  if (lock_fd_ < 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
    SetLastError(ERROR_PIPE_BUSY);
    return false;
  }
  listen_lock_ = open_lock(socket_.string() + ".listen");
  if (listen_lock_ < 0 || !start_listening()) {
    DWORD e = GetLastError();
    close_all();
    SetLastError(e ? e : ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

bool ServerEnd::start_listening() {
  if (listen_fd_ >= 0) return true;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string p = socket_.string();
  if (p.size() >= sizeof(addr.sun_path)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  ::unlink(p.c_str());  // left by an instance that died: we hold the name
  mode_t old = ::umask(0177);
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::umask(old);
  if (rc != 0 || ::listen(fd, 4) != 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    ::close(fd);
    return false;
  }
  listen_fd_ = fd;
  ::flock(listen_lock_, LOCK_EX);  // a waiting client's probe holds it only briefly
  return true;
}

void ServerEnd::stop_listening() {
  if (listen_fd_ < 0) return;
  ::flock(listen_lock_, LOCK_UN);
  // Clients queued behind the one taken are refused (they see the pipe busy).
  ::close(listen_fd_);
  listen_fd_ = -1;
}

BOOL ServerEnd::connect() {
  std::lock_guard serial(connect_mutex_);
  {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
      SetLastError(ERROR_PIPE_CONNECTED);
      return FALSE;
    }
  }
  if (lock_fd_ < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!start_listening()) return FALSE;
  for (;;) {
    pollfd p{listen_fd_, POLLIN, 0};
    int n = ::poll(&p, 1, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(ERROR_BROKEN_PIPE);
      return FALSE;
    }
    int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // The server's own user or the system (root), as a service running as
    // root must reach a user's messenger; root reaches that user's files
    // anyway. Other users are refused.
    ucred cred{};
    socklen_t len = sizeof(cred);
    bool allowed = ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
                   (cred.uid == ::geteuid() || cred.uid == 0);
    char answer = allowed ? kAccepted : kDenied;
    bool sent = ::send(client, &answer, 1, MSG_NOSIGNAL) == 1;
    if (!allowed || !sent) {
      ::close(client);
      continue;
    }
    stop_listening();
    std::lock_guard lock(mutex_);
    fd_ = client;
    client_pid_ = cred.pid;
    pending_.clear();
    pending_off_ = 0;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
}

BOOL ServerEnd::disconnect() {
  std::lock_guard lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  client_pid_ = 0;
  pending_.clear();
  pending_off_ = 0;
  return TRUE;
}

bool ServerEnd::client_pid(ULONG* pid) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) {
    SetLastError(ERROR_PIPE_NOT_CONNECTED);
    return false;
  }
  *pid = static_cast<ULONG>(client_pid_);
  return true;
}

void ServerEnd::close_all() {
  disconnect();
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
  }
  if (lock_fd_ >= 0) {
    ::unlink(socket_.c_str());
    ::close(lock_fd_);  // frees the name for the next instance
    lock_fd_ = -1;
  }
  if (listen_lock_ >= 0) {
    ::close(listen_lock_);
    listen_lock_ = -1;
  }
}

}  // namespace k72::pipes
