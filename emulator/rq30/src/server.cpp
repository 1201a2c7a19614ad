/*
 * Serves the script over loopback TCP in one thread: run binds the port, then repeats step until
 * the stop flag is set. A step polls the listener and the open connections, accepts, reads, and
 * sends the answers that are due. read_from gathers 524 bytes, handle takes a rule for them, and
 * an answer waits in its connection until write_to sends it. A connection carries one exchange; it
 * is marked done and removed at the end of the step. Refusing works by swapping the listening
 * socket for one that is merely bound.
 */
#include "server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <optional>
#include <utility>
#include <vector>

#include "k72/clock.h"
#include "k72/unique_fd.h"
#include "wire.h"

namespace rq30 {
namespace {

using Fd = k72::UniqueFd;

// While due is set the answer is held back; once it is cleared, step asks poll for POLLOUT until
// the answer is out. Setting done is a mark and not a removal, because step is still walking the
// list at that moment.
struct Connection {
  Fd fd;
  std::array<uint8_t, kMessageSize> in{};
  size_t received = 0;
  std::vector<uint8_t> answer;  // waiting to be written
  size_t written = 0;
  std::optional<uint64_t> due;  // platform ms when the answer goes out
  bool silent = false;          // holds the connection, never answers
  bool done = false;
};

// A socket bound to 127.0.0.1:port; listening or, while refusing, only
// bound, so that connections to it are refused.
Fd bind_local(uint16_t port, bool listening, std::string* error) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return *error = std::strerror(errno), Fd();
  // Lets set_listening bind the same port again while connections accepted earlier still use it.
  int one = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
    return *error = "bind 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno), Fd();
  if (listening && ::listen(fd.get(), 16) != 0) return *error = std::strerror(errno), Fd();
  return fd;
}

// Port 0 in the options lets the system choose, so the real number has to be read back from the
// socket.
uint16_t bound_port(int fd) {
  sockaddr_in at{};
  socklen_t len = sizeof at;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len);
  return ntohs(at.sin_port);
}

// Writes beside the target and renames over it, so a reader waiting for the file does not find it
// half written. The inner scope closes the stream before the rename.
bool write_port_file(const std::string& path, uint16_t port) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << port << "\n";
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

// A linger time of zero makes the later close send RST instead of FIN; the close comes when step
// removes the connection.
void abort_with_reset(Connection& c) {
  linger hard{1, 0};
  ::setsockopt(c.fd.get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  c.done = true;
}

class Server {
 public:
  Server(Script& script, const ServerOptions& options) : script_(script), options_(options) {}

  int run(const volatile std::sig_atomic_t& stop) {
    std::string error;
    listener_ = bind_local(options_.port, !options_.refuse, &error);
    if (listener_.get() < 0) return std::fprintf(stderr, "rq30-sim: %s\n", error.c_str()), 1;
    port_ = bound_port(listener_.get());
    listening_ = !options_.refuse;
    if (!options_.port_file.empty() && !write_port_file(options_.port_file, port_))
      return std::fprintf(stderr, "rq30-sim: cannot write %s\n", options_.port_file.c_str()), 1;
    while (!stop) {
      if (!step()) return 1;
    }
    return 0;
  }

 private:
  bool step() {
    uint64_t now = k72::platform_ms();
    if (refuse_until_ && now >= *refuse_until_ && !set_listening(true)) return false;
    std::vector<pollfd> fds;
    if (listening_) fds.push_back({listener_.get(), POLLIN, 0});
    for (auto& c : connections_) {
      short events = POLLIN;
      // Not asked for while the answer waits for its time: a writable socket would make poll
      // return at once, over and over.
      if (!c.answer.empty() && !c.due) events |= POLLOUT;
      fds.push_back({c.fd.get(), events, 0});
    }
    ::poll(fds.data(), fds.size(), wait_real_ms(now));
    size_t i = 0;
    if (listening_) {
      if (fds[i].revents & POLLIN) accept_all();
      ++i;
    }
    now = k72::platform_ms();
    for (auto& c : connections_) {
      // The list keeps the order of the poll entries, and connections accepted a moment ago sit at
      // its end without an entry. They are read in the next step.
      if (i < fds.size() && fds[i].fd == c.fd.get()) {
        short ev = fds[i].revents;
        ++i;
        if (ev & (POLLIN | POLLHUP | POLLERR)) read_from(c);
        if (!c.done && (ev & POLLOUT)) write_to(c);
      }
      if (!c.done && c.due && now >= *c.due) {
        c.due.reset();
        write_to(c);
      }
    }
    connections_.remove_if([](const Connection& c) { return c.done; });
    return true;
  }

  // Real milliseconds until the next thing due (at most 100, so that a
  // stop request is seen soon).
  int wait_real_ms(uint64_t now) const {
    uint64_t next = UINT64_MAX;
    for (const auto& c : connections_)
      if (c.due) next = std::min(next, *c.due);
    if (refuse_until_) next = std::min(next, *refuse_until_);
    if (next == UINT64_MAX) return 100;
    uint64_t platform = next > now ? next - now : 0;
    auto real = std::chrono::duration_cast<std::chrono::milliseconds>(k72::real_duration(platform)).count();
    return static_cast<int>(std::clamp<int64_t>(real, 0, 100));
  }

  // The old socket is closed first because the port must be free to bind. port_ is used instead of
  // the option, which may be 0 and would then yield another port.
  bool set_listening(bool on) {
    std::string error;
    listener_.reset();
    listener_ = bind_local(port_, on, &error);
    if (listener_.get() < 0) return std::fprintf(stderr, "rq30-sim: %s\n", error.c_str()), false;
    listening_ = on;
    if (on) refuse_until_.reset();
    return true;
  }

  void accept_all() {
    for (;;) {
      int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) return;
      connections_.emplace_back();
      connections_.back().fd = Fd(fd);
    }
  }

  void read_from(Connection& c) {
    std::array<uint8_t, 4096> chunk;
    ssize_t n = ::recv(c.fd.get(), chunk.data(), chunk.size(), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
      if (c.received > 0 && c.received < kMessageSize)
        log("partial message of " + std::to_string(c.received) + " bytes");
      c.done = true;
      return;
    }
    // Takes no more than the message still lacks: after 300 bytes, a chunk of 400 gives 224.
    size_t take = std::min(static_cast<size_t>(n), kMessageSize - c.received);
    std::memcpy(c.in.data() + c.received, chunk.data(), take);
    // True just once, in the read that reaches 524, so later bytes cannot use up a second rule.
    bool complete_now = c.received < kMessageSize && c.received + take == kMessageSize;
    c.received += take;
    if (complete_now) handle(c);  // bytes past the message are dropped
  }

  void handle(Connection& c) {
    Message m = decode(std::span<const uint8_t, kMessageSize>(c.in));
    Rule rule = script_.take(m.code);
    log(log_line(m, rule));
    switch (rule.action) {
      case Action::answer:
        c.answer = build_answer(std::span<const uint8_t, kMessageSize>(c.in), rule);
        c.due = k72::platform_ms() + rule.delay_ms;
        // A rule length of 0 leaves nothing to send, so the connection closes at once, without the
        // delay.
        if (c.answer.empty()) c.done = true;
        break;
      case Action::close: c.done = true; break;
      case Action::reset: abort_with_reset(c); break;
      case Action::silent: c.silent = true; break;
      case Action::refuse:
        c.done = true;
        if (set_listening(false) && rule.refuse_ms) refuse_until_ = k72::platform_ms() + *rule.refuse_ms;
        break;
    }
  }

  void write_to(Connection& c) {
    while (c.written < c.answer.size()) {
      ssize_t n = ::send(c.fd.get(), c.answer.data() + c.written, c.answer.size() - c.written, MSG_NOSIGNAL);
      // Socket buffer full: written keeps the position, and POLLOUT brings the rest later.
      if (n < 0 && errno == EAGAIN) return;
      if (n <= 0) break;
      c.written += static_cast<size_t>(n);
    }
    // The answer is complete: the peer's single receive sees it whole.
    c.done = true;
  }

  void log(const std::string& line) {
    if (!options_.log) return;
    std::fprintf(options_.log, "%s\n", line.c_str());
    std::fflush(options_.log);
  }

  Script& script_;
  const ServerOptions& options_;
  Fd listener_;
  uint16_t port_ = 0;
  bool listening_ = false;
  std::optional<uint64_t> refuse_until_;
  std::list<Connection> connections_;
};

}  // namespace

int serve(Script& script, const ServerOptions& options, const volatile std::sig_atomic_t& stop) {
  Server server(script, options);
  return server.run(stop);
}

}  // namespace rq30
