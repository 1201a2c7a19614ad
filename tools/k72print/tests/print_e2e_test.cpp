// k72print through the whole path: the application's device context, the
// spooler playing the job through the graphics driver, the language
// monitor and the printer emulator. The driver records each page it is
// sent; the test compares it pixel for pixel with what the engine draws.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "image_file.h"
#include "k72/gdi_render.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "k72test/emulator_process.h"
#include "k72test/programs.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"
#include "placement.h"
#include "print_job.h"
#include "test_images.h"
#include "win/windows.h"

namespace fs = std::filesystem;

namespace {

const char* kQueue = "Vorn K-72B(1xx)";

using k72test::ProgramResult;
using k72test::quoted;
using k72test::run;

// A page as the driver recorded it.
struct Page {
  long stride = 0, copies = 0, width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

std::optional<Page> read_page(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  Page p;
  std::string magic, hash, key;
  int maxval = 0;
  in >> magic >> hash >> key >> p.stride >> hash >> key >> p.copies >> p.width >> p.height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || p.width <= 0 || p.height <= 0) return std::nullopt;
  p.rgb.assign(std::istreambuf_iterator<char>(in), {});
  if (p.rgb.size() != static_cast<size_t>(p.width * p.height * 3)) return std::nullopt;
  return p;
}

// The page the engine must draw for an image: white, then the image
// stretched into its place with the print command's stretch mode.
std::vector<uint8_t> expected_page(const k72print::Image& image, int side, bool keep_aspect) {
  SIZEL size{side, side};
  HBITMAP hbm = EngCreateBitmap(size, 3 * side, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  std::memset(so->pvBits, 0xFF, so->cjBits);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = image.width;
  header.biHeight = -image.height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  k72print::Rect r = k72print::place_image(image.width, image.height, side, side, keep_aspect);
  k72::gdi::StretchDib op;
  op.x_dest = r.x;
  op.y_dest = r.y;
  op.w_dest = r.width;
  op.h_dest = r.height;
  op.w_src = image.width;
  op.h_src = image.height;
  op.mode = HALFTONE;
  op.header = &header;
  op.bits = image.bits.data();
  op.bits_size = image.bits.size();
  EXPECT_EQ(k72::gdi::stretch_dib(so, op), 0u);
  std::vector<uint8_t> rgb(static_cast<size_t>(side) * side * 3);
  const auto* bgr = static_cast<const uint8_t*>(so->pvBits);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = bgr[i + 2];
    rgb[i + 1] = bgr[i + 1];
    rgb[i + 2] = bgr[i];
  }
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  return rgb;
}

// Index of the first differing byte, or -1.
long first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  return -1;
}

class PrintEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    WCHAR path[MAX_PATH];
    for (int folder : {CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES})
      ASSERT_EQ(SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    // An installed system has the sample colour package; page transmission needs it.
    ProgramResult pack = run("k72ctl", "colorpack install");
    ASSERT_EQ(pack.status, 0) << pack.out;
    fs::path sock = root.path() / "emu.sock";
    std::string error;
    ASSERT_TRUE(emulator.start(sock, root.path() / "emu-state", {}, &error)) << error;
    ASSERT_TRUE(spooler.start(&error)) << error;
    ProgramResult port = run("k72ctl", "port add USB001 --socket " + quoted(sock));
    ASSERT_EQ(port.status, 0) << port.out;
    ProgramResult queue = run("k72ctl", std::string("printer add '") + kQueue + "' --port USB001 --monitor vorn_dralo_mn");
    ASSERT_EQ(queue.status, 0) << queue.out;
    fs::create_directories(pages());
  }

  fs::path pages() const { return root.path() / "driver-pages"; }
  size_t emulator_prints() const {
    std::error_code ec;
    size_t n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(root.path() / "emu-state" / "prints", ec)) ++n;
    return n;
  }
  ProgramResult print(const std::string& args) { return run("k72print", std::string("--printer '") + kQueue + "' " + args); }
  bool wait_until_no_jobs() {
    for (int i = 0; i < 1000; ++i) {
      if (jobs_in_queue() == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  size_t jobs_in_queue() {
    ProgramResult r = run("k72ctl", std::string("jobs '") + kQueue + "'");
    return static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
  }
  DWORD file_out() {
    std::u16string name = k72::to_utf16(kQueue);
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr)) return ~0u;
    DWORD type = 0, value = ~0u, got = 0;
    std::u16string key = u"FileOut";
    GetPrinterDataW(h, key.data(), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &got);
    ClosePrinter(h);
    return value;
  }
  void expect_page(int number, const k72print::Image& image, int side, bool keep_aspect, long copies = 1) {
    auto page = read_page(pages() / ("page-" + std::to_string(number) + ".ppm"));
    ASSERT_TRUE(page) << "page " << number;
    EXPECT_EQ(page->width, side);
    EXPECT_EQ(page->height, side);
    EXPECT_EQ(page->stride, 3L * side);
    EXPECT_EQ(page->copies, copies);
    EXPECT_EQ(first_difference(page->rgb, expected_page(image, side, keep_aspect)), -1) << "page " << number;
  }

  k72test::TempRoot root;
  k72test::SpoolerProcess spooler{root.path()};
  k72test::EmulatorProcess emulator;
};

TEST_F(PrintEndToEnd, DriverSeesEachPageAsTheEngineDrewIt) {
  // One image exactly the default disc, one small one stretched, one kept in proportion.
  auto exact = k72print_test::pattern_bgr(1890, 1890, 7);
  ASSERT_TRUE(k72print_test::write_png(root.path() / "exact.png", 1890, 1890, exact));
  auto small = k72print_test::pattern_bgr(37, 23, 9);
  ASSERT_TRUE(k72print_test::write_png(root.path() / "small.png", 37, 23, small));
  std::string error;
  auto exact_image = k72print::load_image(root.path() / "exact.png", &error);
  auto small_image = k72print::load_image(root.path() / "small.png", &error);
  ASSERT_TRUE(exact_image && small_image);

  ProgramResult r = print("--copies 3 " + quoted(root.path() / "exact.png") + " " + quoted(root.path() / "small.png"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("job "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" printed"), std::string::npos) << r.out;
  expect_page(1, *exact_image, 1890, false, 3);
  expect_page(2, *small_image, 1890, false, 3);
  EXPECT_EQ(jobs_in_queue(), 0u);

  // The next device context takes the diameter the printer data give now.
  ProgramResult set = run("k72ctl", std::string("printer data '") + kQueue + "' OutsideDiameter dword 1500");
  ASSERT_EQ(set.status, 0) << set.out;
  r = print("--keep-aspect " + quoted(root.path() / "small.png"));
  ASSERT_EQ(r.status, 0) << r.out;
  expect_page(3, *small_image, 1500, true);

  // Printed into a file (without asking for the file options): the printer
  // interface notes at the document's start that it goes to a file, the
  // same page reaches the driver and the file is made; the next document
  // to the printer turns file output off again.
  ASSERT_EQ(run("k72ctl", std::string("printer data '") + kQueue + "' DisableFileout dword 1").status, 0);
  EXPECT_EQ(file_out(), 0u);
  r = print("--output " + quoted(root.path() / "disc.prn") + " " + quoted(root.path() / "small.png"));
  ASSERT_EQ(r.status, 0) << r.out;
  expect_page(4, *small_image, 1500, false);
  EXPECT_EQ(file_out(), 1u);
  EXPECT_GT(fs::file_size(root.path() / "disc.prn"), 4u * 4177920u);
  r = print(quoted(root.path() / "small.png"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(file_out(), 0u);
  expect_page(5, *small_image, 1500, false);
  EXPECT_FALSE(fs::exists(pages() / "page-6.ppm"));
}

// The preview is the emulator's picture of the print, made without the
// printer: the driver's planes of the page with the queue's settings, made
// into a print file and rendered by the emulator's ink renderer. It matches
// the print closely, not exactly: a print file carries the driver's linear
// gamma table (the driver makes it so for every print to a file), while a
// print on the printer goes through the gamma correction made from the
// printer's operation memo. Masks, hole and the areas without ink are the
// same pixels; the inks differ by a few levels.
struct Picture {
  std::vector<uint8_t> rgb;  // as decoded: BGR rows
};

Picture read_picture(const fs::path& file) {
  std::string error;
  auto image = k72print::load_image(file, &error);
  EXPECT_TRUE(image) << file << ": " << error;
  if (!image) return {};
  EXPECT_EQ(image->width, 2040);
  EXPECT_EQ(image->height, 2048);
  return {std::move(image->bits)};
}

double mean_difference(const Picture& a, const Picture& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int{a.rgb[i]} - int{b.rgb[i]});
  return sum / static_cast<double>(a.rgb.size());
}

TEST_F(PrintEndToEnd, PreviewIsThePictureOfThePrintWithoutThePrinter) {
  auto photo = k72print_test::pattern_bgr(301, 207, 5);
  ASSERT_TRUE(k72print_test::write_png(root.path() / "photo.png", 301, 207, photo));
  const fs::path state = root.path() / "emu-state";
  auto slurp = [](const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Prints the photo on the emulator (print number), then previews it.
  auto print_and_preview = [&](int number, const std::string& preview, Picture* printed, Picture* shown) {
    ProgramResult r = print(quoted(root.path() / "photo.png"));
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(k72test::EmulatorProcess::wait_for_pictures(state));
    ASSERT_EQ(emulator_prints(), static_cast<size_t>(number));
    const std::string commands = slurp(state / "commands.log");
    r = print("--preview " + quoted(root.path() / preview) + " " + quoted(root.path() / "photo.png"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("preview "), std::string::npos) << r.out;
    // Nothing reached the printer.
    EXPECT_EQ(slurp(state / "commands.log"), commands);
    EXPECT_EQ(emulator_prints(), static_cast<size_t>(number));
    EXPECT_EQ(jobs_in_queue(), 0u);
    char picture[16];
    std::snprintf(picture, sizeof picture, "%04d.png", number);
    *printed = read_picture(state / "prints" / picture);
    *shown = read_picture(root.path() / preview);
    ASSERT_EQ(printed->rgb.size(), shown->rgb.size());
    ASSERT_FALSE(printed->rgb.empty());
    size_t no_ink = 0, no_ink_differs = 0;
    int most = 0;
    for (size_t i = 0; i < printed->rgb.size(); i += 3) {
      const bool white_p = printed->rgb[i] == 255 && printed->rgb[i + 1] == 255 && printed->rgb[i + 2] == 255;
      const bool white_s = shown->rgb[i] == 255 && shown->rgb[i + 1] == 255 && shown->rgb[i + 2] == 255;
      no_ink += white_p;
      no_ink_differs += white_p != white_s;
      for (size_t c = 0; c < 3; ++c)
        most = std::max(most, std::abs(int{printed->rgb[i + c]} - int{shown->rgb[i + c]}));
    }
    EXPECT_GT(no_ink, 0u);
    EXPECT_EQ(no_ink_differs, 0u) << "the areas without ink differ";
    EXPECT_LE(most, 12) << "an ink level differs by more than the gamma tables do";
    EXPECT_LE(mean_difference(*printed, *shown), 4.0);
  };
  Picture print1, preview1, print2, preview2;
  print_and_preview(1, "neutral.png", &print1, &preview1);
  // The queue's colour balance moves the preview as it moves the print,
  // by far more than the preview and the print differ.
  ASSERT_EQ(run("k72ctl", std::string("printer data '") + kQueue + "' AdjustCyan dword 125").status, 0);
  print_and_preview(2, "cyan.png", &print2, &preview2);
  const double balance = mean_difference(preview1, preview2), off = mean_difference(print2, preview2);
  EXPECT_GT(balance, 3 * off) << balance << " " << off;
  // The driver's file options question stays as the queue had it.
  {
    std::u16string name = k72::to_utf16(kQueue);
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    DWORD type = 0, value = ~0u, got = 0;
    std::u16string key = u"DisableFileout";
    DWORD rc = GetPrinterDataW(h, key.data(), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &got);
    ClosePrinter(h);
    EXPECT_TRUE(rc != ERROR_SUCCESS || value == 0) << value;
  }

  // One image per preview; a missing queue is reported.
  ProgramResult r = print("--preview " + quoted(root.path() / "two.png") + " " + quoted(root.path() / "photo.png") +
                          " " + quoted(root.path() / "photo.png"));
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(root.path() / "two.png"));
  r = run("k72print", "--printer nosuchqueue --preview " + quoted(root.path() / "none.png") + " " +
                          quoted(root.path() / "photo.png"));
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(root.path() / "none.png"));
}

TEST_F(PrintEndToEnd, EachJobPrintsByItsOwnOutputAlsoForAPlainUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  ASSERT_TRUE(spooler.stop());
  root.set_shared(true);
  std::string error;
  ASSERT_TRUE(spooler.start(&error)) << error;
  ASSERT_EQ(run("k72ctl", std::string("printer data '") + kQueue + "' DisableFileout dword 1").status, 0);
  auto small = k72print_test::pattern_bgr(37, 23, 9);
  ASSERT_TRUE(k72print_test::write_png(root.path() / "small.png", 37, 23, small));
  const fs::path folder = root.path() / "users-folder";
  fs::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  // A plain user prints (its document event cannot write FileOut), while
  // the stored value says the opposite of what each job wants.
  auto as_plain_user = [&](const std::string& args) {
    pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
      ProgramResult r = print(args + " " + quoted(root.path() / "small.png"));
      ::_exit(r.status);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
  };
  auto set_file_out = [&](int v) {
    ASSERT_EQ(run("k72ctl", std::string("printer data '") + kQueue + "' FileOut dword " + std::to_string(v)).status, 0);
  };
  set_file_out(0);
  EXPECT_EQ(as_plain_user("--output " + quoted(folder / "disc.prn")), 0);
  EXPECT_GT(fs::file_size(folder / "disc.prn"), 3u * 4177920u);  // the planes of the page
  EXPECT_EQ(emulator_prints(), 0u);
  set_file_out(1);
  EXPECT_EQ(as_plain_user(""), 0);
  EXPECT_EQ(emulator_prints(), 1u);  // printed on the printer, not into a file
  EXPECT_EQ(file_out(), 1u);         // the stored value is nobody's job's
}

TEST_F(PrintEndToEnd, CancelledJobIsReportedAsCancelled) {
  auto px = k72print_test::pattern_bgr(20, 20);
  ASSERT_TRUE(k72print_test::write_png(root.path() / "good.png", 20, 20, px));
  // The queue is paused, so the job waits until it is cancelled.
  std::u16string name = k72::to_utf16(kQueue);
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
  ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
  auto printing = std::async(std::launch::async, [&] { return print(quoted(root.path() / "good.png")); });
  DWORD id = 0;
  for (int i = 0; i < 1000 && !id; ++i) {
    DWORD needed = 0, count = 0;
    std::vector<BYTE> buf(4096);
    if (EnumJobsW(h, 0, 10, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed, &count) && count == 1 &&
        !(reinterpret_cast<JOB_INFO_1W*>(buf.data())->Status & JOB_STATUS_SPOOLING))
      id = reinterpret_cast<JOB_INFO_1W*>(buf.data())->JobId;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(id, 0u);
  EXPECT_EQ(run("k72ctl", "cancel " + std::to_string(id)).status, 0);
  ASSERT_EQ(printing.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ProgramResult r = printing.get();
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("job " + std::to_string(id) + " cancelled"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("printed"), std::string::npos) << r.out;
  EXPECT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_RESUME));
  ClosePrinter(h);
  EXPECT_TRUE(fs::is_empty(pages()));  // nothing reached the driver
}

// The spooler plays a page as soon as it is spooled: the printer starts
// printing the first page while the application is still drawing the next.
TEST_F(PrintEndToEnd, FirstPagePrintsBeforeTheDocumentEnds) {
  k72print::Image image;
  image.width = 40;
  image.height = 30;
  image.stride = k72print::dib_row_bytes(image.width);
  image.bits = k72print_test::pattern_bgr(40, 30, 4);
  image.bits.resize(image.stride * 30);  // 40 * 3 is a multiple of four already
  k72print::PrintOptions options;
  options.printer = k72::to_utf16(kQueue);
  options.document = u"two pages";
  k72print::Outcome failed;
  auto doc = k72print::Document::start(options, &failed);
  ASSERT_TRUE(doc) << failed.message;
  std::string error;
  ASSERT_TRUE(doc->add_page(image, &error)) << error;
  bool started = false;
  for (int i = 0; i < 3000 && !started; ++i) {
    started = emulator_prints() >= 1;
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(started) << "the first page did not reach the printer while the document was open";
  ASSERT_TRUE(doc->add_page(image, &error)) << error;
  k72print::Outcome done = doc->finish();
  ASSERT_TRUE(done.ok) << done.message;
  k72print::Outcome followed = k72print::follow_job(options.printer, done.job_id);
  EXPECT_TRUE(followed.ok) << followed.message;
  EXPECT_EQ(emulator_prints(), 2u);
}

TEST_F(PrintEndToEnd, BadImagesMissingPrintersAndFailedJobsAreReported) {
  auto px = k72print_test::pattern_bgr(20, 20);
  ASSERT_TRUE(k72print_test::write_png(root.path() / "good.png", 20, 20, px));
  std::ofstream(root.path() / "bad.jpg", std::ios::binary) << "\xFF\xD8\xFF\xE0 broken";

  ProgramResult r = print(quoted(root.path() / "good.png") + " " + quoted(root.path() / "bad.jpg"));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("bad.jpg"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("job "), std::string::npos) << r.out;  // refused before any job
  EXPECT_TRUE(fs::is_empty(pages()));

  // Damage past a good header shows when its page comes: the job is aborted
  // and the file named.
  {
    std::ifstream in(root.path() / "good.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (size_t i = 60; i + 20 < bytes.size(); i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    std::ofstream(root.path() / "damaged.png", std::ios::binary) << bytes;
  }
  r = print(quoted(root.path() / "good.png") + " " + quoted(root.path() / "damaged.png"));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("damaged.png: damaged PNG file"), std::string::npos) << r.out;
  EXPECT_TRUE(wait_until_no_jobs()) << r.out;

  r = run("k72print", "--printer 'No such queue' " + quoted(root.path() / "good.png"));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("No such queue"), std::string::npos) << r.out;

  // A queue whose printer is not connected: the job fails at its port.
  ASSERT_EQ(run("k72ctl", "port add USB002 --socket " + quoted(root.path() / "nobody.sock")).status, 0);
  ASSERT_EQ(run("k72ctl", "printer add 'Dead K-72' --port USB002 --monitor vorn_dralo_mn").status, 0);
  r = run("k72print", "--printer 'Dead K-72' " + quoted(root.path() / "good.png"));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("job "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("failed"), std::string::npos) << r.out;
  unsigned id = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str(), "job %u", &id), 1) << r.out;
  EXPECT_EQ(run("k72ctl", "cancel " + std::to_string(id)).status, 0);

  // A disc wider than the printer's planes: the device context is refused.
  ASSERT_EQ(run("k72ctl", std::string("printer data '") + kQueue + "' OutsideDiameter dword 2100").status, 0);
  r = print(quoted(root.path() / "good.png"));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out.find("job "), std::string::npos) << r.out;

  r = print("");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("usage"), std::string::npos) << r.out;
  EXPECT_EQ(print("--copies 0 " + quoted(root.path() / "good.png")).status, 1);
  EXPECT_EQ(jobs_in_queue(), 0u);
}

}  // namespace
