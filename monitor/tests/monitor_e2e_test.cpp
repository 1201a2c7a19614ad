// A raw job through the spooler, the language monitor and the printer
// emulator: commands go out in the job, replies come back on the port's
// read handle, and the job is completed by the monitor's ejection report.
// The same checks run with the emulator on a Unix socket and behind its
// pseudo-terminal, which the port opens as a character device.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "k72/spooler.h"
#include "k72test/emulator_process.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"
#include "printer_exchange.h"

namespace fs = std::filesystem;

namespace {

const char* kQueue = "K72 e2e";
const char16_t* kQueueW = u"K72 e2e";

fs::path build_dir() {
  const char* dir = std::getenv("K72_BUILD_DIR");
  return dir ? fs::path(dir) : fs::path();
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

DWORD jobs_in_queue() {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(kQueueW), &h, nullptr)) return 0xFFFFFFFF;
  DWORD needed = 0, count = 0;
  EnumJobsW(h, 0, 100, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed ? needed : 1);
  if (!EnumJobsW(h, 0, 100, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count)) count = 0xFFFFFFFF;
  ClosePrinter(h);
  return count;
}

bool wait_for_empty_queue() {
  for (int i = 0; i < 500; ++i) {
    if (jobs_in_queue() == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string run_k72ctl(const std::string& args, int* rc) {
  std::string command = (build_dir() / "bin" / "k72ctl").string() + " " + args + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buf[256];
  while (pipe && std::fgets(buf, sizeof(buf), pipe)) out += buf;
  int status = pipe ? pclose(pipe) : -1;
  *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// The port name decides the port kind: a parallel port is negotiated into
// hardware ECP for each document (the emulator's link answers as one, and so
// does a character device whose kernel driver negotiates by itself). The
// endpoint is the emulator's socket or its pseudo-terminal as a device.
struct PortCase {
  const char* port;
  const char* kind;  // "socket" or "device"
  const char* label;
};

void PrintTo(const PortCase& c, std::ostream* os) { *os << c.port << " on a " << c.kind; }

class EndToEnd : public ::testing::TestWithParam<PortCase> {
 protected:
  void SetUp() override {
    const PortCase& param = GetParam();
    bool device = std::string(param.kind) == "device";
    fs::path endpoint = root.path() / (device ? "emu.tty" : "emu.sock");
    fs::path state = root.path() / "emu-state";
    scenario = root.write_file("scenario.json",
                               R"({"printer": {"firmware": "6001", "ribbon": {"type": 3, "kind": 1}}})");
    commands_log = state / "commands.log";
    std::string error;
    ASSERT_TRUE(device ? emulator.start_device(endpoint, state, scenario, &error)
                       : emulator.start(endpoint, state, scenario, &error))
        << error;
    ASSERT_TRUE(spooler.start(&error)) << error;
    ASSERT_EQ(k72::spooler::add_port({param.port, param.kind, endpoint.string()}), 0u);
    k72::spooler::Queue queue;
    queue.name = kQueue;
    queue.port = param.port;
    queue.monitor = "vorn_dralo_mn";
    ASSERT_EQ(k72::spooler::add_queue(queue), 0u);
  }

  k72test::TempRoot root;
  k72test::SpoolerProcess spooler{root.path()};
  k72test::EmulatorProcess emulator;
  fs::path scenario, commands_log;
};

TEST_P(EndToEnd, RawJobCommandsRepliesAndEjectionReport) {
  PrinterChannel channel;
  ASSERT_TRUE(open_printer_channel(&channel, kQueueW, CHANNEL_POLL_UI)) << GetLastError();
  BYTE reply[1036];
  DWORD got = 0;
  PrinterCommand cmd;

  // The status word, read into the user interface's 128 bytes.
  make_printer_command(&cmd, "R000000", nullptr, 0, ui_reply_buffer_size("R000000"));
  ASSERT_TRUE(exchange_printer_command(&channel, &cmd, reply, &got)) << GetLastError();
  StatusWord status;
  ASSERT_TRUE(parse_status_word(reply, got, &status));
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(classify_status_code(status.code), STATUS_IDLE);

  make_printer_command(&cmd, "R010000", nullptr, 0, 28);
  ASSERT_TRUE(exchange_printer_command(&channel, &cmd, reply, &got)) << GetLastError();
  VersionInfo version;
  ASSERT_TRUE(parse_version_reply(reply, got, &version));
  EXPECT_EQ(version.firmware, 6001);

  make_printer_command(&cmd, "R020000", nullptr, 0, 30);
  ASSERT_TRUE(exchange_printer_command(&channel, &cmd, reply, &got)) << GetLastError();
  ConsumablesInfo consumables;
  ASSERT_TRUE(parse_consumables_reply(reply, got, &consumables));
  EXPECT_EQ(consumables.ribbonType, 3);
  EXPECT_EQ(consumables.ribbonKind, 1);

  // A parameter block in its own write, committed, then read back.
  BYTE adjust[32];
  for (int i = 0; i < 32; ++i) adjust[i] = static_cast<BYTE>(0x60 + i);  // no 0x5A "keep" byte
  make_printer_command(&cmd, "C060032", adjust, sizeof(adjust), 0);
  ASSERT_TRUE(exchange_printer_command(&channel, &cmd, reply, &got)) << GetLastError();
  make_printer_command(&cmd, "C990000", nullptr, 0, 0);
  ASSERT_TRUE(exchange_printer_command(&channel, &cmd, reply, &got)) << GetLastError();
  make_printer_command(&cmd, "R000000", nullptr, 0, 4);
  for (int polls = 0;; ++polls) {
    ASSERT_LT(polls, 200);
    ASSERT_TRUE(exchange_printer_command(&channel, &cmd, reply, &got)) << GetLastError();
    ASSERT_TRUE(parse_status_word(reply, got, &status));
    if (status.code != 0x7FFF) break;
  }
  EXPECT_EQ(status.code, 0x0000);
  make_printer_command(&cmd, "C160000", nullptr, 0, HEAD_DATA_REPLY_SIZE);
  ASSERT_TRUE(exchange_printer_command(&channel, &cmd, reply, &got)) << GetLastError();
  ASSERT_EQ(got, 32u);
  EXPECT_EQ(std::vector<BYTE>(reply, reply + 32), std::vector<BYTE>(adjust, adjust + 32));

  // The counter log: the text, a NUL and the selector in one write.
  const BYTE head = 0x02;
  make_printer_command(&cmd, "T000002", &head, 1, 1036);
  ASSERT_TRUE(exchange_printer_command(&channel, &cmd, reply, &got)) << GetLastError();
  EXPECT_EQ(got, 1036u);

  EXPECT_EQ(jobs_in_queue(), 1u);
  close_printer_channel(&channel);
  // Only the monitor's last-page-ejected report completes a job on a
  // monitored queue.
  EXPECT_TRUE(wait_for_empty_queue());

  std::vector<std::string> log = lines_of(commands_log);
  std::vector<std::string> expected = {"R000000 0", "R010000 0", "R020000 0", "C060032 32", "C990000 0"};
  ASSERT_GE(log.size(), expected.size() + 3);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5), expected);
  EXPECT_EQ(log[log.size() - 2], "C160000 0");
  EXPECT_EQ(log.back(), "T000002 2");
}

TEST_P(EndToEnd, CommandToolPrintsTheReplyInHex) {
  int rc = -1;
  std::string out = run_k72ctl(std::string("command '") + kQueue + "' R010000", &rc);
  EXPECT_EQ(rc, 0);
  std::istringstream words(out);
  std::vector<std::string> bytes;
  for (std::string w; words >> w;) bytes.push_back(w);
  ASSERT_EQ(bytes.size(), 28u) << out;
  EXPECT_EQ(std::vector<std::string>(bytes.begin() + 2, bytes.begin() + 6),
            (std::vector<std::string>{"36", "30", "30", "31"}));  // "6001"

  out = run_k72ctl(std::string("command '") + kQueue + "' R000000 --reply 0", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out, "");
  out = run_k72ctl("command 'no such queue' R000000", &rc);
  EXPECT_NE(rc, 0);
  EXPECT_TRUE(wait_for_empty_queue());
}

INSTANTIATE_TEST_SUITE_P(Ports, EndToEnd,
                         ::testing::Values(PortCase{"USB001", "socket", "Usb"}, PortCase{"LPT1:", "socket", "Parallel"},
                                           PortCase{"USB001", "device", "UsbDevice"},
                                           PortCase{"LPT1:", "device", "ParallelDevice"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ParallelPortWithoutModes, DocumentFailsAndNothingIsWritten) {
  // A "device" that is a plain file has no transfer mode: the switch to
  // hardware ECP is refused and the monitor fails the document.
  k72test::TempRoot root;
  k72test::SpoolerProcess spooler{root.path()};
  std::string error;
  ASSERT_TRUE(spooler.start(&error)) << error;
  fs::path file = root.write_file("not-a-device", "");
  ASSERT_EQ(k72::spooler::add_port({"LPT2:", "device", file.string()}), 0u);
  k72::spooler::Queue queue;
  queue.name = kQueue;
  queue.port = "LPT2:";
  queue.monitor = "vorn_dralo_mn";
  ASSERT_EQ(k72::spooler::add_queue(queue), 0u);
  PrinterChannel channel;
  bool opened = open_printer_channel(&channel, kQueueW, CHANNEL_POLL_UI);
  if (opened) {
    PrinterCommand cmd;
    BYTE reply[128];
    DWORD got = 0;
    make_printer_command(&cmd, "R000000", nullptr, 0, 4);
    EXPECT_FALSE(exchange_printer_command(&channel, &cmd, reply, &got));
    close_printer_channel(&channel);
  }
  EXPECT_EQ(fs::file_size(file), 0u);
}

}  // namespace
