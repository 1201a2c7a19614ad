/*
 * Carries bytes between a host and the emulated printer, over a Unix socket or a pseudo-terminal.
 * Each serve function sets up its endpoint and then loops on poll with a short limit, so it
 * notices stop soon and can flush the printer log while the line is quiet. On the socket and the
 * device, received bytes go through pass, which also sends back the replies they produced; the
 * serial line feeds the printer directly and sends nothing. Printer and store belong to the caller
 * and are driven from the calling thread.
 */
#include "server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "clock.h"
#include "k72/unique_fd.h"

namespace k72emu {

namespace {

// Longest sleep in one poll. It bounds how late stop is noticed on an idle line, and it is the
// quiet spell after which the log is flushed.
constexpr int kPollMs = 200;
// A host that neither reads its replies nor closes gets this long (real
// time) before the replies are given up.
constexpr int kWriteGiveUpMs = 10000;
constexpr std::size_t kReadChunk = 64 * 1024;

using Fd = k72::UniqueFd;

// Reads errno, so it has to run before another call can change it.
void error(const std::string& what) {
  std::fprintf(stderr, "k72-emulator: %s: %s\n", what.c_str(), std::strerror(errno));
}

// Sends the whole vector or returns false; an empty one succeeds without a system call. Progress
// is kept in done, so after a partial send the next one starts at the first unsent byte.
bool write_all(int fd, const std::vector<uint8_t>& bytes) {
  std::size_t done = 0;
  int waited = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end the
    // process. MSG_DONTWAIT turns a full buffer into EAGAIN, so the wait below can be limited.
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    // send refuses a pseudo-terminal with ENOTSOCK. The plain write does not block there either,
    // because open_pty sets O_NONBLOCK on the master.
    if (n < 0 && errno == ENOTSOCK) n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The count covers the whole call and is not reset when some bytes get through: 10000 / 200
      // allows at most 50 waits.
      if (waited >= kWriteGiveUpMs) return false;
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, kPollMs);
      waited += kPollMs;
      continue;
    }
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Feeds what arrived, sends what the printer answered. False: the
// connection is over (write failed or a fault dropped it).
bool pass(Printer& printer, int fd, const uint8_t* data, std::size_t n) {
  printer.receive({data, n}, platform_now_ms());
  // Checked before the replies are taken, so a dropped connection sends none of them. Callers ask
  // hang_up() again to tell this false from a failed write.
  if (printer.hang_up()) return false;
  return write_all(fd, printer.take_replies());
}

// Runs one connection from connect to disconnect. Every way out of the loop, stop included, leads
// to the disconnect call and a last log flush.
void serve_connection(int fd, Printer& printer, StateStore& store,
                      const volatile std::sig_atomic_t& stop) {
  printer.connect(platform_now_ms());
  store.note("host connected");
  std::vector<uint8_t> buf(kReadChunk);
  bool hung_up = false;
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, kPollMs);
    if (r == 0) {
      store.flush_log();
      continue;
    }
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero is the host's orderly close, a negative count a read error; both end the connection.
    if (n <= 0) break;
    if (!pass(printer, fd, buf.data(), static_cast<std::size_t>(n))) {
      hung_up = printer.hang_up();
      if (!hung_up) store.note("the host does not read its replies; connection closed");
      break;
    }
  }
  printer.disconnect(platform_now_ms());
  store.note(hung_up ? "connection dropped as the scenario asks" : "host disconnected");
  store.flush_log();
}

}  // namespace

int serve_socket(const std::string& path, Printer& printer, StateStore& store,
                 const volatile std::sig_atomic_t& stop) {
  sockaddr_un addr{};
  // The comparison is >= because the terminating zero needs a place too; the memcpy below copies
  // path.size() + 1 bytes.
  if (path.size() >= sizeof addr.sun_path) {
    std::fprintf(stderr, "k72-emulator: socket path too long: %s\n", path.c_str());
    return 2;
  }
  struct stat st{};
  // lstat does not follow symlinks, so a link at path is refused as well. A socket left there has
  // to go first, since bind fails on an existing name.
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      std::fprintf(stderr, "k72-emulator: %s exists and is not a socket\n", path.c_str());
      return 2;
    }
    ::unlink(path.c_str());
  }
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.get() < 0) return error("socket"), 1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0)
    return error("bind " + path), 1;
  if (::listen(listener.get(), 8) < 0) return error("listen"), 1;
  store.note("listening on " + path);

  while (!stop) {
    pollfd p{listener.get(), POLLIN, 0};
    int r = ::poll(&p, 1, kPollMs);
    // A signal makes poll return -1, which also leads back to the test of stop.
    if (r <= 0) {
      store.flush_log();
      continue;
    }
    Fd conn(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (conn.get() < 0) continue;
    // Returns when this host is gone; until then others wait in the listen queue.
    serve_connection(conn.get(), printer, store, stop);
  }
  ::unlink(path.c_str());
  return 0;
}

namespace {

// A pseudo-terminal in raw mode; the symlink at link names its slave side.
bool open_pty(const std::string& link, Fd& master) {
  master.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (master.get() < 0 || ::grantpt(master.get()) < 0 || ::unlockpt(master.get()) < 0)
    return error("pseudo-terminal"), false;
  const char* slave = ::ptsname(master.get());
  if (!slave) return error("ptsname"), false;
  termios tio{};
  // Both sides of the pair share these settings. Without raw mode, echo and newline translation
  // would alter the binary stream.
  if (::tcgetattr(master.get(), &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(master.get(), TCSANOW, &tio);
  }
  std::string tmp = link + ".tmp";
  ::unlink(tmp.c_str());
  // Renaming a finished link over the old one means a host that opens the name finds either the
  // old terminal or the new one, with no gap between them.
  if (::symlink(slave, tmp.c_str()) < 0 || ::rename(tmp.c_str(), link.c_str()) < 0)
    return error("symlink " + link), false;
  ::fcntl(master.get(), F_SETFL, ::fcntl(master.get(), F_GETFL) | O_NONBLOCK);
  return true;
}

// The terminal at link, which may only replace a symlink (an earlier run's):
// 0, 2 when something else is there, 1 when no terminal could be made.
int open_pty_at_link(const std::string& link, Fd& master) {
  struct stat st{};
  if (::lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    std::fprintf(stderr, "k72-emulator: %s exists and is not a symlink\n", link.c_str());
    return 2;
  }
  return open_pty(link, master) ? 0 : 1;
}

}  // namespace

int serve_device(const std::string& link, Printer& printer, StateStore& store,
                 const volatile std::sig_atomic_t& stop) {
  Fd master;
  if (int rc = open_pty_at_link(link, master)) return rc;
  store.note("device at " + link);

  // A host is "connected" from the first byte it writes until it closes its
  // last handle on the slave side (the master then reports a hang-up).
  bool connected = false;
  std::vector<uint8_t> buf(kReadChunk);
  while (!stop) {
    pollfd p{master.get(), POLLIN, 0};
    int r = ::poll(&p, 1, kPollMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      store.flush_log();
      continue;
    }
    // poll also wakes for a hang-up, so the read decides: bytes, EAGAIN for nothing yet, or an end
    // or error once the slave side is closed. That last state persists until a host opens the
    // link, hence the short sleep at the bottom instead of a busy loop.
    ssize_t n = ::read(master.get(), buf.data(), buf.size());
    if (n > 0) {
      if (!connected) {
        printer.connect(platform_now_ms());
        connected = true;
      }
      if (!pass(printer, master.get(), buf.data(), static_cast<std::size_t>(n))) {
        if (printer.hang_up()) {
          // Dropping the line: a new terminal replaces the old one.
          printer.disconnect(platform_now_ms());
          connected = false;
          store.note("line dropped as the scenario asks");
          if (!open_pty(link, master)) return 1;
        } else {
          // Unlike the socket, the terminal stays open after a failed write and the host still
          // counts as connected.
          store.note("the host does not read its replies; replies dropped");
        }
      }
      continue;
    }
    if (n < 0 && errno == EAGAIN) continue;
    // EIO or a hang-up: nobody has the slave open.
    if (connected) {
      printer.disconnect(platform_now_ms());
      connected = false;
      store.flush_log();
    }
    ::usleep(20 * 1000);
  }
  master.reset();
  ::unlink(link.c_str());
  return 0;
}

int serve_serial(const std::string& link, Printer& printer, StateStore& store,
                 const volatile std::sig_atomic_t& stop) {
  Fd master;
  if (int rc = open_pty_at_link(link, master)) return rc;
  store.note("serial line at " + link);
  bool open = false;
  std::vector<uint8_t> buf(kReadChunk);
  while (!stop) {
    pollfd p{master.get(), POLLIN, 0};
    int r = ::poll(&p, 1, kPollMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      store.flush_log();
      continue;
    }
    ssize_t n = ::read(master.get(), buf.data(), buf.size());
    if (n > 0) {
      open = true;
      printer.serial_receive(std::span<const uint8_t>(buf.data(), static_cast<std::size_t>(n)), platform_now_ms());
      continue;
    }
    if (n < 0 && errno == EAGAIN) continue;
    // Nobody has the line open any more.
    if (open) {
      // The host's close marks the end of the transfer. The open flag makes this run once per
      // close, not on each pass while the line stays closed.
      printer.serial_end(platform_now_ms());
      open = false;
      store.flush_log();
    }
    ::usleep(20 * 1000);
  }
  // A stop in the middle of a transfer ends it just as a close by the host would.
  if (open) printer.serial_end(platform_now_ms());
  master.reset();
  ::unlink(link.c_str());
  return 0;
}

}  // namespace k72emu
