// The copy loop in robotics mode on a printer whose firmware is older than
// 5207, where the disc exchange runs in mode 1: the autoloader loads the
// tray itself and the driver waits for the printer twice. A whole page
// never gets there (such firmware stops the page before its image), so the
// test runs the copies directly: a job on a queue whose port is the printer
// emulator, the image sent by hand, then print_copies with rq30-sim as the
// control program.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "k72/spooler.h"
#include "k72/strings.h"
#include "k72test/emulator_process.h"
#include "k72test/rq30_process.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"
#include "page_transmission.h"
#include "printer_queries.h"
#include "raw_document.h"
#include "von.h"

namespace fs = std::filesystem;

namespace {

const bool time_scaled = [] {
  setenv("K72_TIME_SCALE", "0.01", 1);
  return true;
}();

struct Link {
  int32_t code, value, count;
  bool operator==(const Link&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Link& l) {
  return os << "{" << l.code << ", " << l.value << ", " << l.count << "}";
}

int32_t consumables(int ribbon, int film) { return (1 << 24) + ribbon * 256 + film; }

class RoboticsCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(rq30.start(root.path() / "rq30",
                           "5 answer 5\n6 answer 2\n10 answer 10\n12 answer 14\n14 answer 14 delay=3000\n15 answer 15\n",
                           {}, &error))
        << error;
    setenv("K72_RQ30_PORT", std::to_string(rq30.port()).c_str(), 1);
    fs::path sock = root.path() / "emu.sock";
    state = root.path() / "emu-state";
    fs::path scenario = root.write_file(
        "scenario.json",
        R"({"printer": {"firmware": "5206", "ribbon": {"type": 1, "kind": 1, "remaining": 100, "per_print": 10},
                        "film": {"kind": 1, "remaining": 90, "per_print": 5}},
            "timings": {"print_panel_ms": 2000, "transfer_ms": 20000, "tray_ms": 1000}})");
    ASSERT_TRUE(emulator.start(sock, state, scenario, &error)) << error;
    ASSERT_TRUE(spooler.start(&error)) << error;
    ASSERT_EQ(k72::spooler::add_port({"USB001", "socket", sock.string()}), 0u);
    k72::spooler::Queue queue;
    queue.name = "K72 robot";
    queue.port = "USB001";
    queue.monitor = "vorn_dralo_mn";
    ASSERT_EQ(k72::spooler::add_queue(queue), 0u);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"K72 robot"), &printer, &defaults)) << GetLastError();
    fs::path logs = root.path() / "logs";
    fs::create_directories(logs);
    std::u16string w = k72::to_utf16((logs / "").string());
    ASSERT_LT(w.size(), static_cast<size_t>(MAX_PATH));
    std::memcpy(logdir, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
    if (!PrinterDataSemaphore) PrinterDataSemaphore = EngCreateSemaphore();
    start_raw_document(printer, u"robot", 5206, document, pdev);
  }

  void TearDown() override {
    if (document) EndDocPrinter(printer);
    if (printer) ClosePrinter(printer);
  }

  void write(const void* data, DWORD size) {
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer, const_cast<void*>(data), size, &written));
    ASSERT_EQ(written, size);
  }

  // The image size and the four planes of the colour ribbon, then waits
  // until the printer has taken them.
  void send_image() {
    write("S010004\x07\xF8\x08\x00", 11);
    std::vector<BYTE> plane(4177920, 0x10);
    for (const char* block : {"M009999", "M019999", "M029999", "M039999"}) {
      write(block, 7);
      write("\x00\x3F\xC0\x00", 4);
      write(plane.data(), static_cast<DWORD>(plane.size()));
    }
    BYTE st[4] = {};
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(get_printer_data(&pdev, "R000000", 7, st, 4), 1);
      if (status_code(st) == 0) return;
      Sleep(100);
    }
    FAIL() << "the printer did not take the image";
  }

  std::vector<Link> links() const {
    std::vector<Link> out;
    for (const auto& m : rq30.messages()) out.push_back({m.code, m.value, m.count});
    return out;
  }
  size_t count(const std::string& text) const {
    size_t n = 0;
    std::ifstream in(state / "commands.log");
    for (std::string line; std::getline(in, line);) n += line.rfind(text, 0) == 0;
    return n;
  }

  k72test::TempRoot root;
  k72test::Rq30Process rq30;
  k72test::SpoolerProcess spooler{root.path()};
  k72test::EmulatorProcess emulator;
  fs::path state;
  HANDLE printer = nullptr;
  bool document = false;
  PDEV pdev;
};

TEST_F(RoboticsCopies, ExchangeModeOneLetsTheAutoloaderLoadTheTray) {
  ASSERT_NO_FATAL_FAILURE(send_image());
  PAGE_JOB job{};
  job.pPDev = &pdev;
  job.printerName = u"K72 robot";
  job.hPrinter2 = printer;
  job.robotics = 1;
  job.copies = 3;
  job.ribbon = RIBBON_COLOR;
  job.rovuId = 0x21;
  job.ribbonRemain = job.filmRemain = 255;
  EXPECT_EQ(print_copies(&job), static_cast<DWORD>(PT_OK));
  // Below 5207 the exchange mode is 1: after code 14 the next copy follows
  // at once, without closing the tray or code 15; its disc step closes the
  // tray. The last copy has mode 0 and ends with the tray closed and 15.
  std::vector<Link> want = {
      {1, 0, 3},
      {5, consumables(100, 90), 3}, {6, 1, 3}, {10, consumables(90, 85), 3}, {4, 0, 3}, {12, 1, 3}, {14, 0, 3},
      {6, 1, 2}, {10, consumables(80, 80), 2}, {4, 0, 2}, {12, 1, 2}, {14, 0, 2},
      {6, 1, 1}, {10, consumables(70, 75), 1}, {4, 0, 1}, {12, 0, 1}, {15, 1, 1}};
  EXPECT_EQ(links(), want);
  EXPECT_EQ(count("M100002"), 3u);
  EXPECT_EQ(count("M110000"), 3u);
  EXPECT_EQ(count("M130000"), 4u);  // the first print start, copies 2 and 3, after the last
  EXPECT_EQ(count("M120000"), 0u);
  std::error_code ec;
  size_t prints = 0;
  for (auto it = fs::directory_iterator(state / "prints", ec); !ec && it != fs::directory_iterator(); ++it) ++prints;
  EXPECT_EQ(prints, 3u);
}

}  // namespace
