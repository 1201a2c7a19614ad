// The listening side of a session: accepts connections on the session's
// socket, reads one message from each and hands it to the agent's handler.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "k72/clock.h"
#include "k72/session.h"
#include "session_wire.h"
#include "win/winuser.h"
#include "win/wtsapi32.h"

namespace k72::session {
namespace {

constexpr int kPollMs = 50;  // how often waiting threads look at the stop flag
constexpr int kRequestTimeoutS = 10;  // real seconds for a request to arrive whole

uid_t peer_uid(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return static_cast<uid_t>(-1);
  return cred.uid;
}

// True when the peer has closed its end (or the socket broke).
bool peer_gone(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR)) return true;
  char c;
  return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// The rest of a message box request whose magic has been read.
std::optional<Message> read_message(int fd, DWORD session) {
  uint8_t header[wire::kRequestHeaderSize];
  std::memcpy(header, wire::kRequestMagic, 4);
  if (!wire::read_all(fd, header + 4, sizeof(header) - 4)) return std::nullopt;
  if (wire::get_u32(header + 4) != kProtocolVersion) return std::nullopt;
  Message m;
  m.session = session;
  m.style = wire::get_u32(header + 8);
  m.timeout_s = wire::get_u32(header + 12);
  m.wait = wire::get_u32(header + 16) != 0;
  uint32_t title_bytes = wire::get_u32(header + 20);
  uint32_t text_bytes = wire::get_u32(header + 24);
  if (title_bytes > kMaxTextBytes || text_bytes > kMaxTextBytes) return std::nullopt;
  std::vector<uint8_t> body(title_bytes + text_bytes);
  if (!body.empty() && !wire::read_all(fd, body.data(), body.size())) return std::nullopt;
  m.title = wire::get_text(body.data(), title_bytes);
  m.text = wire::get_text(body.data() + title_bytes, text_bytes);
  m.sender_uid = peer_uid(fd);
  return m;
}

bool send_answer(int fd, DWORD button) {
  std::vector<uint8_t> out(wire::kAnswerMagic, wire::kAnswerMagic + 4);
  wire::put_u32(out, button);
  return wire::write_all(fd, out.data(), out.size());
}

}  // namespace

Agent::Agent(DWORD session, int fd) : session_(session), fd_(fd) {}

Agent::~Agent() {
  if (fd_ >= 0) {
    ::close(fd_);
    std::error_code ec;
    std::filesystem::remove(agent_socket(session_), ec);
  }
}

std::unique_ptr<Agent> Agent::listen(DWORD session, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Agent> {
    if (error) *error = why;
    return nullptr;
  };
  if (session == WTS_NO_CONSOLE_SESSION || session == WTS_CURRENT_SESSION) return fail("not a session number");
  std::filesystem::path path = agent_socket(session);
  std::error_code ec;
  // A run folder made here is private, as the spooler makes it; one that
  // exists keeps its mode (a shared root opens it on purpose).
  if (!std::filesystem::exists(path.parent_path(), ec)) {
    std::filesystem::create_directories(path.parent_path(), ec);
    ::chmod(path.parent_path().c_str(), 0700);
  }
  int probe = wire::connect_agent(session);
  if (probe >= 0) {
    ::close(probe);
    return fail("session " + std::to_string(session) + " already has an agent");
  }
  std::filesystem::remove(path, ec);  // left by an agent that died

  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string p = path.string();
  if (p.size() >= sizeof(addr.sun_path)) return fail("socket path too long: " + p);
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
  mode_t old = ::umask(0077);
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::umask(old);
  if (rc != 0 || ::listen(fd, 16) != 0) {
    std::string why = std::string("bind ") + p + ": " + std::strerror(errno);
    ::close(fd);
    return fail(why);
  }
  return std::unique_ptr<Agent>(new Agent(session, fd));
}

void Agent::stop() { stopping_ = true; }

void Agent::serve(const Handler& handler, const StartHandler& starter) {
  std::mutex mutex;
  std::condition_variable done;
  int running = 0;
  std::set<int> clients;
  auto serve_one = [this, &handler, &starter](int client) {
    char magic[4];
    if (!wire::read_all(client, magic, 4)) return;
    if (std::memcmp(magic, wire::kStartMagic, 4) == 0) {
      wire::serve_start(client, session_, peer_uid(client), starter);
      return;
    }
    if (std::memcmp(magic, wire::kRequestMagic, 4) != 0) return;
    std::optional<Message> m = read_message(client, session_);
    if (m) {
      if (!m->wait) send_answer(client, IDASYNC);
      std::optional<DWORD> answer = handler(*m);
      if (m->wait) {
        if (!answer && m->timeout_s > 0) {
          // The user did not answer: the box times out on the platform clock.
          uint64_t deadline = platform_ms() + uint64_t(m->timeout_s) * 1000;
          while (!stopping_ && !peer_gone(client) && platform_ms() < deadline) sleep_platform_ms(kPollMs);
          if (platform_ms() >= deadline) answer = IDTIMEOUT;
        } else if (!answer) {
          while (!stopping_ && !peer_gone(client)) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        if (answer) send_answer(client, *answer);
      }
    }
  };
  while (!stopping_) {
    pollfd p{fd_, POLLIN, 0};
    int n = ::poll(&p, 1, kPollMs);
    if (n <= 0 || !(p.revents & POLLIN)) continue;
    int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // A sender that stalls in the middle of its request is dropped.
    timeval limit{kRequestTimeoutS, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    {
      std::lock_guard lock(mutex);
      ++running;
      clients.insert(client);
    }
    std::thread([&, client] {
      serve_one(client);
      std::lock_guard lock(mutex);
      clients.erase(client);
      ::close(client);
      if (--running == 0) done.notify_all();
    }).detach();
  }
  // Wakes the threads still reading a request or waiting for a peer.
  std::unique_lock lock(mutex);
  for (int client : clients) ::shutdown(client, SHUT_RDWR);
  done.wait(lock, [&] { return running == 0; });
}

std::vector<DWORD> style_buttons(DWORD style) {
  static const std::vector<DWORD> buttons[] = {
      {IDOK},                        // MB_OK
      {IDOK, IDCANCEL},              // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},  // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},       // MB_YESNOCANCEL
      {IDYES, IDNO},                 // MB_YESNO
      {IDRETRY, IDCANCEL},           // MB_RETRYCANCEL
      {IDCANCEL, IDTRYAGAIN, IDCONTINUE},  // MB_CANCELTRYCONTINUE
  };
  DWORD type = style & MB_TYPEMASK;
  return type < std::size(buttons) ? buttons[type] : buttons[0];
}

DWORD default_button(DWORD style) {
  const std::vector<DWORD> set = style_buttons(style);
  DWORD index = (style & MB_DEFMASK) >> 8;
  return index < set.size() ? set[index] : set[0];
}

}  // namespace k72::session
