/*
 * Accepts clients on a Unix socket and answers each one's request frames on a detached thread of
 * its own. listen must succeed before run, because run polls both the socket and the wake pipe
 * that listen creates. A connection is checked against its user's quota, gets a Session from the
 * kernel's peer credentials, then repeats receive, dispatch and send until the client leaves or a
 * request closes it. A stop travels as a byte through the wake pipe. Connection threads share
 * quotas_ under quotas_lock_.
 */
#include "server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "dispatch.h"
#include "spool_files.h"
#include "win/winspool.h"

namespace k72::spoold {

using spool::Op;
using spool::Reader;
using spool::Writer;

Server::Server(Service& service, std::filesystem::path socket_path, bool shared)
    : service_(service), socket_path_(std::move(socket_path)), shared_(shared) {}

Server::~Server() {
  close_listener();
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

uint32_t Server::listen(std::string& message) {
  std::error_code ec;
  auto dir = socket_path_.parent_path();
  if (std::string why = own_folder(dir, shared_ ? 0755 : 0700); !why.empty()) {
    message = why;
    return ERROR_ACCESS_DENIED;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = socket_path_.string();
  // sun_path must also hold the terminating NUL, so a path as long as the array is refused: with
  // Linux's 108 bytes, 107 is the longest accepted.
  if (path.size() >= sizeof addr.sun_path) {
    message = "socket path too long: " + path;
    return ERROR_BAD_PATHNAME;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  // bind refuses an existing socket file even when nobody listens on it, so a trial connect tells
  // a running service from a stale file.
  if (std::filesystem::exists(socket_path_, ec)) {
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool alive = ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(probe);
    if (alive) {
      message = "a spooler already runs on " + path;
      return ERROR_ALREADY_EXISTS;
    }
    std::filesystem::remove(socket_path_, ec);  // left over from a service that died
  }
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // bind creates the file with 0777 less the umask: 0177 leaves 0600 and 0111 leaves 0666, so
  // access is not wider before the chmod. The umask is process-wide, hence restored at once.
  mode_t old = ::umask(shared_ ? 0111 : 0177);
  int bound = ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::umask(old);
  if (bound != 0 || ::listen(listen_fd_, 64) != 0) {
    message = "cannot listen on " + path + ": " + std::strerror(errno);
    ::close(listen_fd_);
    listen_fd_ = -1;
    return ERROR_ACCESS_DENIED;
  }
  ::chmod(path.c_str(), shared_ ? 0666 : 0600);
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    message = "cannot create a pipe";
    return ERROR_TOO_MANY_OPEN_FILES;
  }
  return ERROR_SUCCESS;
}

// The descriptor test makes a second call harmless, and keeps a server that never bound from
// removing another service's socket file.
void Server::close_listener() {
  if (listen_fd_ < 0) return;
  ::close(listen_fd_);
  listen_fd_ = -1;
  std::error_code ec;
  std::filesystem::remove(socket_path_, ec);
}

// run never reads the byte, so the pipe stays readable and a stop requested between two polls is
// not lost.
void Server::request_stop() {
  char b = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_[1], &b, 1);
}

void Server::run() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors: the waiting connection stays pending until some
      // close; wait a little (or for a stop) rather than spin on it.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        pollfd wake{wake_[0], POLLIN, 0};
        if (::poll(&wake, 1, kOutOfDescriptorsPauseMs) > 0) return;
      }
      continue;
    }
    ++connections_;
    std::thread([this, fd] { serve(fd); }).detach();
  }
}

// Null also comes back for a user without limits; serve tells the two cases apart by its own
// limited flag.
std::shared_ptr<Server::Quota> Server::admit(uid_t uid) {
  if (!limited_user(uid)) return nullptr;
  std::lock_guard guard(quotas_lock_);
  auto& quota = quotas_[uid];
  if (!quota) quota = std::make_shared<Quota>();
  if (quota->connections >= kMaxConnectionsPerUser) return nullptr;
  ++quota->connections;
  return quota;
}

void Server::leave(uid_t uid, const std::shared_ptr<Quota>& quota) {
  if (!quota) return;
  std::lock_guard guard(quotas_lock_);
  // The entry goes with the user's last connection, so quotas_ does not grow with every uid ever
  // seen.
  if (--quota->connections == 0) quotas_.erase(uid);
}

void Server::serve(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  std::shared_ptr<Quota> quota;
  bool limited = false;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) {
    limited = limited_user(cred.uid);
    if (limited) quota = admit(cred.uid);
  }
  if (len != sizeof cred || (limited && !quota)) {
    ::close(fd);  // unknown peer, or one holding its share of connections
    --connections_;
    return;
  }
  Session session = service_.make_session(cred.uid);
  spool::FrameBudget* budget = quota ? &quota->pending : nullptr;
  std::vector<uint8_t> frame;
  for (;;) {
    int passed = -1;
    bool got = spool::recv_frame(fd, frame, &passed, budget);
    if (!got) {
      if (budget) budget->give(frame.size());
      service_.close_session(session, false);  // the client went away mid-document
      break;
    }
    bool close = false, stop = false;
    Writer reply = dispatch(service_, session, frame, passed, close, stop);
    if (passed >= 0) ::close(passed);
    if (budget) budget->give(frame.size());
    // A big request's buffer is not kept for the small ones that follow.
    if (frame.capacity() > spool::kMaxWriteChunk + spool::kFirstReadStep) std::vector<uint8_t>().swap(frame);
    bool sent = spool::send_frame(fd, reply.bytes());
    // The reply is sent first, so the client that asked for the shutdown still gets its answer.
    if (stop) request_stop();
    if (close || !sent) {
      if (!sent) service_.close_session(session, false);
      break;
    }
  }
  ::close(fd);
  leave(cred.uid, quota);
  --connections_;
}

}  // namespace k72::spoold
