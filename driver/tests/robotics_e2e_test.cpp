// Robotics print runs through the whole path: k72print, the spooler playing
// the job through the driver, the language monitor and the printer
// emulator, with rq30-sim standing in for the autoloader's control program.
// The stand-in's log is the sequence of link messages the driver sent; the
// emulator's command log is what the printer received.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "k72test/programs.h"
#include "k72test/scripted_session.h"
#include "robotics_fixture.h"
#include "test_images.h"
#include "win/windows.h"

namespace fs = std::filesystem;

namespace {

const char* kQueue = "Vorn K-72B(1xx)";

// A control program that goes along with everything: the disc is on the
// tray, the discs are exchanged while the next copy prints, all discs are
// off at the end.
const char* kCooperative =
    "5 answer 5\n6 answer 2\n8 answer 8\n10 answer 10\n12 answer 14\n14 answer 14 delay=3000\n15 answer 15\n"
    "16 answer 17\n";

using k72test::ProgramResult;
using k72test::quoted;
using k72test::run;
using robotics_test::consumables;
using robotics_test::Link;

class Robotics : public robotics_test::RoboticsRig {
 protected:
  // Starts the stand-in (with extra options, e.g. --refuse), then the
  // emulator, the spooler with the stand-in's port, the queue, the
  // switch files and a user who answers with these buttons.
  void start(const std::string& script, std::vector<std::string> rq30_args = {},
             std::vector<std::string> answers = {}, const std::string& faults = "[]") {
    ASSERT_NO_FATAL_FAILURE(start_stand_in(script, std::move(rq30_args)));
    WCHAR path[MAX_PATH];
    for (int folder : {CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES})
      ASSERT_EQ(SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    ProgramResult pack = run("k72ctl", "colorpack install");
    ASSERT_EQ(pack.status, 0) << pack.out;
    ASSERT_NO_FATAL_FAILURE(start_printer("5207", faults));
    ProgramResult port = run("k72ctl", "port add USB001 --socket " + quoted(socket()));
    ASSERT_EQ(port.status, 0) << port.out;
    ProgramResult queue = run("k72ctl", std::string("printer add '") + kQueue + "' --port USB001 --monitor vorn_dralo_mn");
    ASSERT_EQ(queue.status, 0) << queue.out;
    session.emplace(root.path(), 1, std::move(answers));
    std::string error;
    ASSERT_TRUE(session->start(&error)) << error;
    ASSERT_TRUE(k72print_test::write_png(image(), 64, 64, k72print_test::pattern_bgr(64, 64, 3)));
    std::string dir = run("k72ctl", "path 'C:\\ProgramData\\Vorn\\K-72'").out;
    while (!dir.empty() && dir.back() == '\n') dir.pop_back();
    data_dir = dir;
    fs::create_directories(data_dir);
    write_switch("RQ30enable", 1);
  }

  void write_switch(const std::string& name, int value) { std::ofstream(data_dir / name) << value << "\n"; }
  void set_data(const std::string& name, DWORD value) {
    ProgramResult r = run("k72ctl", std::string("printer data '") + kQueue + "' " + name + " dword " + std::to_string(value));
    ASSERT_EQ(r.status, 0) << r.out;
  }
  fs::path image() const { return root.path() / "label.png"; }
  ProgramResult print(const std::string& args) {
    return run("k72print", std::string("--printer '") + kQueue + "' " + args + " " + quoted(image()));
  }

  // The commands the printer received, without the status reads.
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    std::ifstream in(state() / "commands.log");
    for (std::string line; std::getline(in, line);) {
      std::string text = line.substr(0, line.find(' '));
      if (text != "R000000") out.push_back(text);
    }
    return out;
  }
  static size_t count(const std::vector<std::string>& log, const std::string& text) {
    size_t n = 0;
    for (const auto& t : log) n += t == text;
    return n;
  }
  // The results the driver logged for its pages.
  std::vector<std::string> page_results() const {
    std::vector<std::string> out;
    const std::string tag = "SendPageTrailer: result ";
    for (const auto& entry : fs::directory_iterator(data_dir)) {
      if (entry.path().extension() != ".txt") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {}), text;
      for (size_t k = 0; k < bytes.size(); k += 2) text.push_back(bytes[k]);  // the ASCII of UTF-16LE
      for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
        size_t end = text.find_first_not_of("-0123456789", at + tag.size());
        out.push_back(text.substr(at + tag.size(), end - at - tag.size()));
      }
    }
    return out;
  }

  std::optional<k72test::ScriptedSession> session;
  fs::path data_dir;
};

TEST_F(Robotics, OneCopyTellsTheAutoloaderEveryStep) {
  ASSERT_NO_FATAL_FAILURE(start(kCooperative));
  ProgramResult r = print("");
  ASSERT_EQ(r.status, 0) << r.out;
  // Start; tray in and the consumables read at the start; the disc on the
  // tray; the consumables after printing (one print: 90 / 85); the transfer
  // running; the last copy has no exchange; the tray closed again with a
  // blank disc; the end, answered "all off"; the result.
  std::vector<Link> want = {{1, 0, 1},   {5, consumables(100, 90), 1}, {6, 1, 1}, {10, consumables(90, 85), 1},
                            {4, 0, 1},   {12, 0, 1},                   {15, 1, 1}, {16, 0, 0},
                            {0, 0, 0}};
  EXPECT_EQ(links(), want);
  auto m = rq30.messages();
  for (const auto& msg : m) EXPECT_EQ(msg.printer, kQueue);
  auto cmds = commands();
  EXPECT_EQ(count(cmds, "M100002"), 1u);
  EXPECT_EQ(count(cmds, "M110000"), 1u);
  EXPECT_EQ(count(cmds, "M130000"), 2u);  // before the print and after the transfer
  EXPECT_EQ(count(cmds, "M120000"), 0u);
  EXPECT_EQ(prints(), 1u);
  EXPECT_TRUE(session->shown().empty());
  EXPECT_EQ(page_results(), std::vector<std::string>{"0"});
}

TEST_F(Robotics, ThreeCopiesExchangeDiscsWhileTheNextCopyPrints) {
  // Firmware 5207: exchange mode 2. After each transfer but the last the
  // autoloader answers 14; the side thread's code 14 runs while the next
  // copy's print start goes out, so copies 2 and 3 send no code 5.
  ASSERT_NO_FATAL_FAILURE(start(kCooperative));
  ProgramResult r = print("--copies 3");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<Link> want = {
      {1, 0, 3},
      {5, consumables(100, 90), 3}, {6, 1, 3}, {10, consumables(90, 85), 3}, {4, 0, 3}, {12, 2, 3}, {14, 0, 3},
      {15, 1, 3},
      {6, 1, 2}, {10, consumables(80, 80), 2}, {4, 0, 2}, {12, 2, 2}, {14, 0, 2}, {15, 1, 2},
      {6, 1, 1}, {10, consumables(70, 75), 1}, {4, 0, 1}, {12, 0, 1}, {15, 1, 1},
      {16, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(links(), want);
  auto cmds = commands();
  EXPECT_EQ(count(cmds, "M100002"), 3u);
  EXPECT_EQ(count(cmds, "M110000"), 3u);
  EXPECT_EQ(count(cmds, "M130000"), 4u);  // the first print start, and after each transfer
  // Each print start but the first follows a transfer directly.
  for (size_t i = 1, starts = 0; i < cmds.size(); ++i) {
    if (cmds[i] != "M100002") continue;
    if (starts++ == 0) continue;
    size_t j = i;
    while (j > 0 && cmds[j - 1] == "R020000") --j;
    EXPECT_EQ(j > 0 ? cmds[j - 1] : "", "M110000") << "print start " << starts;
  }
  EXPECT_EQ(prints(), 3u);
  EXPECT_TRUE(session->shown().empty());
  EXPECT_EQ(page_results(), std::vector<std::string>{"0"});
}

// Exchange mode 0 for every copy: with V0RemoveDisk set, or when the
// autoloader does not ask for the exchange (answer 12 to code 12).
class RoboticsNoOverlap : public Robotics, public ::testing::WithParamInterface<bool> {};

TEST_P(RoboticsNoOverlap, ThreeCopiesLoadTheTrayForEachCopy) {
  bool v0 = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(v0 ? kCooperative : std::string("12 answer 12\n") + kCooperative));
  if (v0) write_switch("V0RemoveDisk", 1);
  ProgramResult r = print("--copies 3");
  ASSERT_EQ(r.status, 0) << r.out;
  // Copy k: code 5 with the reading after copy k-1, code 10 with the
  // reading after copy k, mode 0 (V0RemoveDisk) or 2 but the last, and the
  // tray closed again after every copy.
  std::vector<Link> want = {{1, 0, 3}};
  for (int k = 1; k <= 3; ++k) {
    int left = 4 - k;
    int mode = v0 || k == 3 ? 0 : 2;
    want.insert(want.end(), {{5, consumables(110 - 10 * k, 95 - 5 * k), left},
                             {6, 1, left},
                             {10, consumables(100 - 10 * k, 90 - 5 * k), left},
                             {4, 0, left},
                             {12, mode, left},
                             {15, 1, left}});
  }
  want.insert(want.end(), {{16, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(links(), want);
  auto cmds = commands();
  EXPECT_EQ(count(cmds, "M100002"), 3u);
  EXPECT_EQ(count(cmds, "M110000"), 3u);
  EXPECT_EQ(count(cmds, "M130000"), 6u);
  EXPECT_EQ(prints(), 3u);
  EXPECT_TRUE(session->shown().empty());
  EXPECT_EQ(page_results(), std::vector<std::string>{"0"});
}

INSTANTIATE_TEST_SUITE_P(Modes, RoboticsNoOverlap, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "V0RemoveDisk" : "NoExchangeAsked"; });

TEST_F(Robotics, ControlProgramNotRunningEndsTheJobWithItsMessage) {
  ASSERT_NO_FATAL_FAILURE(start("", {"--refuse"}));
  ProgramResult r = print("--copies 2");
  EXPECT_NE(r.status, 0) << r.out;
  auto shown = session->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, std::string(kQueue) + "\n\nRQ-30 Control Software may not be launched.");
  EXPECT_TRUE(rq30.messages().empty());
  EXPECT_EQ(count(commands(), "M100002"), 0u);
  EXPECT_EQ(prints(), 0u);
  EXPECT_EQ(page_results(), std::vector<std::string>{"1953"});
}

struct AnswerCase {
  const char* name;
  std::string script;
  std::vector<Link> want;
  size_t printStarts, transfers, ejects;
  std::string result;
};

const AnswerCase kAnswerCases[] = {
    // Answer 0 before the copy: cancelled before anything is printed.
    {"Code5AnsweredCancel", std::string("5 answer 0\n") + kCooperative,
     {{1, 0, 1}, {5, consumables(100, 90), 1}, {16, 0, 0}, {0, 1951, 0}}, 0, 0, 0, "1951"},
    // Answer 7 to code 6: the tray goes out, code 8, the tray comes in, code 6 again.
    {"Code6AnsweredEjectOnce", std::string("6 answer 7 times=1\n") + kCooperative,
     {{1, 0, 1}, {5, consumables(100, 90), 1}, {6, 1, 1}, {8, 0, 1}, {6, 1, 1}, {10, consumables(90, 85), 1},
      {4, 0, 1}, {12, 0, 1}, {15, 1, 1}, {16, 0, 0}, {0, 0, 0}},
     1, 1, 1, "0"},
    // Any other answer to code 6 cancels.
    {"Code6AnsweredOther", std::string("6 answer 3\n") + kCooperative,
     {{1, 0, 1}, {5, consumables(100, 90), 1}, {6, 1, 1}, {16, 0, 0}, {0, 1951, 0}}, 1, 0, 0, "1951"},
    // Answer 0 after the transfer cancels too.
    {"Code12AnsweredCancel", std::string("12 answer 0\n") + kCooperative,
     {{1, 0, 1}, {5, consumables(100, 90), 1}, {6, 1, 1}, {10, consumables(90, 85), 1}, {4, 0, 1}, {12, 0, 1},
      {16, 0, 0}, {0, 1951, 0}},
     1, 1, 0, "1951"},
    // The link failing later ends the job with 1953 and no message.
    {"Code10LinkFails", std::string("10 reset\n") + kCooperative,
     {{1, 0, 1}, {5, consumables(100, 90), 1}, {6, 1, 1}, {10, consumables(90, 85), 1}, {16, 0, 0}, {0, 1953, 0}},
     1, 0, 0, "1953"},
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class RoboticsAnswers : public Robotics, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(RoboticsAnswers, StopOrRedirectTheCopy) {
  const AnswerCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(c.script));
  print("");
  EXPECT_EQ(links(), c.want);
  auto cmds = commands();
  EXPECT_EQ(count(cmds, "M100002"), c.printStarts);
  EXPECT_EQ(count(cmds, "M110000"), c.transfers);
  EXPECT_EQ(count(cmds, "M120000"), c.ejects);
  EXPECT_TRUE(session->shown().empty());
  EXPECT_EQ(page_results(), std::vector<std::string>{c.result});
}

INSTANTIATE_TEST_SUITE_P(Cases, RoboticsAnswers, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Robotics, PrinterErrorGoesToTheAutoloaderWithItsCode) {
  // No message: the result 1996 + code x 65536 reaches the autoloader.
  ASSERT_NO_FATAL_FAILURE(start(kCooperative, {}, {}, R"([{"command": "M100002", "status": "0x8201"}])"));
  print("");
  const int32_t result = static_cast<int32_t>(1996u + 0x8201u * 65536u);
  std::vector<Link> want = {{1, 0, 1}, {5, consumables(100, 90), 1}, {16, 0, 0}, {0, result, 0}};
  EXPECT_EQ(links(), want);
  EXPECT_TRUE(session->shown().empty());
  EXPECT_EQ(count(commands(), "M110000"), 0u);
}

TEST_F(Robotics, EndWithDiscsLeftClosesTheTray) {
  // An answer other than 17 to code 16: the tray is closed once more.
  ASSERT_NO_FATAL_FAILURE(start(std::string("16 answer 16\n") + kCooperative));
  ProgramResult r = print("");
  ASSERT_EQ(r.status, 0) << r.out;
  auto l = links();
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[l.size() - 2], (Link{16, 0, 0}));
  EXPECT_EQ(l.back(), (Link{0, 0, 0}));
  auto cmds = commands();
  EXPECT_EQ(count(cmds, "M130000"), 3u);
  ASSERT_FALSE(cmds.empty());
  EXPECT_EQ(cmds.back(), "M130000");
}

TEST_F(Robotics, NoMessageModeLeavesTheAutoloaderOut) {
  // "NotAutoLoadTrayAndDiskChangeMessage" with "EnableRobotics": the tray is
  // handled silently, so the autoloader link is not used even with RQ30enable.
  ASSERT_NO_FATAL_FAILURE(start(kCooperative));
  write_switch("EnableRobotics", 1);
  set_data("NotAutoLoadTrayAndDiskChangeMessage", 1);
  ProgramResult r = print("");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(rq30.messages().empty());
  EXPECT_EQ(count(commands(), "M110000"), 1u);
  EXPECT_EQ(prints(), 1u);
  EXPECT_TRUE(session->shown().empty());
}

}  // namespace
