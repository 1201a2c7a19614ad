// Pages that meet a fault on the whole path (k72print, the spooler, the
// driver, the monitor, the emulator): the printer's operation memo record,
// a broken colour package, a printer that stops answering in the middle of
// the page. Each page ends with its message and result code, and nothing of
// its image goes out that the printer could not print.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "k72/strings.h"
#include "page_transmission_fixture.h"

namespace {

using namespace page_e2e;

const char* kColourPrinter = R"({"firmware": "5207", "ribbon": {"type": 1, "kind": 1}})";
const char* kPackage = "20070417B00";

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string message(const char* text) { return std::string(kQueue) + "\n\n" + text; }

bool any_plane(const std::vector<Logged>& log) {
  return std::any_of(log.begin(), log.end(), [](const Logged& l) { return l.text.rfind("M0", 0) == 0; });
}

class PageFaults : public PageTransmission {
 protected:
  // The result of the last page, once the driver has logged it.
  long last_result(size_t pages) {
    for (int i = 0; i < 3000 && page_results().size() < pages; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto results = page_results();
    return results.size() == pages ? results.back() : -1;
  }
  // The newest picture the printer made.
  fs::path latest_print() const {
    EXPECT_TRUE(k72test::EmulatorProcess::wait_for_pictures(state()));
    std::vector<fs::path> all;
    for (const auto& e : fs::directory_iterator(state() / "prints")) all.push_back(e.path());
    std::sort(all.begin(), all.end());
    return all.empty() ? fs::path() : all.back();
  }
  // A page that failed leaves its job queued (in error) until it is
  // cancelled; this expects that and cancels it, so the next job prints.
  void expect_failed_and_cancel(const ProgramResult& r) {
    const std::string tag = " failed: ";
    size_t at = r.out.find(tag);
    ASSERT_NE(at, std::string::npos) << r.out;
    size_t job = r.out.rfind("job ", at);
    ASSERT_NE(job, std::string::npos) << r.out;
    std::string id = r.out.substr(job + 4, at - job - 4);
    ProgramResult cancel = run("k72ctl", "cancel " + id);
    EXPECT_EQ(cancel.status, 0) << cancel.out;
  }
};

// A notice as a job's status text gives it: its lines joined by spaces.
std::string one_line(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// The user record of the sample package's colour ribbon slot, filled with
// zeros after the given bytes; sealed with its CRC unless told otherwise.
constexpr int kColourRecord = 57;  // ROVU-ID 0x11 in the colour group
std::string memo_record(const std::string& hex, bool seal = true, int fill = 0) {
  return "[{\"record\": " + std::to_string(kColourRecord) + ", \"fill\": " + std::to_string(fill) +
         (hex.empty() ? "" : ", \"hex\": \"" + hex + "\"") + ", \"seal\": " + (seal ? "true" : "false") + "}]";
}
// Header word, "WAX ", version 0x100, zeros up to the colour adjust at 0x44.
std::string wax_record(const std::string& adjust, const char* header = "00000000", const char* version = "00010000") {
  return std::string(header) + " 57415820 " + version + " " + std::string(112, '0') + " " + adjust;
}
const char* kNoAdjust = "0000000000000000";
std::string memo_read() {
  char text[8];
  std::snprintf(text, sizeof text, "F200%03d", kColourRecord);
  return text;
}

TEST_F(PageFaults, MemoRecordOfThePrinterSteersTheColours) {
  // The first page prints with the records the printer holds from new
  // (blank): the package's default record.
  ASSERT_NO_FATAL_FAILURE(start(kColourPrinter));
  ProgramResult first = print("");
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(count(commands(), memo_read()), 1u);
  const std::string with_default = file_bytes(latest_print());
  ASSERT_FALSE(with_default.empty());

  struct Case {
    const char* name;
    std::string memo;
    bool as_default;
  } cases[] = {
      {"intact, no colour adjust", memo_record(wax_record(kNoAdjust)), true},
      {"intact, cyan +25 and magenta -25", memo_record(wax_record("1919E7E700000000")), false},
      {"blank (written all 0xFF)", memo_record("", false, 0xFF), true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(start_emulator(scenario(kColourPrinter, "[]", R"({"disc_on_load": true})", c.memo),
                                           "emu-memo-" + std::to_string(++n)));
    ProgramResult r = print("");
    ASSERT_EQ(r.status, 0) << r.out;
    auto log = commands();
    EXPECT_EQ(count(log, memo_read()), 1u);
    EXPECT_EQ(count(log, "M110000"), 1u);
    ASSERT_EQ(prints(), 1u);
    // The colour adjust of the record reaches the planes; without one the
    // page is the default record's.
    EXPECT_EQ(file_bytes(latest_print()) == with_default, c.as_default);
    EXPECT_EQ(last_result(n + 1), 0);
  }
  EXPECT_TRUE(session->shown().empty());
}

TEST_F(PageFaults, DamagedMemoRecordStopsThePageBeforeItsSetdata) {
  ASSERT_NO_FATAL_FAILURE(start(kColourPrinter));
  struct Case {
    const char* name;
    std::string memo;
  } cases[] = {
      {"CRC does not match", memo_record(wax_record(kNoAdjust), false)},
      {"byte-order bit set", memo_record(wax_record(kNoAdjust, "01000000"))},
      {"version 0x101", memo_record(wax_record(kNoAdjust, "00000000", "01010000"))},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(start_emulator(scenario(kColourPrinter, "[]", R"({"disc_on_load": true})", c.memo),
                                           "emu-memo-" + std::to_string(++n)));
    ProgramResult r = print("");
    ASSERT_NO_FATAL_FAILURE(expect_failed_and_cancel(r));
    auto log = commands();
    EXPECT_EQ(count(log, memo_read()), 1u);
    EXPECT_TRUE(setdata_of(log).empty());
    EXPECT_EQ(count(log, "S010004"), 0u);
    EXPECT_FALSE(any_plane(log));
    EXPECT_EQ(prints(), 0u);
    auto shown = session->shown();
    ASSERT_EQ(shown.size(), static_cast<size_t>(n));
    EXPECT_EQ(shown.back().text, message("Color Adjust setting does not exist. To save a setting,\n connect the K-72 "
                                         "in standard mode and open Printing Preferences."));
    EXPECT_EQ(last_result(n), 1952);
  }
}

TEST_F(PageFaults, BrokenColourPackageEndsThePageBeforeAnyPlane) {
  ASSERT_NO_FATAL_FAILURE(start(kColourPrinter));
  std::string dir = run("k72ctl", std::string("path 'C:\\Program Files\\Vorn\\K-72B Color Package\\") + kPackage + "'").out;
  while (!dir.empty() && dir.back() == '\n') dir.pop_back();
  const fs::path pack = dir;
  ASSERT_TRUE(fs::exists(pack / "color.ini")) << pack;
  const fs::path shorter_setdata = pack / "Setdata" / (std::string(kPackage) + "_M.tct.wax");
  struct Case {
    const char* name;
    fs::path file;
    long keep;  // bytes left in the file, -1 to remove it
    const char* text;
    long result;
    size_t setdata;  // setdata blocks sent before the page ended
  } cases[] = {
      {"conversion data missing", pack / "ROVU_Color.dat", -1, "Data Format is incorrect.\nPrint End.", 0, 48},
      {"conversion data cut short", pack / "ROVU_Color.dat", 1000, "Data Format is incorrect.\nPrint End.", 0, 48},
      {"library missing", pack / "k72rovu.dll", -1, "Cannot Transfered Profile.\nPrint End.", 2010, 48},
      {"profile missing", pack / "default_cmyk.icc", -1, "Cannot Transfered Profile.\nPrint End.", 2010, 48},
      // Gamma, density and the yellow tone table went out; the magenta one is short.
      {"setdata file shorter than its entry", shorter_setdata, 433,
       "Color Adjust setting does not exist. To save a setting,\n connect the K-72 in standard mode and open Printing "
       "Preferences.",
       1952, 11},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy of the sample package, then the damage.
    ProgramResult pack_install = run("k72ctl", "colorpack install");
    ASSERT_EQ(pack_install.status, 0) << pack_install.out;
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(c.file))) << c.file;
    if (c.keep < 0)
      fs::remove(c.file);
    else
      fs::resize_file(c.file, static_cast<uintmax_t>(c.keep));
    mark_log();
    ProgramResult r = print("");
    // Every one of them fails the job with the notice as its reason, the
    // pages that end with result 0 too.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("failed: printing failed: " + one_line(c.text)), std::string::npos) << r.out;
    ASSERT_NO_FATAL_FAILURE(expect_failed_and_cancel(r));
    auto log = commands();
    for (const auto& l : log) EXPECT_FALSE(l.refused) << l.text;
    auto setdata = setdata_of(log);
    EXPECT_EQ(setdata.size(), c.setdata);
    if (c.setdata == 11) {
      EXPECT_EQ(setdata.back(), "C020434");
    }
    EXPECT_EQ(count(log, "S010004"), 0u);
    EXPECT_FALSE(any_plane(log));
    EXPECT_EQ(count(log, "M100002"), 0u);
    EXPECT_EQ(prints(), 0u);
    auto shown = session->shown();
    ASSERT_EQ(shown.size(), ++n);
    EXPECT_EQ(shown.back().text, message(c.text));
    EXPECT_EQ(last_result(n), c.result);
  }
}

TEST_F(PageFaults, PrinterLostInTheMiddleOfThePageEndsIt) {
  ASSERT_NO_FATAL_FAILURE(start(kColourPrinter));
  struct Case {
    const char* name;
    const char* faults;
    const char* last;  // the last command the printer received
    long result;
    size_t planes;  // plane blocks the printer received
    bool printed;
  } cases[] = {
      {"no answer to the status read after the image size", R"([{"command": "R000000", "nth": 2, "reply": "none"}])",
       "R000000", 1952, 0, false},
      {"half an answer to the status read after the image size",
       R"([{"command": "R000000", "nth": 2, "reply": "cut", "bytes": 2}])", "R000000", 1952, 0, false},
      {"consumables cut short after the print start", R"([{"command": "R020000", "nth": 2, "reply": "cut", "bytes": 10}])",
       "R020000", 1952, 4, true},
      {"connection closed at the consumables read before the transfer",
       R"([{"command": "R020000", "nth": 3, "disconnect": true}])", "R020000", 1952, 4, true},
      // The rest of the image is held in the spooler (the job in error) and
      // never reaches a printer that did not see its beginning; cancelling
      // the job fails the driver's write.
      {"connection closed after the first plane", R"([{"command": "M009999", "disconnect": true}])", "M009999", 1951,
       1, false},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(start_emulator(scenario(kColourPrinter, c.faults), "emu-lost-" + std::to_string(++n)));
    auto printing = std::async(std::launch::async, [&] { return print(""); });
    // A guard against a hang only; the page ends in a few seconds.
    ASSERT_EQ(printing.wait_for(std::chrono::minutes(3)), std::future_status::ready);
    ProgramResult r = printing.get();
    ASSERT_NO_FATAL_FAILURE(expect_failed_and_cancel(r));
    auto log = commands(true);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().text, c.last);
    EXPECT_EQ(count(log, "S010004"), 1u);
    size_t planes = 0;
    for (const auto& l : log) planes += l.text.rfind("M0", 0) == 0;
    EXPECT_EQ(planes, c.planes);
    EXPECT_EQ(count(log, "M110000"), 0u);
    EXPECT_EQ(prints(), c.printed ? 1u : 0u);
    EXPECT_EQ(last_result(n), c.result);
  }
  EXPECT_TRUE(session->shown().empty());  // a lost printer is reported by the result alone
}

TEST_F(PageFaults, PrinterErrorOnTheReadThatEndsAWaitEndsThePage) {
  // Each wait of the copies meets a printer error on the very read that
  // would also end it (the tray bit it waits for): the error wins.
  ASSERT_NO_FATAL_FAILURE(start(kColourPrinter));  // "Set Media and Press OK" gets its default, OK
  const fs::path logs = log_dir();
  std::ofstream(logs / "EnableRobotics") << "1\n";
  struct Case {
    const char* name;
    const char* printer;
    const char* timings;
    const char* user;
    const char* faults;
    bool no_message;
    int copies;
    size_t print_starts;
    size_t boxes;  // messages shown, the error last
  } cases[] = {
      // The transfer is over and the tray out before the first read after
      // the transfer command.
      {"tray out after the transfer", kColourPrinter,
       R"({"transfer_ms": 1000, "tray_ms": 500, "transfer_settle_ms": 20000})", R"({"disc_on_load": true})",
       R"([{"command": "M110000", "status": "0x8205"}])", false, 1, 1, 1},
      // Between copies the tray is in again before the first read after
      // the load.
      {"tray in after the load between copies", kColourPrinter, R"({"tray_ms": 500})", R"({"disc_on_load": true})",
       R"([{"command": "M130000", "nth": 1, "status": "0x8205"}])", false, 2, 1, 2},
      // No-message mode: the tray is ejected for a disc that nobody brings.
      {"no-message disc wait", R"({"firmware": "5207", "ribbon": {"type": 1, "kind": 1}, "disc": false})", "{}",
       R"({"disc_on_load": false})", R"([{"command": "M120000", "status": "0x8205"}])", true, 1, 1, 1},
  };
  size_t n = 0, boxes = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("{\"printer\": ") + c.printer + ", \"timings\": " + c.timings +
                             ", \"user\": " + c.user + ", \"faults\": " + c.faults + "}";
    ASSERT_NO_FATAL_FAILURE(start_emulator(text, "emu-wait-" + std::to_string(n + 1)));
    ASSERT_NO_FATAL_FAILURE(set_data("NotAutoLoadTrayAndDiskChangeMessage", c.no_message ? 1 : 0));
    auto printing = std::async(std::launch::async, [&] { return print("--copies " + std::to_string(c.copies)); });
    // A guard against a hang only; the page ends in a few seconds.
    ASSERT_EQ(printing.wait_for(std::chrono::minutes(3)), std::future_status::ready);
    ProgramResult r = printing.get();
    ASSERT_NO_FATAL_FAILURE(expect_failed_and_cancel(r));
    auto log = commands();
    EXPECT_EQ(count(log, "M100002"), c.print_starts);
    EXPECT_EQ(prints(), c.print_starts);
    auto shown = session->shown();
    boxes += c.boxes;
    ASSERT_EQ(shown.size(), boxes);
    EXPECT_EQ(shown.back().text, message("Printer Error\nError Code:8205h"));
    EXPECT_EQ(last_result(++n), 1996);
  }
}

TEST_F(PageFaults, DirectPrintingQueueStillPlaysTheJobThroughTheDriver) {
  // A queue set to print directly: the recorded job still reaches the
  // driver, which refuses direct printing; nothing goes to the printer.
  ASSERT_NO_FATAL_FAILURE(start(kColourPrinter));
  std::u16string name = k72::to_utf16(kQueue);
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all)) << GetLastError();
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(h, 2, info.data(), needed, &needed));
  auto* level2 = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
  level2->Attributes = (level2->Attributes & ~PRINTER_ATTRIBUTE_QUEUED) | PRINTER_ATTRIBUTE_DIRECT;
  level2->pSecurityDescriptor = nullptr;
  ASSERT_TRUE(SetPrinterW(h, 2, info.data(), 0)) << GetLastError();
  ClosePrinter(h);

  ProgramResult r = print("");
  ASSERT_NO_FATAL_FAILURE(expect_failed_and_cancel(r));
  EXPECT_EQ(r.out.find("job printed"), std::string::npos) << r.out;
  auto log = commands(true);
  for (const auto& l : log) EXPECT_FALSE(l.refused) << l.text;
  EXPECT_EQ(count(log, "M100002"), 0u);
  EXPECT_EQ(prints(), 0u);
  auto shown = session->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, message("Printing mode is not to spool print document."));
  EXPECT_EQ(last_result(1), 1952);
}

}  // namespace
