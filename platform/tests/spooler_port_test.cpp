// The bidirectional path: replies read on a "NAME, Port" handle, and a
// language monitor between the spooler and the port.
#include <fstream>
#include <optional>
#include <sstream>

#include "spooler_test_util.h"

using namespace spooltest;

namespace {

const std::string kStatus("\x00\x02\x7f\x00", 4);

// Answers the status command with a status word; everything else unanswered.
std::string printer_answers(const std::string& chunk) { return chunk == "R000000" ? kStatus : ""; }

std::string read_reply(HANDLE port, DWORD size, DWORD& got) {
  std::string buf(size, '\xee');
  got = 0;
  if (!ReadPrinter(port, buf.data(), size, &got)) return "failed";
  return buf.substr(0, got);
}

// One channel exchange as the tools do it: write a command in the job,
// wait for the job to print, read the reply on the port handle.
std::string exchange(HANDLE job_handle, DWORD job, HANDLE port, const std::string& command) {
  DWORD written = 0;
  if (!WritePrinter(job_handle, const_cast<char*>(command.data()), DWORD(command.size()), &written)) return "no write";
  JobView view{};
  if (!wait_until([&] { return get_job(job_handle, job, view) && (view.status & JOB_STATUS_PRINTING); }))
    return "never printing";
  DWORD got = 0;
  std::string reply;
  wait_until([&] {
    reply += read_reply(port, 128, got);
    return reply.size() >= 4;
  });
  return reply;
}

class SpoolerPortReads : public SpoolerFixture {};

TEST_F(SpoolerPortReads, ReplyComesBackOnThePortHandleDirectAndQueued) {
  FakePrinter printer(path("printer.sock"), printer_answers);
  add_port("USB001", "socket", path("printer.sock"));
  HANDLE q = add_printer(u"Q", u"USB001");
  for (bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "direct" : "queued");
    ASSERT_TRUE(direct ? change_attributes(q, PRINTER_ATTRIBUTE_DIRECT, PRINTER_ATTRIBUTE_QUEUED)
                       : change_attributes(q, PRINTER_ATTRIBUTE_QUEUED, PRINTER_ATTRIBUTE_DIRECT));
    DWORD job = start_doc(q, u"My Document");
    ASSERT_NE(job, 0u);
    std::u16string port_name = u"USB001, Port";
    HANDLE port;
    ASSERT_TRUE(OpenPrinterW(port_name.data(), &port, nullptr));
    EXPECT_EQ(exchange(q, job, port, "R000000"), kStatus);
    // Nothing more to read: 0 bytes after a bounded wait, not a hang.
    auto t0 = std::chrono::steady_clock::now();
    DWORD got = 99;
    EXPECT_EQ(read_reply(port, 128, got), "");
    EXPECT_EQ(got, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    ClosePrinter(port);
    ASSERT_TRUE(EndDocPrinter(q));
    EXPECT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  }
  // The queue's name finds its port too; an unknown name does not.
  std::u16string by_queue = u"Q, Port", unknown = u"NOPE, Port";
  HANDLE h;
  ASSERT_TRUE(OpenPrinterW(by_queue.data(), &h, nullptr));
  ClosePrinter(h);
  EXPECT_FALSE(OpenPrinterW(unknown.data(), &h, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
  ClosePrinter(q);
}

TEST_F(SpoolerPortReads, RepliesNobodyReadDoNotReachTheNextDocument) {
  FakePrinter printer(path("printer.sock"), [](const std::string& chunk) {
    return chunk == "CMD1" ? std::string("STALE") : chunk == "CMD2" ? std::string("FRESH") : std::string();
  });
  add_port("USB001", "socket", path("printer.sock"));
  HANDLE q = add_printer(u"Q", u"USB001");
  // A raw command whose reply is never read (an exchange cancelled after
  // its write).
  DWORD first = start_doc(q, u"cancelled exchange");
  ASSERT_TRUE(write(q, "CMD1"));
  ASSERT_TRUE(wait_until([&] { return printer.received() == "CMD1"; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // its reply is on the way back
  ASSERT_TRUE(SetJobW(q, first, 0, nullptr, JOB_CONTROL_CANCEL));
  ASSERT_TRUE(AbortPrinter(q));
  ASSERT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  // The next document reads its own reply.
  DWORD next = start_doc(q, u"next exchange");
  std::u16string port_name = u"USB001, Port";
  HANDLE port;
  ASSERT_TRUE(OpenPrinterW(port_name.data(), &port, nullptr));
  EXPECT_EQ(exchange(q, next, port, "CMD2").substr(0, 5), "FRESH");
  ClosePrinter(port);
  ASSERT_TRUE(EndDocPrinter(q));
  ClosePrinter(q);
}

TEST_F(SpoolerPortReads, PrinterRestartedGetsTheNextDocumentNotTheRestOfOne) {
  // Direct printing: a write the port cannot make fails the job's WritePrinter.
  add_port("USB001", "socket", path("printer.sock"));
  HANDLE q = add_printer(u"Q", u"USB001");
  ASSERT_TRUE(change_attributes(q, PRINTER_ATTRIBUTE_DIRECT, PRINTER_ATTRIBUTE_QUEUED));
  std::optional<FakePrinter> printer;
  for (const std::string command : {"R000000", "R010000"}) {
    SCOPED_TRACE(command);
    printer.reset();  // the printer is switched off and on again
    printer.emplace(path("printer.sock"));
    DWORD job = start_doc(q, u"My Document");
    ASSERT_NE(job, 0u);
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(q, const_cast<char*>(command.data()), DWORD(command.size()), &written));
    EXPECT_EQ(written, command.size());
    ASSERT_TRUE(EndDocPrinter(q));
    EXPECT_TRUE(wait_until([&] { return printer->received() == command; })) << printer->received();
  }
  // Restarted in the middle of a document: the rest of it fails and never
  // reaches the new printer; the next document does.
  DWORD job = start_doc(q, u"My Document");
  ASSERT_NE(job, 0u);
  DWORD written = 0;
  EXPECT_TRUE(WritePrinter(q, const_cast<char*>("S010004"), 7, &written));
  EXPECT_TRUE(wait_until([&] { return printer->received() == "R010000S010004"; })) << printer->received();
  printer.reset();
  printer.emplace(path("printer.sock"));
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(WritePrinter(q, const_cast<char*>("M009999"), 7, &written));
  EndDocPrinter(q);
  EXPECT_EQ(printer->received(), "");
  ASSERT_NE(start_doc(q, u"My Document"), 0u);
  EXPECT_TRUE(WritePrinter(q, const_cast<char*>("R000000"), 7, &written));
  EndDocPrinter(q);
  EXPECT_TRUE(wait_until([&] { return printer->received() == "R000000"; })) << printer->received();
  ClosePrinter(q);
}

TEST_F(SpoolerPortReads, PrinterThatIsNotThereFailsTheRead) {
  add_port("USB001", "socket", path("nobody-listens.sock"));
  std::u16string name = u"USB001, Port";
  HANDLE port;
  ASSERT_TRUE(OpenPrinterW(name.data(), &port, nullptr));
  DWORD got = 0;
  char buf[8];
  EXPECT_FALSE(ReadPrinter(port, buf, sizeof buf, &got));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DEVICE_NOT_CONNECTED));
  ClosePrinter(port);
}

// The test monitor logs to a file named in the environment the service
// inherits.
class SpoolerMonitor : public SpoolerFixture {
 protected:
  void SetUp() override {
    log_ = path("monitor.log");
    ::setenv("K72_TEST_MONITOR_LOG", log_.c_str(), 1);
    if (silent()) ::setenv("K72_TEST_MONITOR_SILENT", "1", 1);
    SpoolerFixture::SetUp();
  }
  void TearDown() override {
    ::unsetenv("K72_TEST_MONITOR_LOG");
    ::unsetenv("K72_TEST_MONITOR_SILENT");
  }
  virtual bool silent() const { return false; }
  std::string log() const {
    std::ifstream in(log_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  HANDLE add_monitored_queue() {
    EXPECT_EQ(k72::spooler::add_queue({"Q", "USB001", "", "spooler_test_monitor"}), 0u);
    std::u16string name = u"Q";
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE q = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &q, &all));
    return q;
  }
  std::string log_;
};

TEST_F(SpoolerMonitor, JobsAndReadsPassThroughItAndItsReportCompletesTheJob) {
  FakePrinter printer(path("printer.sock"), printer_answers);
  add_port("USB001", "socket", path("printer.sock"));
  HANDLE q = add_monitored_queue();
  DWORD job = start_doc(q, u"My Document");
  std::u16string port_name = u"USB001, Port";
  HANDLE port;
  ASSERT_TRUE(OpenPrinterW(port_name.data(), &port, nullptr));
  EXPECT_EQ(exchange(q, job, port, "R000000"), kStatus);
  ClosePrinter(port);
  ASSERT_TRUE(EndDocPrinter(q));
  EXPECT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  std::string lines = log();
  EXPECT_EQ(lines.rfind("init SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\spooler_test_monitor\n", 0), 0u)
      << lines;
  for (const std::string& want : std::vector<std::string>{"open USB001\n", "start " + std::to_string(job) + "\n", "write 7\n", "read 4\n",
                                  "end " + std::to_string(job) + "\n", "ejected " + std::to_string(job) + "\n"})
    EXPECT_NE(lines.find(want), std::string::npos) << want << " in\n" << lines;
  ClosePrinter(q);
}

class SpoolerSilentMonitor : public SpoolerMonitor {
  bool silent() const override { return true; }
};

TEST_F(SpoolerSilentMonitor, JobWaitsForTheEjectionReport) {
  FakePrinter printer(path("printer.sock"));
  add_port("USB001", "socket", path("printer.sock"));
  HANDLE q = add_monitored_queue();
  DWORD job = start_doc(q, u"label");
  ASSERT_TRUE(write(q, "M110000"));
  ASSERT_TRUE(EndDocPrinter(q));
  JobView view{};
  // All bytes are out, but the printer has not said the page left it.
  ASSERT_TRUE(wait_until([&] { return get_job(q, job, view) && (view.status & JOB_STATUS_PRINTED); }));
  EXPECT_EQ(printer.received(), "M110000");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(jobs_of(q).size(), 1u);
  // The report (made here in the monitor's stead) completes it.
  ASSERT_TRUE(SetJobW(q, job, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED));
  EXPECT_TRUE(jobs_of(q).empty());
  ClosePrinter(q);
}

}  // namespace
