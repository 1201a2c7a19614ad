// The driver's printer queries and log retrieval in a job on a spooler
// queue whose port is the printer emulator, the printer-data settings of that
// queue, and the clean-up of old log files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "k72/spooler.h"
#include "k72/strings.h"
#include "k72test/emulator_process.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"
#include "opmemo.h"
#include "printer_queries.h"
#include "raw_document.h"
#include "settings_readers.h"
#include "von.h"

namespace fs = std::filesystem;

namespace {

// A file that is missing gives an empty list, so a count taken before the emulator has logged
// anything is 0 and not a failure.
std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<char> bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, closed at the end of the statement, so the file is complete on disk
// before the next line runs. An existing file is replaced.
void write_bytes(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Points the driver's log directory at a host folder.
void set_logdir(const fs::path& dir) {
  fs::create_directories(dir);
  // Joining with an empty name leaves a separator at the end, so logdir holds a prefix to which a
  // file name can be appended directly.
  std::u16string w = k72::to_utf16((dir / "").string());
  // Strictly less than MAX_PATH keeps one WCHAR free for the terminator, which the copy below
  // takes along with its size() + 1.
  ASSERT_LT(w.size(), static_cast<size_t>(MAX_PATH));
  std::memcpy(logdir, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
}

// Directory iteration has no defined order, so the result is sorted by name. Files with other
// extensions, such as switch files in the same folder, are left out.
std::vector<fs::path> log_files(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".B5L") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// A known 2 MiB printer log: every 32-bit word holds its own offset.
std::string seeded_log() {
  std::string log(PRINTER_LOG_SIZE, '\0');
  // The word at 0x10000 is 0x00010000, for example, so a block that is dropped, repeated or out of
  // order shows up in a byte comparison.
  for (DWORD i = 0; i < PRINTER_LOG_SIZE; i += 4) std::memcpy(&log[i], &i, 4);
  return log;
}

// A queue "K72 queries" on the emulator's socket, a printer handle with a
// raw document started on it, and a device context that uses that handle as
// its job channel.
class PrinterQueries : public ::testing::Test {
 protected:
  // The order matters: the printer log and the scenario are on disk before the emulator starts,
  // the emulator listens before a port names its socket, and the port exists before the queue that
  // uses it. The handle is opened last, once the queue can be found.
  void start(const std::string& scenario_json, const std::string& port = "USB001") {
    fs::path sock = root.path() / "emu.sock";
    state = root.path() / "emu-state";
    fs::create_directories(state);
    write_bytes(state / "printer-log.bin", seeded_log());
    fs::path scenario = root.write_file("scenario.json", scenario_json);
    std::string error;
    ASSERT_TRUE(emulator.start(sock, state, scenario, &error)) << error;
    ASSERT_TRUE(spooler.start(&error)) << error;
    ASSERT_EQ(k72::spooler::add_port({port, "socket", sock.string()}), 0u);
    k72::spooler::Queue queue;
    queue.name = "K72 queries";
    queue.port = port;
    queue.monitor = "vorn_dralo_mn";
    ASSERT_EQ(k72::spooler::add_queue(queue), 0u);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"K72 queries"), &printer, &defaults)) << GetLastError();
    logs = root.path() / "logs";
    set_logdir(logs);
    f_OsIsXpOrLater = 1;
    // The semaphore is a global of the driver, so it is created once and kept for the later tests
    // of the same process.
    if (!PrinterDataSemaphore) PrinterDataSemaphore = EngCreateSemaphore();
  }

  // This zeroes pdev before filling it, so a test that wants another port or serial number has to
  // change pdev after this call.
  void start_document() { start_raw_document(printer, u"queries", 5207, document, pdev); }

  // Also runs when an ASSERT has ended the test early, hence the two checks. The document is ended
  // while its handle is still open.
  void TearDown() override {
    if (document) EndDocPrinter(printer);
    if (printer) ClosePrinter(printer);
  }

  // Commands without a reply may still be on their way; one with a reply
  // behind them has them reach the printer first.
  void sync() {
    // This is a status read like any other, so each sync() also uses up one poll of the scenario's
    // fault list.
    BYTE reply[4];
    ASSERT_EQ(get_printer_data(&pdev, "R000000", 7, reply, 4), 1);
  }

  // Matches the start of a line, so "L81" counts L810000 as well, and a longer text such as
  // "L01FFFF 0" also checks what the log has after the command.
  int count_commands(const std::string& text) {
    int n = 0;
    for (const auto& line : lines_of(state / "commands.log"))
      if (line.rfind(text, 0) == 0) ++n;
    return n;
  }

  // Declared before the spooler because the spooler's initializer uses its path. Members are
  // destroyed in reverse order, so the folder outlives both processes.
  k72test::TempRoot root;
  k72test::SpoolerProcess spooler{root.path()};
  k72test::EmulatorProcess emulator;
  fs::path state, logs;
  HANDLE printer = nullptr;
  bool document = false;
  PDEV pdev;
};

TEST_F(PrinterQueries, LogRetrievedOncePerErrorCodeOnUsb) {
  // By poll: 1 and 2 give 0x8201, 3 gives 0x8203, 4 gives 0x8205, 5 and 6 are clean, and 7 and 8
  // give 0x8201 again for the two single reads at the end.
  start(R"({"printer": {"firmware": "5207", "serial": 1234, "log_recording": false},
            "faults": [{"poll": 1, "status": "0x8201", "polls": 2},
                       {"poll": 3, "status": "0x8203", "polls": 1},
                       {"poll": 4, "status": "0x8205", "polls": 1},
                       {"poll": 7, "status": "0x8201", "polls": 2}]})");
  start_document();
  BYTE status[4];
  for (int poll = 1; poll <= 5; ++poll) ASSERT_EQ(ReadStatusAndLog(&pdev, status), 1) << "poll " << poll;
  // The status code is in bytes 2 and 3, high byte first: 0x82 and 0x01 make 0x8201. What is left
  // here is poll 5, which has no fault.
  EXPECT_EQ(status[2] << 8 | status[3], 0);
  sync();  // poll 6

  // 0x8201 twice and 0x8205 once give two logs; 0x8203 none.
  auto files = log_files(logs);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(count_commands("L810000"), 2);
  EXPECT_EQ(count_commands("L800000"), 2);
  // Blocks 1 to 32 of 0xFFFF bytes and block 33 of 0x20 bytes make up the whole log: 32 x 65535 +
  // 32 = 2097152. A block 34 would read past its end.
  EXPECT_EQ(count_commands("L01FFFF 0"), 2);
  EXPECT_EQ(count_commands("L32FFFF 0"), 2);
  EXPECT_EQ(count_commands("L330020 0"), 2);
  EXPECT_EQ(count_commands("L34"), 0);
  for (const auto& line : lines_of(state / "commands.log")) EXPECT_EQ(line.find("error"), std::string::npos) << line;

  std::string first, second;
  // The code in the name decides which string is filled. Two files for the same code would leave
  // the other string empty and fail the checks below.
  for (const auto& f : files) (f.filename().string().find("_8201.") != std::string::npos ? first : second) = f.filename();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second.find("_8205.B5L"), std::string::npos);
  // K72log_SN0001234_V5207_20YY-MM-DD_HH-MM-SS_8201.B5L
  EXPECT_TRUE(std::regex_match(first, std::regex(R"(K72log_SN\d{7}_V\d{4}_20\d\d-\d\d-\d\d_\d\d-\d\d-\d\d_8201\.B5L)")))
      << first;
  EXPECT_EQ(first.rfind("K72log_SN0001234_V5207_20", 0), 0u) << first;
  // The first log is the printer's, byte for byte, in block order.
  std::string want = seeded_log();
  EXPECT_TRUE(bytes_of(logs / first) == std::vector<char>(want.begin(), want.end()));
  EXPECT_EQ(fs::file_size(logs / second), PRINTER_LOG_SIZE);

  // The same code later on the same page is not logged again; a new page
  // clears the last code, and it is.
  pdev.LastLogStatus = 0x8201;
  // Poll 7 reports 0x8201, the code already in LastLogStatus, so the count stays at 2.
  EXPECT_EQ(ReadStatusAndLog(&pdev, status), 1);
  EXPECT_EQ(count_commands("L810000"), 2);
  // Zero is the state at the start of a page. Poll 8 reports the same 0x8201, and now it differs
  // from the last code, so a third retrieval follows.
  pdev.LastLogStatus = 0;
  EXPECT_EQ(ReadStatusAndLog(&pdev, status), 1);
  sync();
  EXPECT_EQ(count_commands("L810000"), 3);
}

TEST_F(PrinterQueries, NoRetrievalOffUsbOrWithoutSerial) {
  start(R"({"printer": {"log_recording": false},
            "faults": [{"poll": 1, "status": "0x8201", "polls": 1},
                       {"poll": 2, "status": "0x8202", "polls": 1}]})");
  start_document();
  BYTE status[4];
  pdev.f_portUSB = 0;
  ASSERT_EQ(ReadStatusAndLog(&pdev, status), 1);
  // The caller still gets the error code; off USB just the log retrieval is left out.
  EXPECT_EQ(status[2] << 8 | status[3], 0x8201);
  EXPECT_EQ(count_commands("L81"), 0);
  // On USB with serial number 0 the log is read but no file is written.
  pdev.f_portUSB = 1;
  pdev.sn = 0;
  ASSERT_EQ(ReadStatusAndLog(&pdev, status), 1);
  // L330020 asks for the last block, so seeing it once shows that the read ran to its end.
  EXPECT_EQ(count_commands("L330020"), 1);
  EXPECT_TRUE(log_files(logs).empty());
}

TEST_F(PrinterQueries, ExistingLogFileIsLeftAlone) {
  start(R"({"printer": {"serial": 1234, "log_recording": false},
            "faults": [{"poll": 1, "status": "0x8201", "polls": 1}]})");
  start_document();
  // Every name the retrieval can choose in the next half minute exists.
  std::time_t now = std::time(nullptr);
  // File names carry the second of the retrieval, so one file for each of the next 30 seconds
  // makes the name clash wherever in that time it falls.
  for (int s = 0; s < 30; ++s) {
    std::time_t t = now + s;
    std::tm lt{};
    localtime_r(&t, &lt);
    char name[96];
    // tm_year counts from 1900 and tm_mon from 0: the year 2031 is 131, which gives 31 after the
    // literal 20, and December is 11 + 1.
    std::snprintf(name, sizeof(name), "K72log_SN0001234_V5207_20%02d-%02d-%02d_%02d-%02d-%02d_8201.B5L",
                  lt.tm_year % 100, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
    write_bytes(logs / name, "keep");
  }
  BYTE status[4];
  ASSERT_EQ(ReadStatusAndLog(&pdev, status), 1);
  sync();
  // The retrieval still goes through its commands; the clash affects just the file.
  EXPECT_EQ(count_commands("L800000"), 1);
  auto files = log_files(logs);
  EXPECT_EQ(files.size(), 30u);
  // Four bytes is the length of "keep". An overwritten file would have the size of a printer log,
  // and a log under another name would make 31 files.
  for (const auto& f : files) EXPECT_EQ(fs::file_size(f), 4u) << f;
}

TEST_F(PrinterQueries, FailedStatusReadOrRetrievalGivesZero) {
  start(R"({"printer": {"serial": 1234, "log_recording": false},
            "faults": [{"poll": 1, "status": "0x8201", "polls": 1},
                       {"command": "L05FFFF", "reply": "cut", "bytes": 100},
                       {"command": "R000000", "nth": 2, "reply": "none"}]})");
  start_document();
  BYTE status[4];
  EXPECT_EQ(ReadStatusAndLog(&pdev, status), 0);  // block 5 came short
  EXPECT_EQ(pdev.LastReadError, static_cast<DWORD>(READ_ERROR_SHORT));
  // The retrieval gives up at the short block: block 6 is not requested, and no partial log is
  // left behind.
  EXPECT_EQ(count_commands("L06"), 0);
  EXPECT_TRUE(log_files(logs).empty());
  EXPECT_EQ(ReadStatusAndLog(&pdev, status), 0);  // no status reply
}

TEST_F(PrinterQueries, SerialNumberAndConsumables) {
  start(R"({"printer": {"serial": 654321, "ribbon": {"type": 3, "kind": 1, "remaining": 77},
                        "film": {"kind": 2, "remaining": 55}},
            "faults": [{"command": "R800000", "nth": 2, "reply": "cut", "bytes": 5}]})");
  start_document();
  BYTE sn[SERIAL_BUFFER_SIZE];
  // The filler shows which bytes the call sets itself. In a buffer that was zero beforehand, the
  // check of the tail would pass even if nothing had been written there.
  std::memset(sn, 0xEE, sizeof(sn));
  EXPECT_EQ(get_printer_sn(&pdev, sn), 654321u);
  EXPECT_EQ(sn[7], ' ');
  for (int i = 8; i < SERIAL_BUFFER_SIZE; ++i) EXPECT_EQ(sn[i], 0) << i;
  // The scenario cuts the second R800000 reply to 5 bytes. Failure is reported as serial number 0,
  // the value with which no log file is written.
  EXPECT_EQ(get_printer_sn(&pdev, sn), 0u);  // short reply

  BYTE reply[CONSUMABLES_REPLY_SIZE];
  ASSERT_EQ(ReadConsumables(&pdev, reply), 1);
  // The scenario's values are all different, so a mixed-up offset shows: ribbon type in byte 2,
  // ribbon kind in 3, ribbon remaining in 4, film remaining in 6.
  EXPECT_EQ(reply[2], 3);
  EXPECT_EQ(reply[3], 1);
  EXPECT_EQ(reply[4], 77);
  EXPECT_EQ(reply[6], 55);
  EXPECT_EQ(GetRibbonType(reply[2], reply[3]), RIBBON_COLOR_P);
}

// Records the emulator sealed with its own CRC read as intact; a blank and
// an unsealed record are told apart.
TEST_F(PrinterQueries, MemoRecordsFromThePrinter) {
  // Records 45 and 47 hold the same bytes and differ in the seal alone, so the CRC decides between
  // them. Record 46 is not in the scenario and has to come back as blank, which counts as not
  // intact.
  start(R"({"memo": [{"record": 45, "hex": "00000000 57415820 00010000", "fill": 0, "seal": true},
                     {"record": 47, "hex": "00000000 57415820 00010000", "fill": 0}]})");
  start_document();
  struct Case {
    const char* command;
    int intact, blank;
  } cases[] = {{"F200045", 1, 0}, {"F200046", 0, 1}, {"F200047", 0, 0}};
  for (const auto& c : cases) {
    opmemo rec;
    ASSERT_EQ(get_printer_data(&pdev, c.command, 7, reinterpret_cast<LPBYTE>(&rec), sizeof(rec)), 1) << c.command;
    EXPECT_EQ(CheckOpmemoProperOrNot(&rec), c.intact) << c.command;
    EXPECT_EQ(opmemo_is_blank(&rec), c.blank) << c.command;
  }
}

TEST_F(PrinterQueries, SettingsFromPrinterDataAndSwitchFiles) {
  start(R"({})");
  auto set = [&](LPCWSTR name, DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(printer, K72_PRINTER_DATA_KEY, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                                sizeof(value)),
              static_cast<DWORD>(ERROR_SUCCESS));
  };
  // A null text stands for a missing switch file. Removing a file that is not there is no error,
  // so the cases can come in any order.
  auto switch_file = [&](const char* name, const char* text) {
    if (text)
      write_bytes(logs / name, text);
    else
      fs::remove(logs / name);
  };

  // The one-shot plain print: 1 for one page, then 0.
  set(u"NCA_BD", 1);
  // The failed read must not use up the setting: the next call, with the valid handle, still finds
  // the 1.
  EXPECT_EQ(Get_GainGamma(INVALID_HANDLE_VALUE), 0u);
  EXPECT_EQ(Get_GainGamma(printer), 1u);
  EXPECT_EQ(Get_GainGamma(printer), 0u);

  // Stored 0 and 1 are returned as they are, whatever the switch file holds. Stored 2 leaves the
  // choice to the file: "1" gives 1, "3" gives 2, and "0" or no file gives 0.
  struct Mode {
    DWORD stored;
    const char* sw;
    DWORD want;
  } modes[] = {{2, "1", 1}, {2, "3", 2}, {2, nullptr, 0}, {2, "0", 0}, {1, "1", 1}, {0, "1", 0}, {1, "5", 1}};
  for (const auto& m : modes) {
    set(u"StrongBlack", m.stored);
    switch_file("IfStrongBlack", m.sw);
    EXPECT_EQ(get_strong_black(printer), m.want) << m.stored << "/" << (m.sw ? m.sw : "missing");
  }

  // Neither setting is enough alone: the result is nonzero just where the stored value and the
  // switch file agree, as with 1 and "1" or 3 and "3". Stored 1 with "2" gives 0.
  struct Robotics {
    DWORD stored;
    const char* sw;
    DWORD want;
  } robotics[] = {{1, "2", 0}, {1, "1", 1}, {3, "3", 3}, {1, nullptr, 0}, {0, "1", 0}};
  for (const auto& r : robotics) {
    set(u"NotAutoLoadTrayAndDiskChangeMessage", r.stored);
    switch_file("EnableRobotics", r.sw);
    EXPECT_EQ(getNotAutoLoadTrayAndDiskChangeMessage(printer), r.want) << r.stored << "/" << (r.sw ? r.sw : "missing");
  }
}

TEST_F(PrinterQueries, SinglePageJobPrinting) {
  start(R"({})");
  EXPECT_EQ(IsSinglePageJobPrinting(printer, 0), 0);  // no job
  start_document();
  ASSERT_TRUE(StartPagePrinter(printer));
  BYTE status[4];
  ASSERT_EQ(ReadStatusAndLog(&pdev, status), 1);  // the job is being sent
  ASSERT_TRUE(EndPagePrinter(printer));
  // One finished page is in the job now. The second argument matters too: 0 and 1 accept this job,
  // 2 does not.
  EXPECT_EQ(IsSinglePageJobPrinting(printer, 0), 1);
  EXPECT_EQ(IsSinglePageJobPrinting(printer, 1), 1);
  EXPECT_EQ(IsSinglePageJobPrinting(printer, 2), 0);
  ASSERT_TRUE(StartPagePrinter(printer));
  ASSERT_TRUE(EndPagePrinter(printer));
  EXPECT_EQ(IsSinglePageJobPrinting(printer, 0), 0);  // two pages
  EXPECT_EQ(IsSinglePageJobPrinting(INVALID_HANDLE_VALUE, 0), 0);
}

TEST(PrinterLogFiles, AgeCountsMonthsAsThirtyOneDays) {
  // The age is 372 per year plus 31 per month plus the difference in days. From 30 November to 1
  // December that is 31 + 1 - 30 = 2, and from 31 December to 1 January 372 - 11 x 31 - 30 = 1.
  struct Case {
    int year, month, day, Y, M, D, age;
  } cases[] = {
      {2008, 12, 4, 2008, 12, 10, 6},   {2008, 12, 3, 2008, 12, 10, 7},
      {2008, 11, 30, 2008, 12, 1, 2},   {2008, 12, 1, 2008, 12, 1, 0},
      {2008, 12, 31, 2009, 1, 1, 1},    {2008, 11, 26, 2008, 12, 1, 6},
      {2008, 11, 25, 2008, 12, 1, 7},   {2007, 12, 10, 2008, 12, 10, 372},
  };
  for (const auto& c : cases)
    EXPECT_EQ(log_file_age(c.year, c.month, c.day, c.Y, c.M, c.D), c.age) << c.year << "-" << c.month << "-" << c.day;

  int y = 0, m = 0, d = 0;
  EXPECT_TRUE(log_file_date(u"K72log_SN0001234_V5207_2008-12-10_14-05-33_8201.B5L", &y, &m, &d));
  // Folds the three results into one number, 2008 x 10000 + 12 x 100 + 10, so a single comparison
  // covers them all.
  EXPECT_EQ(y * 10000 + m * 100 + d, 20081210);
  EXPECT_FALSE(log_file_date(u"notes.B5L", &y, &m, &d));
}

TEST(PrinterLogFiles, OldLogsDeleted) {
  k72test::TempRoot root;
  fs::path logs = root.path() / "logs";
  // delete_old_log() takes no folder and works on the global logdir, so this has to come first.
  set_logdir(logs);
  SYSTEMTIME now;
  GetSystemTime(&now);
  // A date `age` days back by the 31-day month rule.
  auto name_aged = [&](int age, const char* code) {
    int y = now.wYear, m = now.wMonth, d = now.wDay - age;
    // Borrows a month of 31 days, whatever its real length. On 3 March an age of 6 gives day -3,
    // which becomes 28 February, and 31 + 3 - 28 is 6 again. From January the borrow goes to
    // December of the year before.
    if (d < 1) {
      d += 31;
      if (--m < 1) m = 12, --y;
    }
    // Checks the helper's date against the driver's own rule, so the names below really have the
    // ages they are meant to have.
    EXPECT_EQ(log_file_age(y, m, d, now.wYear, now.wMonth, now.wDay), age);
    char name[96];
    std::snprintf(name, sizeof(name), "K72log_SN0001234_V5207_%04d-%02d-%02d_10-00-00_%s.B5L", y, m, d, code);
    write_bytes(logs / name, "x");
    return std::string(name);
  };
  // Ages 6 and 7 are the two sides of the limit: a log is kept through day 6 and deleted from day
  // 7.
  std::string keep0 = name_aged(0, "8201"), keep6 = name_aged(6, "8202");
  std::string drop7 = name_aged(7, "8203"), drop40 = name_aged(40, "8204");
  // Two files that must survive for different reasons: this one has the log extension but no date
  // in its name, the next has the K72log prefix but another extension.
  write_bytes(logs / "notes.B5L", "not a log name");
  write_bytes(logs / "K72log_0000000.txt", "operation log");

  delete_old_log();
  EXPECT_TRUE(fs::exists(logs / keep0));
  EXPECT_TRUE(fs::exists(logs / keep6));
  EXPECT_FALSE(fs::exists(logs / drop7));
  EXPECT_FALSE(fs::exists(logs / drop40));
  EXPECT_TRUE(fs::exists(logs / "notes.B5L"));
  EXPECT_TRUE(fs::exists(logs / "K72log_0000000.txt"));
}

}  // namespace
