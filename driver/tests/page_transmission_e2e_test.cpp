// Pages through the whole path: k72print, the spooler playing the job
// through the driver, the language monitor and the printer emulator, with
// the sample colour package installed and a scripted user in the console
// session. The emulator's command log shows the byte stream the printer
// received; the session agent's log shows the messages and their buttons.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "page_transmission_fixture.h"

namespace {

using namespace page_e2e;

// The setdata blocks of each list, in sending order.
std::vector<std::string> expected_setdata(bool photo) {
  struct Row {
    const char* wax;
    const char* dye;
    int files_wax, files_dye;
  } rows[] = {{"C000552", "C200552", 5, 4}, {"C010552", "C210552", 5, 4}, {"C020434", "C220434", 5, 4},
              {"C030552", "C230552", 5, 4}, {"C040552", "C240552", 8, 7}, {"C050032", "C250032", 1, 1},
              {"C070032", "C270032", 5, 4}, {"C080032", "C280032", 1, 1}, {"C090434", "C290434", 5, 4},
              {"C600434", "C800434", 5, 4}, {"C614360", "C814360", 1, 1}, {"S000050", "S020050", 1, 1},
              {"S100050", nullptr, 1, 0}};
  std::vector<std::string> out;
  for (const auto& r : rows)
    for (int i = 0; i < (photo ? r.files_dye : r.files_wax); ++i) out.push_back(photo ? r.dye : r.wax);
  return out;
}

TEST_F(PageTransmission, ColourRibbonPageStreamFromStatusToTransfer) {
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "5207", "ribbon": {"type": 1, "kind": 1},
                                    "temperatures": [11, 172, 33, 44, 55, 66, 77]})"));
  ProgramResult r = print("");
  ASSERT_EQ(r.status, 0) << r.out;
  auto log = commands();
  for (const auto& l : log) EXPECT_FALSE(l.refused) << l.text;
  auto setdata = setdata_of(log);
  EXPECT_EQ(setdata.size(), 48u);
  EXPECT_EQ(setdata, expected_setdata(false));
  // Queries, then the setdata, then image size, four planes, print start, transfer.
  std::vector<std::string> t = texts(log);
  std::vector<std::string> head(t.begin(), t.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{"R020000", "C160000", "R800000", "R010000", head[4]}));
  EXPECT_EQ(head[4].substr(0, 4), "F200");
  std::vector<std::string> tail(t.begin() + 5 + 48, t.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"S010004", "M009999", "M019999", "M029999", "M039999", "M100002",
                                            "R020000", "R020000", "M110000"}));
  for (const auto& l : log) {
    long want = l.text == "S010004" ? 4 : l.text == "M100002" ? 2 : l.text.substr(3) == "9999" ? 4177924 : l.params;
    EXPECT_EQ(l.params, want) << l.text;
  }
  EXPECT_EQ(prints(), 1u);
  EXPECT_TRUE(session->shown().empty());  // a one-page job with one copy asks nothing
  EXPECT_NE(get_data("RibbonKind").find("1"), std::string::npos);
  // The temperatures the printer reported, under their own labels (the
  // ribbon's place shows the ribbon code).
  EXPECT_NE(operation_log().find("Temp.: ribbon   1  heater 172  K  33  C  44  M  55  Y  66  P  77  copies   1"),
            std::string::npos)
      << operation_log();
}

TEST_F(PageTransmission, PhotoRibbonSendsTheDyeListAndThreePlanes) {
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "6001", "ribbon": {"type": 1, "kind": 0}})"));
  ProgramResult r = print("");
  ASSERT_EQ(r.status, 0) << r.out;
  auto log = commands();
  EXPECT_EQ(setdata_of(log), expected_setdata(true));
  EXPECT_EQ(count(log, "C360000"), 1u);
  EXPECT_EQ(count(log, "M039999"), 0u);  // no strong black: no black plane
  EXPECT_EQ(count(log, "M009999") + count(log, "M019999") + count(log, "M029999"), 3u);
  EXPECT_EQ(prints(), 1u);
}

TEST_F(PageTransmission, FirmwareTooOldStopsThePageWithItsMessage) {
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "5206", "ribbon": {"type": 1, "kind": 1}})"));
  ProgramResult r = print("");
  // The page ends with result 0 after its notice; the job says it failed, and why.
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("failed: printing failed: Stop Printing because the firmware of K-72 is too old."),
            std::string::npos)
      << r.out;
  auto log = commands();
  EXPECT_TRUE(setdata_of(log).empty());
  EXPECT_EQ(count(log, "S010004"), 0u);
  auto shown = session->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Vorn K72 Printer ");
  EXPECT_EQ(shown[0].text, std::string(kQueue) + "\n\nStop Printing because the firmware of K-72 is too old.");
  EXPECT_EQ(shown[0].style, 0x2030u);
  EXPECT_EQ(prints(), 0u);
}

TEST_F(PageTransmission, StatusAtJobStartIsWaitedForOrReported) {
  // 0x8002 is waited for; 0x8005 (after it) is a printer error shown with its code.
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "5207", "ribbon": {"type": 1, "kind": 1}})", {},
        R"([{"poll": 1, "status": "0x8002", "polls": 3}, {"poll": 4, "status": "0x8005", "polls": 1}])"));
  ProgramResult r = print("");
  EXPECT_EQ(r.status, 1) << r.out;  // nothing printed: the job failed with the notice's text and code
  EXPECT_NE(r.out.find("failed: printing failed: Printer Error Error Code:8005h"), std::string::npos) << r.out;
  auto all = commands(true);
  ASSERT_GE(all.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(all[i].text, "R000000");
  EXPECT_EQ(count(all, "R020000"), 0u);
  auto shown = session->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, std::string(kQueue) + "\n\nPrinter Error\nError Code:8005h");
}

TEST_F(PageTransmission, APrinterErrorNobodySawFailsTheJobWithItsReason) {
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "5207", "ribbon": {"type": 1, "kind": 1}})", {},
                                R"([{"poll": 1, "status": "0x8005", "polls": 1}])"));
  session.reset();  // nobody is logged on
  ProgramResult r = print("");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(prints(), 0u);
  ProgramResult jobs = run("k72ctl", std::string("jobs '") + kQueue + "'");
  EXPECT_NE(jobs.out.find("\terror\t"), std::string::npos) << jobs.out;
  EXPECT_NE(jobs.out.find("\tprinting failed: Printer Error Error Code:8005h"), std::string::npos) << jobs.out;
}

TEST_F(PageTransmission, BusyPrinterAtJobStartIsWaitedForBeforeTheRibbonRead) {
  // A busy code below 0x7000 is waited for like 0x7xxx and 0x8002; the page
  // then prints without a message.
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "5207", "ribbon": {"type": 1, "kind": 1}})", {},
        R"([{"poll": 1, "status": "0x0A00", "polls": 2}, {"poll": 3, "status": "0x7000", "polls": 1}])"));
  ProgramResult r = print("");
  EXPECT_EQ(r.status, 0) << r.out;
  auto all = commands(true);
  ASSERT_GE(all.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(all[i].text, "R000000") << i;
  EXPECT_EQ(all[4].text, "R020000");
  EXPECT_TRUE(session->shown().empty());
  EXPECT_EQ(prints(), 1u);
}

TEST_F(PageTransmission, CopiesAskForMediaAndCancelKeepsWhatWasPrinted) {
  // Three copies: after the first the user presses Cancel on "Set Media".
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "5207", "ribbon": {"type": 1, "kind": 1}})", {"CANCEL"}));
  ProgramResult r = print("--copies 3");
  EXPECT_EQ(r.status, 0) << r.out;
  auto log = commands();
  EXPECT_EQ(count(log, "M100002"), 1u);
  EXPECT_EQ(count(log, "M110000"), 1u);
  auto shown = session->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, std::string(kQueue) + "\n\nSet Media and Press OK");
  EXPECT_EQ(shown[0].style, 0x2031u);
  EXPECT_EQ(prints(), 1u);
}

TEST_F(PageTransmission, EveryPageOfATwoPageJobAsksForMedia) {
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "5207", "ribbon": {"type": 1, "kind": 1}})", {"OK", "OK"}));
  ProgramResult r = run("k72print", std::string("--printer '") + kQueue + "' " + quoted(image()) + " " + quoted(image()));
  ASSERT_EQ(r.status, 0) << r.out;
  auto shown = session->shown();
  ASSERT_EQ(shown.size(), 2u);
  for (const auto& box : shown) EXPECT_EQ(box.text, std::string(kQueue) + "\n\nSet Media and Press OK");
  EXPECT_EQ(prints(), 2u);
}

TEST_F(PageTransmission, NoMessageModeWaitsForTheTrayWithoutAsking) {
  // Someone else (an autoloader) puts the tray back with a blank disc.
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "5207", "ribbon": {"type": 1, "kind": 1}})", {}, "[]",
                                R"({"disc_on_load": true, "reload_tray_ms": 3000})"));
  fs::path logdir = run("k72ctl", "path 'C:\\ProgramData\\Vorn\\K-72'").out;
  std::string dir = logdir.string();
  while (!dir.empty() && dir.back() == '\n') dir.pop_back();
  fs::create_directories(dir);
  std::ofstream(fs::path(dir) / "EnableRobotics") << "1\n";
  set_data("NotAutoLoadTrayAndDiskChangeMessage", 1);
  ProgramResult r = print("--copies 2");
  ASSERT_EQ(r.status, 0) << r.out;
  auto log = commands();
  EXPECT_EQ(count(log, "M100002"), 2u);
  EXPECT_EQ(count(log, "M110000"), 2u);
  EXPECT_EQ(count(log, "M130000"), 0u);
  EXPECT_TRUE(session->shown().empty());
  EXPECT_EQ(prints(), 2u);
}

TEST_F(PageTransmission, JobCancelledWhileWaitingForTheTrayEndsThePage) {
  // No-message mode and a tray that nobody loads: the driver polls until
  // the job is cancelled in the spooler.
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "5207", "ribbon": {"type": 1, "kind": 1}, "disc": false})", {}, "[]",
                                R"({"disc_on_load": false, "reload_tray_ms": -1})"));
  std::string dir = run("k72ctl", "path 'C:\\ProgramData\\Vorn\\K-72'").out;
  while (!dir.empty() && dir.back() == '\n') dir.pop_back();
  fs::create_directories(dir);
  std::ofstream(fs::path(dir) / "EnableRobotics") << "1\n";
  set_data("NotAutoLoadTrayAndDiskChangeMessage", 1);
  auto printing = std::async(std::launch::async, [&] { return print(""); });
  bool ejected = false;
  for (int i = 0; i < 1000 && !ejected; ++i) {
    ejected = count(commands(), "M120000") > 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(ejected);
  std::u16string name = u"Vorn K-72B(1xx)";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  DWORD needed = 0, jobs = 0;
  EnumJobsW(h, 0, 10, 1, nullptr, 0, &needed, &jobs);
  std::vector<BYTE> buffer(needed ? needed : 1);
  ASSERT_TRUE(EnumJobsW(h, 0, 10, 1, buffer.data(), needed, &needed, &jobs));
  ASSERT_EQ(jobs, 1u);
  EXPECT_TRUE(SetJobW(h, reinterpret_cast<JOB_INFO_1W*>(buffer.data())->JobId, 0, nullptr, JOB_CONTROL_CANCEL));
  ClosePrinter(h);
  ASSERT_EQ(printing.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  printing.get();
  EXPECT_EQ(count(commands(), "M110000"), 0u);
  EXPECT_TRUE(session->shown().empty());
  // The driver itself saw the cancellation and ended the page with 1951.
  bool ended = false;
  for (int i = 0; i < 500 && !ended; ++i) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() != ".txt") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {}), text;
      for (size_t k = 0; k < bytes.size(); k += 2) text.push_back(bytes[k]);  // the ASCII of UTF-16LE
      ended = ended || text.find("SendPageTrailer: result 1951") != std::string::npos;
    }
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ended);
}

TEST_F(PageTransmission, TwoCopiesWithOkPrintTwice) {
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "5207", "ribbon": {"type": 3, "kind": 1}})", {"OK"}));
  ProgramResult r = print("--copies 2");
  ASSERT_EQ(r.status, 0) << r.out;
  auto log = commands();
  EXPECT_EQ(count(log, "M100002"), 2u);
  EXPECT_EQ(count(log, "M110000"), 2u);
  EXPECT_EQ(count(log, "M130000"), 1u);  // the tray loaded between the copies
  EXPECT_EQ(count(log, "M049999"), 1u);  // the primer panel, once for both copies
  EXPECT_EQ(session->shown().size(), 1u);
  EXPECT_EQ(prints(), 2u);
}

TEST_F(PageTransmission, TrayLoadedWhileThePrintedDiscStillComesOut) {
  // The transfer wait's third read comes while the tray brings the printed
  // disc out: the wait ends on the tray bit, the user answers at once and
  // the load goes to the printer before the tray is fully out.
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "5207", "ribbon": {"type": 1, "kind": 1}})", {"OK"}));
  ASSERT_NO_FATAL_FAILURE(start_emulator(R"({"printer": {"firmware": "5207", "ribbon": {"type": 1, "kind": 1}},
      "timings": {"transfer_ms": 17000, "tray_ms": 20000}, "user": {"disc_on_load": true}})"));
  ProgramResult r = print("--copies 2");
  ASSERT_EQ(r.status, 0) << r.out;
  auto log = commands();
  EXPECT_EQ(count(log, "M130000"), 1u);
  EXPECT_EQ(count(log, "M110000"), 2u);
  EXPECT_EQ(session->shown().size(), 1u);
  EXPECT_EQ(prints(), 2u);
}

TEST_F(PageTransmission, NoDiscAsksForMediaAndYesToPrintEndCancels) {
  // The tray comes without a disc: "Media not Present" (Cancel), "Print End?" (Yes).
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "5207", "ribbon": {"type": 1, "kind": 1}, "tray": "in", "disc": false})", {"CANCEL", "YES"}));
  // The driver ends the page as cancelled: the job ends deleted.
  ProgramResult r = print("");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find(" cancelled"), std::string::npos) << r.out;
  auto shown = session->shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, std::string(kQueue) + "\n\nMedia not Present.\nSet the Media and press OK");
  EXPECT_EQ(shown[0].style, 0x2031u);
  EXPECT_EQ(shown[1].text, std::string(kQueue) + "\n\nPrint End?");
  EXPECT_EQ(shown[1].style, 0x2034u);
  EXPECT_EQ(count(commands(), "M110000"), 0u);
}

TEST_F(PageTransmission, PrinterErrorDuringThePageEndsItWithItsCode) {
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "5207", "ribbon": {"type": 1, "kind": 1}})", {},
        R"([{"command": "M100002", "status": "0x8201"}])"));
  ProgramResult r = print("");
  EXPECT_NE(r.status, 0) << r.out;
  auto shown = session->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, std::string(kQueue) + "\n\nPrinter Error\nError Code:8201h");
  EXPECT_EQ(count(commands(), "M110000"), 0u);
}

TEST_F(PageTransmission, PrintFileHoldsThePageWithOrWithoutTheTransfer) {
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "5207", "ribbon": {"type": 1, "kind": 1}})"));
  set_data("FileOut", 1);
  set_data("DisableFileout", 1);  // the stored options, no dialog
  set_data("RibbonKind", 2);  // monochrome: the single black plane
  for (DWORD noTransfer : {0u, 1u}) {
    set_data("NoTransferCommand", noTransfer);
    fs::path prn = root.path() / ("page-" + std::to_string(noTransfer) + ".prn");
    ProgramResult r = print("--copies 3 --output " + quoted(prn));
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream in(prn, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Image size, the black plane, one print start (one copy in a file), the transfer.
    std::string expected = std::string("S010004\x07\xF8\x08\x00", 11) + "M039999" + std::string("\x00\x3F\xC0\x00", 4);
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(bytes.substr(0, expected.size()), expected);
    size_t after_plane = 11 + 11 + 4177920;
    std::string start_cmd = bytes.substr(after_plane, 7);
    EXPECT_EQ(start_cmd, "M100002");
    ASSERT_GE(bytes.size(), after_plane + 9);
    EXPECT_EQ(static_cast<uint8_t>(bytes[after_plane + 8]), 0x83);  // 0x81 + monochrome
    EXPECT_EQ(bytes.substr(after_plane + 9), noTransfer ? "" : "M110000");
  }
  EXPECT_EQ(prints(), 0u);
  EXPECT_TRUE(commands().empty());  // nothing was asked of the printer
}

}  // namespace
