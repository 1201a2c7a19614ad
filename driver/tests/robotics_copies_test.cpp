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
#include "page_transmission.h"
#include "printer_queries.h"
#include "raw_document.h"
#include "robotics_fixture.h"
#include "von.h"

namespace fs = std::filesystem;

namespace {

using robotics_test::consumables;
using robotics_test::Link;

class RoboticsCopies : public robotics_test::RoboticsRig {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        start_stand_in("5 answer 5\n6 answer 2\n10 answer 10\n12 answer 14\n14 answer 14 delay=3000\n15 answer 15\n"));
    ASSERT_NO_FATAL_FAILURE(start_printer("5206"));
    ASSERT_EQ(k72::spooler::add_port({"USB001", "socket", socket().string()}), 0u);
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

  size_t count(const std::string& text) const {
    size_t n = 0;
    std::ifstream in(state() / "commands.log");
    for (std::string line; std::getline(in, line);) n += line.rfind(text, 0) == 0;
    return n;
  }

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
  EXPECT_EQ(prints(), 3u);
}

}  // namespace
