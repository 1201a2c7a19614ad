// End-to-end figures of the print path on a private root: k72print of an
// image to the printer emulator through the spooler, the driver and the
// language monitor, and the playback's scaling of a page. Figures are
// printed with their targets, never asserted.
//
//   k72-print-bench [--reps N] [--smoke]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "k72/gdi_render.h"
#include "k72test/emulator_process.h"
#include "k72test/programs.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"
#include "test_images.h"
#include "win/windows.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Handed to posix_spawn, so k72print inherits the K72_TIME_SCALE and K72_BUILD_DIR that main puts
// into the environment.
extern char** environ;

namespace {

// The name contains spaces: set_up wraps it in single quotes inside a command string, while
// print_once passes it bare as one argv element.
constexpr char kQueue[] = "K72 print bench";
// Kept as text because setenv takes a string and the heading prints it unchanged.
constexpr char kTimeScale[] = "0.001";
// The image: the driver's whole page area, as a photo scaled to the disc.
constexpr int kImageWidth = 2040, kImageHeight = 2048;
// The length of the job whose peak memory is compared with the one-page runs; --smoke replaces it
// with 2.
constexpr int kLongJobPages = 20;
constexpr double kPrintStartTargetS = 0.5;
// The playback's page scaling: the image onto the default disc.
constexpr int kDiscSide = 1890;

// A non-empty K72_BUILD_DIR wins. Otherwise the folder is found from the running program by
// dropping two path parts, so /b/bin/k72-print-bench gives /b.
fs::path build_dir() {
  if (const char* b = std::getenv("K72_BUILD_DIR"); b && *b) return b;
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}

const char* met(bool ok) { return ok ? "met" : "NOT MET"; }

// A folder that does not exist yet counts as 0, because the error_code form of directory_iterator
// then yields the end iterator instead of throwing.
size_t entries(const fs::path& dir) {
  std::error_code ec;
  size_t n = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir, ec)) ++n;
  return n;
}

struct Run {
  bool ok = false;
  // Negative means not seen yet; print_once keeps polling the folder while it is, and a run that
  // ends that way is not ok.
  double print_start_s = -1;  // from the start of k72print to the printer's print start
  long peak_rss_kib = 0;      // k72print's
  std::string failure;
};

// One k72print of the image `pages` times; the print start is seen as the
// first picture file the emulator makes (it makes it when a print starts).
Run print_once(const fs::path& image, int pages, const fs::path& prints) {
  Run r;
  const std::string program = (build_dir() / "bin/k72print").string();
  std::vector<std::string> args{program, "--printer", kQueue};
  for (int i = 0; i < pages; ++i) args.push_back(image.string());
  // The pointers refer into the strings of args, so args must be complete before this loop; a
  // later push_back could move the strings.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // Taken before the spawn, so pictures left by earlier runs in the same folder do not count as
  // this run's start.
  const size_t before = entries(prints);
  const auto t0 = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    r.failure = "cannot start " + program;
    return r;
  }
  int status = 0;
  rusage usage{};
  // Until the start is seen, the loop polls both the folder and the child, so the measured time is
  // no finer than the 500 microsecond sleep plus the cost of a folder scan. Once it is seen, wait4
  // blocks until k72print ends.
  for (;;) {
    if (r.print_start_s < 0 && entries(prints) > before)
      r.print_start_s = std::chrono::duration<double>(Clock::now() - t0).count();
    // wait4 is used because it also returns the resource usage of this one child, so the peak is
    // not mixed with that of earlier runs. Linux reports ru_maxrss in KiB.
    const pid_t done = wait4(pid, &status, r.print_start_s < 0 ? WNOHANG : 0, &usage);
    if (done == pid) break;
    if (done < 0) {
      r.failure = "lost k72print";
      return r;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  r.peak_rss_kib = usage.ru_maxrss;
  // A clean exit is not enough: without an observed print start there is no figure to report, so
  // the run counts as failed.
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && r.print_start_s >= 0;
  if (!r.ok) r.failure = "k72print ended with status " + std::to_string(status);
  return r;
}

// Sorts its own copy, so the caller's order stays. An even count takes the upper middle value: for
// 1, 2, 3, 4 the index is 2 and the result 3.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The playback's stretch of the image onto the disc, best of reps.
double stretch_ms(const std::vector<uint8_t>& bgr, int reps) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = kImageWidth;
  // A negative height marks the rows as top-down, matching the order of bgr.
  h.biHeight = -kImageHeight;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  // DIB rows are padded to four bytes while bgr has none, hence the copy row by row below. At this
  // width a row is 6120 bytes, already a multiple of four.
  const size_t stride = k72::gdi::dib_stride(h);
  std::vector<uint8_t> bits(stride * kImageHeight);
  for (int y = 0; y < kImageHeight; ++y)
    std::copy_n(&bgr[static_cast<size_t>(y) * kImageWidth * 3], kImageWidth * 3, &bits[y * stride]);
  HBITMAP hbm = EngCreateBitmap(SIZEL{kDiscSide, kDiscSide}, 3 * kDiscSide, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  k72::gdi::StretchDib op;
  op.w_dest = op.h_dest = kDiscSide;
  op.w_src = kImageWidth;
  op.h_src = kImageHeight;
  op.mode = HALFTONE;
  op.header = &h;
  op.bits = bits.data();
  op.bits_size = bits.size();
  // A start value far above a real time, so the first repetition replaces it. It would be returned
  // as it is for reps below 1; main passes at least 3.
  double best = 1e9;
  for (int i = 0; i < reps; ++i) {
    const auto t0 = Clock::now();
    k72::gdi::stretch_dib(so, op);
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  EngUnlockSurface(so);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  return best;
}

// Prepares the private root in order: folders, colour package, emulator, spooler, then the port
// and the queue that names it. The first failing step fills error and ends the set-up; what was
// already started stays with the objects main owns.
bool set_up(const k72test::TempRoot& root, k72test::EmulatorProcess& emulator, k72test::SpoolerProcess& spooler,
            std::string& error) {
  WCHAR path[MAX_PATH];
  for (int folder : {CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES})
    if (SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, 0, path) != S_OK)
      return error = "cannot make the root's folders", false;
  k72test::ProgramResult pack = k72test::run("k72ctl", "colorpack install");
  if (pack.status != 0) return error = "colorpack install: " + pack.out, false;
  // The emulator and the USB001 port get this same socket path, which is what joins the two.
  const fs::path sock = root.path() / "emu.sock";
  if (!emulator.start(sock, root.path() / "emu-state", {}, &error)) return false;
  if (!spooler.start(&error)) return false;
  k72test::ProgramResult port = k72test::run("k72ctl", "port add USB001 --socket " + k72test::quoted(sock));
  if (port.status != 0) return error = "port add: " + port.out, false;
  k72test::ProgramResult queue =
      k72test::run("k72ctl", std::string("printer add '") + kQueue + "' --port USB001 --monitor vorn_dralo_mn");
  if (queue.status != 0) return error = "printer add: " + queue.out, false;
  return true;
}

}  // namespace

// Returns 2 for bad arguments and 1 when set-up or a print fails. A missed target is only printed,
// so the result is still 0.
int main(int argc, char** argv) {
  int reps = 3;
  int long_pages = kLongJobPages;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--reps" && i + 1 < argc) {
      // atoi gives 0 for text that is not a number, and max raises that to one repetition.
      reps = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--smoke") {
      // Arguments apply in order, so "--smoke --reps 5" runs five repetitions with a two-page long
      // job.
      reps = 1;
      long_pages = 2;
    } else {
      std::fprintf(stderr, "usage: k72-print-bench [--reps N] [--smoke]\n");
      return 2;
    }
  }
  // Both variables must be set before the first child starts, since children copy the environment
  // then. The time scale replaces the caller's value; the build folder keeps one already set.
  setenv("K72_TIME_SCALE", kTimeScale, 1);
  setenv("K72_BUILD_DIR", build_dir().c_str(), 0);

  // Locals are destroyed in reverse order, so the root must be declared before the emulator and
  // the spooler that work inside it.
  k72test::TempRoot root;
  k72test::EmulatorProcess emulator;
  k72test::SpoolerProcess spooler(root.path());
  std::string error;
  if (!set_up(root, emulator, spooler, error)) {
    std::fprintf(stderr, "k72-print-bench: %s\n", error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bgr = k72print_test::pattern_bgr(kImageWidth, kImageHeight, 3);
  const fs::path image = root.path() / "photo.png";
  if (!k72print_test::write_png(image, kImageWidth, kImageHeight, bgr)) {
    std::fprintf(stderr, "k72-print-bench: cannot write %s\n", image.c_str());
    return 1;
  }
  const fs::path prints = root.path() / "emu-state" / "prints";
  // Rows are rounded up to four bytes: 6120 bytes times 2048 rows is 12,533,760 bytes, or 12240
  // KiB.
  const double decoded_kib = static_cast<double>(((kImageWidth * 3 + 3) & ~3) * kImageHeight) / 1024.0;

  std::printf("End to end, k72print of a %d x %d PNG to the emulator, K72_TIME_SCALE=%s, %s:\n", kImageWidth,
              kImageHeight, kTimeScale, build_dir().c_str());
  std::vector<double> starts;
  long one_page_rss = 0;
  for (int i = 0; i < reps; ++i) {
    Run r = print_once(image, 1, prints);
    if (!r.ok) {
      std::fprintf(stderr, "k72-print-bench: %s\n", r.failure.c_str());
      return 1;
    }
    starts.push_back(r.print_start_s);
    // The highest one-page peak is the baseline, so ordinary variation between runs is not charged
    // to the long job.
    one_page_rss = std::max(one_page_rss, r.peak_rss_kib);
  }
  const double start_s = median(starts);
  std::printf("  time to the print start (median of %d)  %6.3f s   (target <= %.1f s)  %s\n", reps, start_s,
              kPrintStartTargetS, met(start_s <= kPrintStartTargetS));

  // Holding every decoded page would add 19 images over the one-page run with the default 20
  // pages; the target allows one.
  Run long_job = print_once(image, long_pages, prints);
  if (!long_job.ok) {
    std::fprintf(stderr, "k72-print-bench: %s\n", long_job.failure.c_str());
    return 1;
  }
  // Signed, since the long job may peak below the baseline; a negative difference meets the
  // target.
  const double above_kib = static_cast<double>(long_job.peak_rss_kib - one_page_rss);
  std::printf("  k72print peak memory: 1 page %ld KiB, %d pages %ld KiB\n", one_page_rss, long_pages,
              long_job.peak_rss_kib);
  std::printf("  %d pages above 1 page  %8.0f KiB   (target <= one decoded image, %.0f KiB)  %s\n", long_pages,
              above_kib, decoded_kib, met(above_kib <= decoded_kib));
  std::printf("  time to the print start of the %d-page job  %6.3f s\n", long_pages, long_job.print_start_s);

  // The stretch is repeated at least three times even with --smoke, as its figure is the best time
  // and not a median.
  const double ms = stretch_ms(bgr, std::max(reps, 3));
  std::printf("\nPlayback: HALFTONE stretch %d x %d -> %d x %d  %6.1f ms\n", kImageWidth, kImageHeight,
              kDiscSide, kDiscSide, ms);
  k72test::EmulatorProcess::wait_for_pictures(root.path() / "emu-state");
  return 0;
}
