// Shared by the tests of the common code: a private platform root per test,
// host paths of Windows paths, and a loopback trace receiver.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "k72/paths.h"
#include "k72test/temp_root.h"
#include "win/windows.h"

namespace commontest {

// A private platform root for each test, with the known folders an
// installed system has.
class TempRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.emplace();
    WCHAR path[MAX_PATH];
    for (int folder : {CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES})
      ASSERT_EQ(SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  }
  void TearDown() override { root_.reset(); }
  std::optional<k72test::TempRoot> root_;
};

inline std::filesystem::path host(const char16_t* windowsPath) {
  auto p = k72::to_host_path(std::u16string_view(windowsPath));
  return p ? *p : std::filesystem::path();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// UTF-16LE bytes of a text.
inline std::string utf16le(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

inline void set_machine_dword(const char16_t* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A TCP listener on 127.0.0.1 that collects trace packets.
class TraceReceiver {
 public:
  // port 0 picks a free port.
  explicit TraceReceiver(uint16_t port = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    EXPECT_EQ(::listen(fd_, 8), 0);
    socklen_t len = sizeof(a);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~TraceReceiver() { ::close(fd_); }
  TraceReceiver(const TraceReceiver&) = delete;
  TraceReceiver& operator=(const TraceReceiver&) = delete;

  uint16_t port() const { return port_; }

  // The bytes of the next connection (up to its close); false when no
  // connection arrives within the wait.
  bool next(std::string* packet, int waitMs = 2000) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, waitMs) != 1) return false;
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return false;
    packet->clear();
    char buf[1024];
    for (;;) {
      pollfd q{c, POLLIN, 0};
      if (poll(&q, 1, waitMs) != 1) break;
      ssize_t n = ::recv(c, buf, sizeof(buf), 0);
      if (n <= 0) break;
      packet->append(buf, static_cast<size_t>(n));
    }
    ::close(c);
    return true;
  }

  // A port on which nothing listens (bound, then released).
  static uint16_t closed_port() {
    TraceReceiver r;
    return r.port();
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// The text of a trace packet (from offset 8 to its NUL).
inline std::u16string packet_text(const std::string& packet) {
  std::u16string text;
  for (size_t i = 8; i + 1 < packet.size(); i += 2) {
    char16_t c = static_cast<char16_t>(static_cast<unsigned char>(packet[i]) |
                                       (static_cast<unsigned char>(packet[i + 1]) << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

}  // namespace commontest
