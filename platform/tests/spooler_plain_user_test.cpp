// A plain user of the machine (a second uid) against a service run by root:
// what it may not read, write or hold of the service and its files.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>

#include "protocol.h"
#include "spooler_test_util.h"
#include "win/winreg.h"

using namespace spooltest;

namespace {

constexpr uid_t kPlainUser = 65534;

// Runs body in a child that has become the plain user; its result.
int as_plain_user(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kPlainUser) != 0 || ::setuid(kPlainUser) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

int connect_to(const std::filesystem::path& sock) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

size_t open_descriptors(pid_t pid) {
  std::error_code ec;
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) ++n;
  return n;
}

// Resident kilobytes of a process.
long resident_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

class SpoolerPlainUser : public SpoolerFixture {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    root_.set_shared(true);  // the plain user may reach the service on purpose
    SpoolerFixture::SetUp();
  }
  std::filesystem::path socket() const { return root_.path() / "run" / "spooler.sock"; }
};

TEST_F(SpoolerPlainUser, PassedDescriptorsAreNotKept) {
  const size_t before = open_descriptors(spooler_.pid());
  // Many pings, each carrying three descriptors it has no use for, and
  // a StartDoc without a queue that carries two.
  EXPECT_EQ(as_plain_user([&] {
              int fd = connect_to(socket());
              if (fd < 0) return 1;
              int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
              for (int i = 0; i < 300; ++i) {
                k72::spool::Writer ping;
                ping.u32(static_cast<uint32_t>(i % 2 ? k72::spool::Op::kPing : k72::spool::Op::kStartDoc));
                // Three descriptors beside the frame's head.
                uint8_t head[4] = {static_cast<uint8_t>(ping.bytes().size()), 0, 0, 0};
                iovec iov{head, sizeof head};
                alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
                msghdr msg{};
                msg.msg_iov = &iov;
                msg.msg_iovlen = 1;
                msg.msg_control = control;
                msg.msg_controllen = sizeof control;
                cmsghdr* c = CMSG_FIRSTHDR(&msg);
                c->cmsg_level = SOL_SOCKET;
                c->cmsg_type = SCM_RIGHTS;
                c->cmsg_len = CMSG_LEN(3 * sizeof(int));
                int fds[3] = {null, null, null};
                std::memcpy(CMSG_DATA(c), fds, sizeof fds);
                if (::sendmsg(fd, &msg, MSG_NOSIGNAL) != sizeof head) return 2;
                if (::send(fd, ping.bytes().data(), ping.bytes().size(), MSG_NOSIGNAL) !=
                    static_cast<ssize_t>(ping.bytes().size()))
                  return 3;
                std::vector<uint8_t> reply;
                if (!k72::spool::recv_frame(fd, reply)) return 4;
              }
              ::close(fd);
              return 0;
            }),
            0);
  EXPECT_TRUE(wait_until([&] { return open_descriptors(spooler_.pid()) <= before + 4; }))
      << open_descriptors(spooler_.pid()) - before << " descriptors more than before";
}

TEST_F(SpoolerPlainUser, HeadersAloneHoldNoMemoryAndConnectionsAreCapped) {
  const long rss_before = resident_kb(spooler_.pid());
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    if (::setgid(kPlainUser) != 0 || ::setuid(kPlainUser) != 0) ::_exit(100);
    // Connections that each announce the largest frame and send 8 bytes
    // of it, and more connections than one user may hold.
    std::vector<int> held;
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
      int fd = connect_to(socket());
      if (fd < 0) {
        ++refused;
        continue;
      }
      uint32_t n = k72::spool::kMaxFrame;
      uint8_t head[12] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24), 1, 2, 3, 4, 5, 6, 7, 8};
      if (::send(fd, head, sizeof head, MSG_NOSIGNAL) != sizeof head) ++refused;
      held.push_back(fd);
    }
    // The service drops the ones beyond the user's share.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int fd : held) {
      pollfd p{fd, POLLIN, 0};
      char c;
      if (::poll(&p, 1, 0) == 1 && ::recv(fd, &c, 1, MSG_DONTWAIT) == 0) ++refused;
    }
    char r = static_cast<char>(refused > 0 ? 1 : 0);
    [[maybe_unused]] auto w = ::write(ready[1], &r, 1);
    char c;
    [[maybe_unused]] auto k = ::read(release[0], &c, 1);  // holds them until the parent is done
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char refused = 0;
  ASSERT_EQ(::read(ready[0], &refused, 1), 1);
  EXPECT_EQ(refused, 1) << "every connection beyond the user's share was kept";
  // The service stays small and answers its administrator at once.
  EXPECT_LT(resident_kb(spooler_.pid()) - rss_before, 64 * 1024);
  auto t0 = std::chrono::steady_clock::now();
  std::vector<k72::spooler::Port> ports;
  EXPECT_EQ(k72::spooler::list_ports(ports), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  ::close(release[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
}

TEST_F(SpoolerPlainUser, TheRegistryIsNotReadableByOtherUsers) {
  // The service wrote the registry (the default driver); root writes its own hive.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Secret", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const BYTE mark[] = {'r', 0, 0, 0};
  ASSERT_EQ(RegSetValueExW(key, u"who", 0, REG_BINARY, mark, 4), ERROR_SUCCESS);
  RegCloseKey(key);
  for (const char* name : {"registry.db", "registry.db-wal", "registry.db-shm"}) {
    struct stat st {};
    ASSERT_EQ(::stat((root_.path() / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  EXPECT_EQ(as_plain_user([] {
              HKEY k = nullptr;
              return RegOpenKeyExW(HKEY_USERS, u"0\\Software\\Secret", 0, KEY_READ, &k) == ERROR_SUCCESS ? 1 : 0;
            }),
            0);
}

}  // namespace
