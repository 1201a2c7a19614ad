// The program: socket and pseudo-terminal endpoints, the command log, the
// scaled platform clock, and the state folder across a restart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "harness.h"
#include "status_codes.h"

namespace k72emu::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the built emulator as a child process and talks to it as a host would, through a Unix
// socket or a pseudo-terminal. Emulator starts and stops the child; connect_socket and exchange
// carry the bytes. The constructor returns before the child is ready, so each test first retries
// until the endpoint is there. Platform times are scaled by 0.01, while the sleeps and timeouts
// here are real time.
fs::path program() {
  const char* b = std::getenv("K72_BUILD_DIR");
  // Without K72_BUILD_DIR the path is relative to the folder the test runs in.
  return fs::path(b ? b : ".") / "bin" / "k72-emulator";
}

class Emulator {
 public:
  Emulator(const fs::path& dir, std::vector<std::string> args) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("K72_TIME_SCALE", "0.01", 1);
      std::vector<std::string> all = {program().string(), "--state", dir.string()};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      // argv points into the strings of all, so all must be complete before this loop: a later
      // push_back could move them. execv needs the closing null pointer.
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  // Also ends the child when a failed ASSERT leaves the test early; after an explicit stop it does
  // nothing.
  ~Emulator() { stop(); }
  // Returns the child's exit code, or -1 if it was ended by a signal or there is no child. A
  // result of 0 therefore shows that the program handled SIGTERM and left normally; 127 means that
  // execv failed.
  int stop() {
    // Keeps a pid of -1, from a failed fork or an earlier stop, away from kill, which would take
    // it as every process the caller may signal.
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

 private:
  pid_t pid_ = -1;
};

int connect_socket(const fs::path& path) {
  // Up to 200 tries 10 ms apart, about two seconds, with a new socket each time because a failed
  // connect leaves the old one in an unspecified state. The caller closes the returned descriptor;
  // -1 means that nobody listened.
  for (int i = 0; i < 200; ++i) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    ::close(fd);
    std::this_thread::sleep_for(10ms);
  }
  return -1;
}

// Writes out, then reads until want bytes are in. The result is shorter after two seconds of
// silence, at end of file or on an error, so callers check the size. With want 0 nothing is read,
// which suits commands without a reply.
std::vector<uint8_t> exchange(int fd, const std::vector<uint8_t>& out, std::size_t want) {
  EXPECT_EQ(::write(fd, out.data(), out.size()), static_cast<ssize_t>(out.size()));
  std::vector<uint8_t> in;
  while (in.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) break;
    uint8_t buf[4096];
    // Never takes more than want, so later bytes stay queued for the next exchange.
    ssize_t n = ::read(fd, buf, std::min(sizeof buf, want - in.size()));
    if (n <= 0) break;
    in.insert(in.end(), buf, buf + n);
  }
  return in;
}

uint16_t code_of(const std::vector<uint8_t>& s) { return s.size() == 4 ? uint16_t(s[2] << 8 | s[3]) : 0xFFFF; }

fs::path fresh(const char* name) {
  fs::path d = fs::temp_directory_path() / ("k72emu-" + std::string(name) + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  // The folder must exist before the emulator starts, because tests put the scenario file in it.
  fs::create_directories(d);
  return d;
}

std::string read_text(const fs::path& f) {
  std::ifstream in(f);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(EmulatorProgram, SocketHostPrintsOnTheScaledClockAndTheStateOutlivesTheProgram) {
  const fs::path dir = fresh("prog");
  const fs::path sock = dir / "printer.sock";
  {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // emulator reads it.
    std::ofstream(dir / "scenario.json") << R"({"printer": {"serial": 555111},
        "timings": {"print_panel_ms": 10000},
        "faults": [{"poll": 1, "status": "0x8002", "polls": 1}]})";
  }
  Emulator emu(dir / "state", {"--socket", sock.string(), "--scenario", (dir / "scenario.json").string()});
  int fd = connect_socket(sock);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(code_of(exchange(fd, bytes("R000000"), 4)), 0x8002);
  // Four panels of 10000 platform ms each: 400 ms at scale 0.01.
  std::vector<uint8_t> page = cat({kImageSize, plane_block(0, 0), plane_block(1, 0),
                                   plane_block(2, 0), plane_block(3, 0x80)});
  exchange(fd, page, 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(code_of(exchange(fd, cat({bytes("M100002"), {0xEE, 0x82}, bytes("R000000")}), 4)),
            code::printing);
  std::this_thread::sleep_for(200ms);
  // On a loaded machine the sleep may overrun the 400 ms print, so the check is made only within
  // 380 ms of the start. After the next sleep at least 450 ms have passed and the print must be
  // over.
  if (std::chrono::steady_clock::now() - started < 380ms) {
    EXPECT_EQ(code_of(exchange(fd, bytes("R000000"), 4)), code::printing);
  }
  std::this_thread::sleep_for(250ms);
  EXPECT_EQ(code_of(exchange(fd, bytes("R000000"), 4)), 0);
  ::close(fd);

  // A second connection: a raw exchange that writes a memo record, waiting
  // while the printer is busy as hosts must.
  fd = connect_socket(sock);
  std::vector<uint8_t> rec(512, 0x42);
  auto wait_ready = [&] {
    // Gives up after 100 polls, so a printer that stays busy fails the later checks instead of
    // hanging the test.
    for (int i = 0; i < 100 && code_of(exchange(fd, bytes("R000000"), 4)) == code::busy_write; ++i)
      std::this_thread::sleep_for(5ms);
  };
  exchange(fd, bytes("F000000"), 0);
  wait_ready();
  exchange(fd, cat({bytes("F100007"), rec}), 0);
  wait_ready();
  ::close(fd);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(emu.stop(), 0);

  EXPECT_TRUE(fs::exists(dir / "state" / "prints" / "0001.png"));
  const std::string log = read_text(dir / "state" / "commands.log");
  // Each line is a command and its parameter byte count. A plane counts 4 size bytes plus 2040 x
  // 2048 = 4177920, which makes 4177924.
  EXPECT_NE(log.find("S010004 4\nM009999 4177924\nM019999 4177924\nM029999 4177924\n"
                     "M039999 4177924\nM100002 2\nR000000 0\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("F100007 512\n"), std::string::npos);

  // Started without the scenario, so the serial number checked below can only come from the state
  // folder.
  Emulator again(dir / "state", {"--socket", sock.string()});
  fd = connect_socket(sock);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(exchange(fd, bytes("F200007"), 512), rec);
  auto serial = exchange(fd, bytes("R800000"), 8);
  EXPECT_EQ(std::string(serial.begin() + 1, serial.begin() + 7), "555111");
  auto c = exchange(fd, bytes("R020000"), 30);
  ASSERT_EQ(c.size(), 30u);
  EXPECT_EQ(c[4], 99);
  ::close(fd);
  EXPECT_EQ(again.stop(), 0);
  fs::remove_all(dir);
}

TEST(EmulatorProgram, PseudoTerminalStandsInForACharacterDevice) {
  const fs::path dir = fresh("pty");
  const fs::path dev = dir / "lp0";
  Emulator emu(dir / "state", {"--device", dev.string()});
  for (int i = 0; i < 200 && !fs::exists(dev); ++i) std::this_thread::sleep_for(10ms);
  // O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
  int fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(exchange(fd, bytes("R010000"), 28).size(), 28u);
  EXPECT_EQ(code_of(exchange(fd, bytes("X000000R000000"), 4)), code::unknown_command);
  ::close(fd);
  // Closing the device ends the "connection": the refusal is gone.
  std::this_thread::sleep_for(100ms);
  fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(code_of(exchange(fd, bytes("R000000"), 4)), 0);
  ::close(fd);
  EXPECT_EQ(emu.stop(), 0);
  EXPECT_FALSE(fs::exists(dev));
  fs::remove_all(dir);
}

TEST(EmulatorProgram, BadScenarioStopsWithAClearMessage) {
  const fs::path dir = fresh("badscen");
  { std::ofstream(dir / "s.json") << R"({"printer": {"colour": 1}})"; }
  std::string cmd = program().string() + " --state " + (dir / "state").string() + " --socket " +
                    (dir / "s.sock").string() + " --scenario " + (dir / "s.json").string() +
                    " 2>" + (dir / "err").string();
  // system returns only when the command has ended, so the emulator must quit by itself on the bad
  // key.
  EXPECT_NE(std::system(cmd.c_str()), 0);
  EXPECT_NE(read_text(dir / "err").find("colour"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace k72emu::test
