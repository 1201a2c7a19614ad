// Recorded jobs (K72EMF) on any bytes through the job player and the
// stand-in driver gdi_test_driver: the input is a spool file, played by
// k72::gdi::play_recorded_job in this process as the spooler plays it, the
// driver's writes taken by a stand-in port. Nothing may read outside the
// recording, crash or leak; a complete recording is either played or
// refused before anything reaches the port, and played while it is being
// spooled it ends the same way.
//
// The player finds its printer and driver through the spooler, so the
// process runs its own k72spoold on a private root with two queues of the
// stand-in driver: "Q" takes text as outlines, "QB" as glyph bits. Without
// libFuzzer: `gdi_player_fuzz --write-seeds DIR` prints documents through
// an application's device context on the paused queue and keeps their
// spool files as seeds; anything else replays seeds and mutations of them.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "k72/gdi.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "k72test/spooler_process.h"
#include "win/windows.h"
#include "win/wingdi.h"
#include "win/winspool.h"

extern "C" const char* __lsan_default_suppressions() {
  // Fontconfig keeps its configuration and caches for the whole process.
  return "leak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "gdi_player_fuzz: %s\n", what.c_str());
  std::abort();
}

constexpr DWORD kPageSize = 48;  // the stand-in driver's surface: small pages play fast
constexpr DWORD kGlyphBits = 1;  // FO_GLYPHBITS

// The spooler runs under a keeper: a child of this process that starts
// k72spoold, waits until this process has gone (its end of a pipe closes on
// any exit, a crash or a kill included; libFuzzer often ends without
// destructors) and then stops the spooler and removes the root. Between its
// fork and its exec calls it makes only async-signal-safe calls.
struct Setup {
  std::filesystem::path root;
  int keeper_pipe = -1;
  pid_t keeper = -1;
  ~Setup() {
    if (keeper_pipe >= 0) ::close(keeper_pipe);
    if (keeper > 0) ::waitpid(keeper, nullptr, 0);
  }
};

void pause_briefly() {
  timespec t{0, 10'000'000};
  ::nanosleep(&t, nullptr);
}

[[noreturn]] void keep(int pipe_in, const std::string& program, std::vector<char*>& spooler_argv,
                       std::vector<char*>& rm_argv) {
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGTERM, SIG_IGN);
  ::signal(SIGHUP, SIG_IGN);
  pid_t spooler = ::fork();
  if (spooler == 0) {
    ::close(pipe_in);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    ::execv(program.c_str(), spooler_argv.data());
    ::_exit(127);
  }
  char c;
  ssize_t n;
  do {
    n = ::read(pipe_in, &c, 1);
  } while (n > 0 || (n < 0 && errno == EINTR));
  if (spooler > 0) {
    ::kill(spooler, SIGTERM);
    int waited = 0;
    while (::waitpid(spooler, nullptr, WNOHANG) == 0) {
      if (++waited == 1000) {  // 10 s
        ::kill(spooler, SIGKILL);
        ::waitpid(spooler, nullptr, 0);
        break;
      }
      pause_briefly();
    }
  }
  ::execv("/bin/rm", rm_argv.data());
  ::_exit(127);
}

void start_spooler(Setup& s) {
  std::string program = k72test::SpoolerProcess::program().string(), root = s.root.string();
  std::string root_option = "--root", rm = "rm", force = "-rf", end = "--";
  std::vector<char*> spooler_argv{program.data(), root_option.data(), root.data(), nullptr};
  std::vector<char*> rm_argv{rm.data(), force.data(), end.data(), root.data(), nullptr};
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) fail("no pipe");
  s.keeper = ::fork();
  if (s.keeper < 0) fail("fork failed");
  if (s.keeper == 0) {
    ::close(fds[1]);
    keep(fds[0], program, spooler_argv, rm_argv);
  }
  ::close(fds[0]);
  s.keeper_pipe = fds[1];
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!k72test::SpoolerProcess::answers(s.root)) {
    if (std::chrono::steady_clock::now() > until || ::waitpid(s.keeper, nullptr, WNOHANG) != 0)
      fail("the spooler does not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void add_queue(const char16_t* queue, DWORD glyph_mode) {
  std::u16string name = queue, port = u"FILE1", driver = u"K72 Test Driver";
  PRINTER_INFO_2W info{};
  info.pPrinterName = name.data();
  info.pPortName = port.data();
  info.pDriverName = driver.data();
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (!h) fail("AddPrinterW " + std::to_string(GetLastError()));
  std::u16string page_size = u"TestPageSize", mode = u"TestGlyphMode";
  DWORD size = kPageSize;
  if (SetPrinterDataW(h, page_size.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&size), 4) != 0 ||
      (glyph_mode && SetPrinterDataW(h, mode.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&glyph_mode), 4) != 0))
    fail("SetPrinterDataW");
  ClosePrinter(h);
}

void start(Setup& s) {
  if (!std::getenv("K72_BUILD_DIR")) {
    auto exe = std::filesystem::read_symlink("/proc/self/exe");
    ::setenv("K72_BUILD_DIR", exe.parent_path().parent_path().c_str(), 1);
  }
  ::setenv("K72_TIME_SCALE", "0.01", 0);
  ::unsetenv("K72_GDI_TEST_DIR");  // the stand-in driver writes no logs or pages
  char tmpl[] = "/tmp/k72-gdi-fuzz-XXXXXX";
  if (!::mkdtemp(tmpl)) fail("no temporary root");
  s.root = tmpl;
  ::setenv("K72_ROOT", tmpl, 1);
  start_spooler(s);
  std::u16string name = u"K72 Test Driver",
                 drv = k72::to_utf16(std::string(std::getenv("K72_BUILD_DIR")) + "/lib/gdi_test_driver.so"),
                 data = u"test.dat", ui = u"test_ui.so";
  DRIVER_INFO_2W driver{3, name.data(), nullptr, drv.data(), data.data(), ui.data()};
  if (!AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver))) fail("AddPrinterDriverW");
  if (k72::spooler::add_port({"FILE1", "file", (s.root / "out.prn").string()}) != 0) fail("add_port");
  add_queue(u"Q", 0);
  add_queue(u"QB", kGlyphBits);
}

Setup& setup() {
  static Setup s;
  static bool started = (start(s), true);
  (void)started;
  return s;
}

uint32_t last_result = 0;  // the last input's first failure, 0 when it played everywhere

// A spool file grows by this many bytes per wait while it is being spooled:
// records arrive in pieces.
constexpr uint64_t kSpoolStep = 61;

struct Played {
  uint32_t result;
  std::string sent;  // what the driver wrote to its printer
};

// One play of the file on a queue, complete or as if still being spooled.
Played play(const std::filesystem::path& file, uint64_t size, const char16_t* queue, bool streaming) {
  Played out{0, {}};
  k72::gdi::PlayJob job;
  job.id = 1;
  job.printer = queue;
  job.document = u"fuzz";
  job.spool_file = file;
  job.write = [&](const uint8_t* data, size_t n) {
    out.sent.append(reinterpret_cast<const char*>(data), n);
    return true;
  };
  job.read = [](uint8_t*, uint32_t, uint32_t* got) {
    *got = 0;
    return false;
  };
  job.cancelled = [] { return false; };
  if (streaming)
    job.wait_spooled = [size](uint64_t have) {
      uint64_t now = std::min(size, have + kSpoolStep);
      return k72::gdi::Spooled{now, now == size};
    };
  out.result = k72::gdi::play_recorded_job(job);
  return out;
}

}  // namespace

// Each input plays complete on both queues and, on the first, as if it were
// still being spooled. A complete recording that is refused reaches nobody;
// played as it is spooled it may print pages before its fault, but it ends
// in the same way: printed with the same output, or failed (with the same
// error when the recording itself was well formed).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Setup& s = setup();
  auto file = s.root / "input.spl";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) fail("cannot write the input");
  }
  Played whole = play(file, size, u"Q", false);
  last_result = whole.result;
  if (whole.result == ERROR_INVALID_DATA) {
    if (!whole.sent.empty()) fail("a refused recording reached the port");
  } else {
    Played bits = play(file, size, u"QB", false);
    if (!last_result) last_result = bits.result;
  }
  Played spooling = play(file, size, u"Q", true);
  if (!last_result) last_result = spooling.result;
  if ((whole.result == 0) != (spooling.result == 0) || (whole.result == 0 && whole.sent != spooling.sent) ||
      (whole.result != ERROR_INVALID_DATA && whole.result != spooling.result))
    fail("played complete: " + std::to_string(whole.result) + ", while spooled: " +
         std::to_string(spooling.result));
  return 0;
}

#ifndef K72_LIBFUZZER
#include "k72test/fuzz_replay.h"

namespace {

int seed_failure(const std::string& what) {
  std::fprintf(stderr, "gdi_player_fuzz: no seeds: %s (error %u)\n", what.c_str(), GetLastError());
  return 1;
}

// Documents printed through an application's device context on the paused
// queue: their spool files are real recordings.
int write_seeds(const char* dir) {
  Setup& s = setup();
  std::u16string queue = u"Q";
  HANDLE q = nullptr;
  PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(queue.data(), &q, &admin) || !SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_PAUSE))
    return seed_failure("the queue does not pause");
  ClosePrinter(q);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 3;
  bmi.bmiHeader.biHeight = 2;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  std::vector<uint8_t> bits = {0, 0, 0, 255, 255, 255, 128, 128, 128, 0, 0, 0,
                               0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
  for (int doc = 0; doc < 3; ++doc) {
    HDC dc = CreateDCW(nullptr, u"Q", nullptr, nullptr);
    if (!dc) return seed_failure("CreateDCW");
    DOCINFOW di{sizeof(DOCINFOW), u"seed", nullptr, nullptr, 0};
    if (StartDocW(dc, &di) <= 0) return seed_failure("StartDocW");
    for (int page = 0; page <= doc; ++page) {
      StartPage(dc);
      HBRUSH brush = CreateSolidBrush(RGB(40 * page, 200, 30));
      HGDIOBJ old = SelectObject(dc, brush);
      PatBlt(dc, 0, 0, kPageSize, kPageSize, PATCOPY);
      SelectObject(dc, old);
      DeleteObject(brush);
      if (doc >= 1) StretchDIBits(dc, 4, 4, 12, 8, 0, 0, 3, 2, bits.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
      if (doc >= 2) TextOutW(dc, 3, 4, u"Hg", 2);
      EndPage(dc);
    }
    EndDoc(dc);
    DeleteDC(dc);
  }
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(s.root / "spool"))
    if (entry.path().extension() == ".spl") {
      std::error_code ec;
      std::filesystem::copy_file(entry.path(), std::filesystem::path(dir) / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) return seed_failure("cannot copy " + entry.path().string());
      // A seed is a recording the player plays through to the end.
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      if (last_result != 0) {
        std::fprintf(stderr, "gdi_player_fuzz: seed %s plays with error %u\n", entry.path().c_str(), last_result);
        return 1;
      }
      ++n;
    }
  return n == 3 ? 0 : seed_failure(std::to_string(n) + " spool files instead of 3");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-seeds") == 0) return write_seeds(argv[2]);
  return k72test::fuzz_replay(argc, argv);
}
#endif
