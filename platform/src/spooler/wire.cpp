#include "k72/spool_wire.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace k72::spool {

namespace {
constexpr uint32_t kNullString = 0xFFFFFFFFu;

bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// Room for the descriptors one message may carry; any beyond it are closed
// by the kernel (MSG_CTRUNC), any within it that the frame does not use are
// closed here.
constexpr size_t kMaxPassedFds = 8;

// Takes the descriptors of one received message: the first one a frame
// passes is kept in *keep (when keep is given and still empty), every other
// one is closed.
void take_fds(msghdr& msg, int* keep) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS || c->cmsg_len < CMSG_LEN(0)) continue;
    size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int passed;
      std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof passed);
      if (keep && *keep < 0) {
        *keep = passed;
      } else {
        ::close(passed);
      }
    }
  }
}

// Reads exactly n bytes; descriptors arriving meanwhile go to take_fds.
bool read_all(int fd, uint8_t* p, size_t n, int* got_fd) {
  while (n > 0) {
    iovec iov{p, n};
    alignas(cmsghdr) char control[CMSG_SPACE(kMaxPassedFds * sizeof(int))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t k = ::recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    take_fds(msg, got_fd);
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}
}  // namespace

Writer& Writer::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}

Writer& Writer::u64(uint64_t v) {
  u32(static_cast<uint32_t>(v));
  return u32(static_cast<uint32_t>(v >> 32));
}

Writer& Writer::str(std::u16string_view s) {
  u32(static_cast<uint32_t>(s.size()));
  for (char16_t c : s) {
    buf_.push_back(static_cast<uint8_t>(c));
    buf_.push_back(static_cast<uint8_t>(c >> 8));
  }
  return *this;
}

Writer& Writer::opt(const std::optional<std::u16string>& s) { return s ? str(*s) : u32(kNullString); }

Writer& Writer::opt(const char16_t* s) { return s ? str(s) : u32(kNullString); }

Writer& Writer::blob(std::span<const uint8_t> b) {
  u32(static_cast<uint32_t>(b.size()));
  buf_.insert(buf_.end(), b.begin(), b.end());
  return *this;
}

Writer& Writer::append(const Writer& other) {
  buf_.insert(buf_.end(), other.buf_.begin(), other.buf_.end());
  return *this;
}

bool Reader::take(size_t n, const uint8_t** p) {
  if (!ok_ || n > data_.size() - pos_) {
    ok_ = false;
    return false;
  }
  *p = data_.data() + pos_;
  pos_ += n;
  return true;
}

uint32_t Reader::u32() {
  const uint8_t* p;
  if (!take(4, &p)) return 0;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t Reader::u64() {
  uint64_t lo = u32();
  return lo | (static_cast<uint64_t>(u32()) << 32);
}

std::u16string Reader::str() {
  auto s = opt();
  if (!s) ok_ = false;
  return s ? *s : std::u16string();
}

std::optional<std::u16string> Reader::opt() {
  uint32_t n = u32();
  if (!ok_ || n == kNullString) return std::nullopt;
  const uint8_t* p;
  if (n > (data_.size() - pos_) / 2 || !take(size_t{n} * 2, &p)) {
    ok_ = false;
    return std::u16string();
  }
  std::u16string s(n, u'\0');
  for (uint32_t i = 0; i < n; ++i) s[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  return s;
}

std::vector<uint8_t> Reader::blob() {
  uint32_t n = u32();
  const uint8_t* p;
  if (!take(n, &p)) return {};
  return {p, p + n};
}

bool send_frame(int fd, std::span<const uint8_t> payload, int pass_fd) {
  if (payload.size() > kMaxFrame) return false;
  uint8_t head[4];
  auto n = static_cast<uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) head[i] = static_cast<uint8_t>(n >> (8 * i));
  if (pass_fd >= 0) {
    iovec iov{head, sizeof head};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &pass_fd, sizeof pass_fd);
    ssize_t k;
    do k = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    while (k < 0 && errno == EINTR);
    if (k != sizeof head) return false;
  } else if (!write_all(fd, head, sizeof head)) {
    return false;
  }
  return write_all(fd, payload.data(), payload.size());
}

bool recv_frame(int fd, std::vector<uint8_t>& payload, int* got_fd, FrameBudget* budget) {
  if (got_fd) *got_fd = -1;
  payload.clear();  // also when the head never comes: the caller gives back payload.size()
  auto fail = [&] {
    if (got_fd && *got_fd >= 0) {
      ::close(*got_fd);
      *got_fd = -1;
    }
    return false;
  };
  uint8_t head[4];
  if (!read_all(fd, head, sizeof head, got_fd)) return fail();
  uint32_t n = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<uint32_t>(head[3]) << 24);
  if (n > kMaxFrame) return fail();
  // The buffer grows with what arrives, never ahead of it by more than one
  // step, so a length header alone costs nothing.
  size_t have = 0;
  while (have < n) {
    size_t step = std::min<size_t>(n - have, std::max<size_t>(kFirstReadStep, have));
    if (budget && !budget->take(step)) return fail();
    payload.reserve(have + step);  // exactly: resize alone may double it
    payload.resize(have + step);
    if (!read_all(fd, payload.data() + have, step, got_fd)) return fail();
    have += step;
  }
  return true;
}

bool FrameBudget::take(size_t n) {
  uint64_t now = held_.load();
  do {
    if (now + n > limit_) return false;
  } while (!held_.compare_exchange_weak(now, now + n));
  return true;
}

void FrameBudget::give(size_t n) { held_ -= n; }

}  // namespace k72::spool
