// The service against malformed requests: it answers or drops the
// connection, never crashes, and keeps its state.
#include <random>

#include "k72/spool_protocol.h"
#include "spooler_test_util.h"
#include "win/winreg.h"

using namespace spooltest;

namespace {

int connect_to(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  return fd;
}

class SpoolerProtocol : public SpoolerFixture {};

TEST_F(SpoolerProtocol, GarbageFramesLeaveTheServiceWhole) {
  add_port("USB001", "file", path("out.prn"));
  HANDLE q = add_printer(u"Q", u"USB001");
  DWORD v = 42;
  std::u16string name = u"kept";
  ASSERT_EQ(SetPrinterDataW(q, name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4), DWORD(ERROR_SUCCESS));
  std::string sock = (root_.path() / "run" / "spooler.sock").string();

  std::mt19937 rng(7);
  auto bytes = [&](size_t n) {
    std::vector<uint8_t> b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
  };
  // Valid operations with random or cut-short fields, and random numbers.
  for (int i = 0; i < 300; ++i) {
    int fd = connect_to(sock);
    for (int k = 0; k < 4; ++k) {
      k72::spool::Writer w;
      uint32_t op = i % 3 == 0 ? static_cast<uint32_t>(rng()) : 1 + static_cast<uint32_t>(rng() % 40);
      if (op == static_cast<uint32_t>(k72::spool::Op::kShutdown)) continue;  // a valid request, obeyed
      w.u32(op);
      auto tail = bytes(rng() % 64);
      std::vector<uint8_t> frame = w.bytes();
      frame.insert(frame.end(), tail.begin(), tail.end());
      if (!k72::spool::send_frame(fd, frame)) break;
      std::vector<uint8_t> reply;
      if (!k72::spool::recv_frame(fd, reply)) break;
    }
    ::close(fd);
  }
  // A length beyond the limit, and a frame cut off mid-way.
  for (uint32_t len : {0xFFFFFFFFu, 100u}) {
    int fd = connect_to(sock);
    uint8_t head[4] = {uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), uint8_t(len >> 24)};
    ASSERT_EQ(::write(fd, head, 4), 4);
    // The service may already have dropped a length beyond the limit, so
    // the rest of the frame need not arrive.
    (void)::send(fd, "abc", 3, MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    char c;
    EXPECT_LE(::read(fd, &c, 1), 0);  // dropped, no reply
    ::close(fd);
  }

  EXPECT_TRUE(k72test::SpoolerProcess::answers(root_.path()));
  DWORD type = 0, got = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(q, name.data(), &type, reinterpret_cast<LPBYTE>(&got), 4, &needed), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(got, 42u);
  ClosePrinter(q);
}

TEST(SpoolerWire, ReaderStaysInsideItsFrame) {
  k72::spool::Writer w;
  w.u32(7).str(u"name").blob(std::vector<uint8_t>{1, 2, 3}).opt(static_cast<const char16_t*>(nullptr));
  const auto& full = w.bytes();
  for (size_t cut = 0; cut < full.size(); ++cut) {
    k72::spool::Reader r(std::span(full.data(), cut));
    r.u32();
    r.str();
    r.blob();
    r.opt();
    EXPECT_FALSE(r.ok()) << cut;
  }
  k72::spool::Reader r(full);
  EXPECT_EQ(r.u32(), 7u);
  EXPECT_EQ(r.str(), u"name");
  EXPECT_EQ(r.blob(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(r.opt(), std::nullopt);
  EXPECT_TRUE(r.ok() && r.at_end());
  // A string length that claims more than the frame holds.
  std::vector<uint8_t> lying = {0xff, 0xff, 0xff, 0x7f, 'a', 0};
  k72::spool::Reader liar(lying);
  liar.str();
  EXPECT_FALSE(liar.ok());
}

}  // namespace
