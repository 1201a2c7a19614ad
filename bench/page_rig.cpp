/*
 * Runs the printer driver inside this process against a private spooler and measures its
 * DrvSendPage call. start() builds the chain once, from the temporary root through spooler, queue
 * and output file to the driver's surface and an open document. After that send_page() can be
 * called repeatedly; it empties the output file, draws the picture on the surface, times the call
 * and checks what came out. The driver's bytes arrive through PrintFile, and State owns the whole
 * chain and takes it down again.
 */
#include "page_rig.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "driver_host.h"
#include "heap_counter.h"
#include "install.h"
#include "k72/spooler.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"
#include "win/shlobj.h"
#include "win/windows.h"
#include "win/winspool.h"

namespace bench {
namespace fs = std::filesystem;

namespace {

constexpr char16_t kQueue[] = u"K72 page bench";
constexpr char16_t kDataKey[] = u"PrinterDriverData";
constexpr char16_t kPackage[] = u"20070417B00";

bool set_dword(HANDLE h, const char16_t* name, DWORD value) {
  return SetPrinterDataExW(h, kDataKey, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

bool set_string(HANDLE h, const char16_t* name, std::u16string value) {
  // The size counts the closing zero as well: a three-character value is stored as (3 + 1) * 2 = 8
  // bytes.
  return SetPrinterDataExW(h, kDataKey, name, REG_SZ, reinterpret_cast<LPBYTE>(value.data()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

// A negative offset or a failed read gives an empty string and a short read a shorter one, so a
// comparison with an expected command simply fails. pread leaves the position at which the
// driver's bytes are written alone.
std::string bytes_at(int fd, off_t offset, size_t n) {
  std::string s(n, '\0');
  const ssize_t got = offset >= 0 ? ::pread(fd, s.data(), n, offset) : -1;
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

// FNV-1a over the file's bytes.
std::uint64_t digest_of(int fd) {
  std::uint64_t h = 14695981039346656037ull;
  std::vector<unsigned char> chunk(1 << 20);
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), at);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) h = (h ^ chunk[i]) * 1099511628211ull;
    at += n;
  }
  return h;
}

// On Linux this is a high-water mark in KiB that does not fall, so a difference of two readings
// shows growth only: a page that stays under an earlier peak adds 0.
long max_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The driver's writes go to the print file, as the service's job stream
// would take them; a print file never answers.
struct PrintFile final : k72::spooler::JobChannel {
  int fd = -1;
  std::uint64_t written = 0;
  bool write(const uint8_t* data, uint32_t size, uint32_t* done) override {
    *done = 0;
    // One write call may take only part of the block, so the loop goes on from *done, which also
    // tells the caller how far a failed write got. The running total grows only when the whole
    // block is out.
    while (*done < size) {
      const ssize_t n = ::write(fd, data + *done, size - *done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      *done += static_cast<uint32_t>(n);
    }
    written += size;
    return true;
  }
  bool read(uint8_t*, uint32_t, uint32_t* got) override {
    *got = 0;
    return false;
  }
};

}  // namespace

struct PageRig::State {
  std::optional<k72test::TempRoot> root;
  std::optional<k72test::SpoolerProcess> spooler;
  fs::path package;
  HANDLE printer = nullptr;
  int out_fd = -1;
  // Borrows out_fd and does not close it; the destructor below does.
  PrintFile file;
  std::unique_ptr<k72::gdi::DriverLibrary> driver;
  std::unique_ptr<k72::gdi::DeviceInstance> device;
  HSURF hsurf = nullptr;
  SURFOBJ* so = nullptr;
  bool doc_started = false;

  // Also runs after a start() that stopped halfway, hence a guard on each step. The order matters:
  // the document ends while the surface is still locked, the surface is disabled while its device
  // exists, and the device goes before the library whose code it uses. A set doc_started or hsurf
  // implies a loaded driver, so driver is not tested again.
  ~State() {
    if (doc_started) driver->get<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(so, 0);
    if (so) EngUnlockSurface(so);
    if (hsurf) driver->get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(device->dhpdev());
    device.reset();
    driver.reset();
    if (printer) ClosePrinter(printer);
    if (out_fd >= 0) ::close(out_fd);
    spooler.reset();
    root.reset();
  }
};

PageRig::PageRig() : s_(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to delete it.
PageRig::~PageRig() = default;

// The surface's width in pixels, or 0 until start() has locked a surface.
int PageRig::page_side() const { return s_->so ? s_->so->sizlBitmap.cx : 0; }

fs::path PageRig::profile() const { return s_->package / "default_cmyk.icc"; }

// To be called once, before send_page(). On failure it fills error and returns false, leaving what
// was already built to State's destructor.
bool PageRig::start(const fs::path& build, std::string& error) {
  State& s = *s_;
  s.root.emplace();
  WCHAR path[MAX_PATH];
  for (int folder : {CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES})
    if (SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, 0, path) != S_OK)
      return error = "cannot make the root's folders", false;
  s.package = colourpack::install_package(build / "share/colourpack" / fs::path(kPackage), error);
  if (s.package.empty()) return false;
  s.spooler.emplace(s.root->path());
  if (!s.spooler->start(&error)) return false;

  // A file endpoint as the port; the job's bytes go to the print file below.
  if (uint32_t e = k72::spooler::add_port({"FILE1:", "file", (s.root->path() / "port.prn").string()}))
    return error = "cannot add the port: " + k72::spooler::error_text(e), false;
  // The queue refers to the port just added, and its name has to match kQueue, by which it is
  // opened next.
  if (uint32_t e = k72::spooler::add_queue({"K72 page bench", "FILE1:", "", "", 0, 0, 0}))
    return error = "cannot add the queue: " + k72::spooler::error_text(e), false;
  std::u16string name = kQueue;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(name.data(), &s.printer, &all)) return error = "cannot open the queue", false;
  // File-out with its stored options, the colour ribbon, the sample
  // package, perceptual conversion through the package's profile.
  if (!set_dword(s.printer, u"FileOut", 1) || !set_dword(s.printer, u"DisableFileout", 1) ||
      !set_dword(s.printer, u"RibbonKind", 1) || !set_dword(s.printer, u"ICMIntent", 0) ||
      !set_dword(s.printer, u"ICCHue", 0) || !set_string(s.printer, u"ColorPackage", kPackage))
    return error = "cannot set the queue's printer data", false;

  const fs::path prn = s.root->path() / "page.prn";
  s.out_fd = ::open(prn.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (s.out_fd < 0) return error = "cannot create " + prn.string(), false;
  // Set before the channel is handed over, since write() would fail on the initial -1.
  s.file.fd = s.out_fd;
  if (!k72::spooler::route_to_channel(s.printer, &s.file))
    return error = "the queue's handle is not a spooler handle", false;

  std::u16string driver_path;
  // Each step runs only if the one before it succeeded, and they share e, so the single test of
  // device covers the path lookup, the load and the enabling.
  uint32_t e = k72::gdi::driver_path_of(s.printer, &driver_path);
  if (!e) s.driver = k72::gdi::DriverLibrary::load(driver_path, &e);
  if (s.driver) s.device = k72::gdi::DeviceInstance::enable(*s.driver, {}, kQueue, s.printer, [] { return false; }, &e);
  if (!s.device) return error = "cannot enable the driver: " + k72::spooler::error_text(e), false;
  s.hsurf = s.driver->get<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(s.device->dhpdev());
  if (!s.hsurf) return error = "the driver gave no surface", false;
  s.so = EngLockSurface(s.hsurf);
  if (!s.so) return error = "the driver's surface cannot be locked", false;
  // Done only if the driver has not tied the surface to a device itself.
  if (!s.so->hdev) EngAssociateSurface(s.hsurf, s.device->hdev(), 0);
  std::u16string doc = u"page bench";
  if (!s.driver->get<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(s.so, doc.data(), 1))
    return error = "DrvStartDoc failed", false;
  // Set only after success, so the destructor does not end a document that was never started. The
  // document stays open across pages.
  s.doc_started = true;
  return true;
}

// Needs a successful start(). The timing and memory figures are filled in even when DrvSendPage
// fails; the digest is set only for a page that passes the checks.
bool PageRig::send_page(const std::vector<std::uint8_t>& bgr, int width, int rows, PageFigures& out,
                        std::string& error, bool count_instructions) {
  State& s = *s_;
  // Truncating does not move the write position; without the seek the next page would begin behind
  // a hole as long as the previous one.
  if (::ftruncate(s.out_fd, 0) != 0 || ::lseek(s.out_fd, 0, SEEK_SET) != 0)
    return error = "cannot empty the print file", false;
  s.file.written = 0;
  if (!s.driver->get<PFN_DrvStartPage>(INDEX_DrvStartPage)(s.so)) return error = "DrvStartPage failed", false;
  // The middle of the picture, as much as the page holds.
  const int cols = std::min(width, static_cast<int>(s.so->sizlBitmap.cx));
  const int lines = std::min(rows, static_cast<int>(s.so->sizlBitmap.cy));
  for (int y = 0; y < lines; ++y) {
    // Skips half the surplus on each axis: for a 2040 x 2048 picture on a surface 2000 pixels
    // square, copying starts at row 24, column 20.
    const std::uint8_t* from = &bgr[(static_cast<size_t>((rows - lines) / 2 + y) * width + (width - cols) / 2) * 3];
    // Rows are lDelta bytes apart, a signed stride that is negative for bottom-up bitmaps. A
    // surface wider than the picture gets an even margin left and right.
    auto* to = static_cast<std::uint8_t*>(s.so->pvScan0) + static_cast<std::ptrdiff_t>(y) * s.so->lDelta +
               (s.so->sizlBitmap.cx - cols) / 2 * 3;
    std::memcpy(to, from, static_cast<size_t>(cols) * 3);
  }

  auto send = s.driver->get<PFN_DrvSendPage>(INDEX_DrvSendPage);
  const long rss_before = max_rss_kib();
  // Brings the peak down to the current level, so that it then reflects this call alone. With 40
  // MiB in use before and 75 MiB at the highest point, heap_peak is 35 MiB and heap_peak_level 75
  // MiB.
  heap::reset_peak();
  const std::size_t heap_before = heap::in_use();
  // Keeps an older error code from being reported as the reason if DrvSendPage fails without
  // setting one.
  SetLastError(0);
  const auto t0 = std::chrono::steady_clock::now();
  // The macro flips the collection state, so the two calls must stay paired around the send.
  if (count_instructions) CALLGRIND_TOGGLE_COLLECT;
  const BOOL sent = send(s.so);
  if (count_instructions) CALLGRIND_TOGGLE_COLLECT;
  const auto t1 = std::chrono::steady_clock::now();
  out.seconds = std::chrono::duration<double>(t1 - t0).count();
  out.heap_peak = heap::peak() - heap_before;
  out.heap_peak_level = heap::peak();
  out.max_rss_growth_kib = max_rss_kib() - rss_before;
  out.bytes = s.file.written;
  if (!sent) return error = "DrvSendPage failed: " + k72::spooler::error_text(GetLastError()), false;
  // The image size first, four colour planes, the print start and the
  // transfer last.
  if (s.file.written < 4u * 4177920u || bytes_at(s.out_fd, 0, 7) != "S010004" ||
      bytes_at(s.out_fd, static_cast<off_t>(s.file.written) - 7, 7) != "M110000")
    return error = "the print file does not hold a whole page (" + std::to_string(s.file.written) + " bytes)", false;
  // Reached only with at least 4 * 4177920 = 16711680 bytes and the expected first and last
  // commands. Reading the file back happens after the clock has stopped, so it does not count
  // towards seconds.
  out.digest = digest_of(s.out_fd);
  return true;
}

}  // namespace bench
