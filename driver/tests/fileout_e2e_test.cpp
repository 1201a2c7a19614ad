// Print-to-file jobs whose options are chosen in the messenger's dialog:
// k72print, the spooler playing the job through the driver, the messenger
// K72MSGR started in the console session by its agent, and a print file.
// The dialog's choices are made inside the messenger's process by its
// scripted input (K72MSGR_INPUT), the way a person's choices travel; the
// print file then has to match, byte for byte, the file of a job that was
// given the same options as stored settings without the dialog.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "k72test/emulator_process.h"
#include "k72test/programs.h"
#include "k72test/scripted_session.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"
#include "test_images.h"
#include "win/windows.h"

namespace fs = std::filesystem;

namespace {

const char* kQueue = "Vorn K-72B(1xx)";
const char* kSecondPackage = "20070417B01";
constexpr size_t kPlane = 4177920;

// Dialog controls: ribbon, transfer command, package and hue lists, OK.
constexpr int kRibbonList = 1000, kTransferList = 1001, kNever = 1002, kPackageList = 1004, kHueList = 1006, kOk = 1;

using k72test::ProgramResult;
using k72test::quoted;
using k72test::run;
using k72test::build_dir;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The command names of a print file in order, walking the blocks by their
// known sizes; "?" where the bytes do not form a known block.
std::vector<std::string> blocks(const std::string& bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at + 7 <= bytes.size()) {
    std::string cmd = bytes.substr(at, 7);
    size_t size = cmd == "S010004" ? 4 : cmd == "M100002" ? 2 : cmd == "M110000" ? 0
                : cmd.substr(3) == "9999" && cmd[0] == 'M' ? 4 + kPlane : std::string::npos;
    if (size == std::string::npos || at + 7 + size > bytes.size()) {
      out.push_back("?");
      return out;
    }
    out.push_back(cmd);
    if (cmd == "M100002") out.back() += ":" + std::to_string(static_cast<uint8_t>(bytes[at + 8]));
    at += 7 + size;
  }
  if (at != bytes.size()) out.push_back("?");
  return out;
}

class Fileout : public ::testing::Test {
 protected:
  void SetUp() override {
    WCHAR path[MAX_PATH];
    for (int folder : {CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES})
      ASSERT_EQ(SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    ProgramResult pack = run("k72ctl", "colorpack install");
    ASSERT_EQ(pack.status, 0) << pack.out;
    ASSERT_NO_FATAL_FAILURE(add_second_package());
    fs::path scenario = root.write_file(
        "scenario.json",
        R"({"printer": {"firmware": "5207", "ribbon": {"type": 1, "kind": 1}}, "user": {"disc_on_load": true}, "faults": []})");
    fs::path sock = root.path() / "emu.sock";
    std::string error;
    ASSERT_TRUE(emulator.start(sock, root.path() / "emu-state", scenario, &error)) << error;
    ASSERT_TRUE(spooler.start(&error)) << error;
    ProgramResult port = run("k72ctl", "port add USB001 --socket " + quoted(sock));
    ASSERT_EQ(port.status, 0) << port.out;
    // The printer is never asked in file-out mode; the job goes to the
    // print file named at printing.
    ProgramResult queue = run("k72ctl", std::string("printer add '") + kQueue + "' --port USB001 --monitor vorn_dralo_mn");
    ASSERT_EQ(queue.status, 0) << queue.out;
    set_data("FileOut", 1);
    auto px = k72print_test::pattern_bgr(64, 64, 3);
    ASSERT_TRUE(k72print_test::write_png(image(), 64, 64, px));
  }
  void TearDown() override {
    unsetenv("K72MSGR_INPUT");
    end_messenger();
  }

  // A second package beside the sample one: the same files under another
  // name, with two hues on the photo ribbon (the second one another
  // profile), so that the package and hue chosen show in the planes.
  void add_second_package() {
    fs::path packages = root.path() / "C" / "Program Files" / "Vorn" / "K-72B Color Package";
    fs::path from = packages / "20070417B00", to = packages / kSecondPackage;
    ASSERT_TRUE(fs::exists(from / "color.ini"));
    fs::copy(from, to, fs::copy_options::recursive);
    std::string ini = read_all(to / "color.ini");
    std::string renamed = std::regex_replace(ini, std::regex("20070417B00"), kSecondPackage);
    ASSERT_NE(renamed, ini);
    // The photo block comes first: its hue count, then its one entry.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(renamed, m, std::regex(R"(1(\s+; hue entries\s+)Standard ps_cmyk\.icc)")));
    renamed.replace(m.position(0), m.length(0),
                    "2" + m[1].str() + "Standard ps_cmyk.icc\nVivid default_cmyk.icc");
    std::ofstream(to / "color.ini", std::ios::binary | std::ios::trunc) << renamed;
  }
  void install_messenger() {
    fs::path system32 = root.path() / "C" / "Windows" / "System32";
    fs::create_directories(system32);
    fs::copy_file(build_dir() / "bin" / "K72MSGR", system32 / "K72BMSGR.exe", fs::copy_options::overwrite_existing);
  }
  // The messenger keeps serving after a job; "end" stops it.
  void end_messenger() {
    if (!WaitNamedPipeW(u"\\\\.\\pipe\\k72msgr", 10)) return;
    HANDLE pipe = CreateFileW(u"\\\\.\\pipe\\k72msgr", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return;
    DWORD done = 0;
    WriteFile(pipe, "end", 3, &done, nullptr);
    CloseHandle(pipe);
  }
  void start_session(std::vector<std::string> answers = {}) {
    session.emplace(root.path(), 1, std::move(answers));
    std::string error;
    ASSERT_TRUE(session->start(&error)) << error;
  }

  fs::path image() const { return root.path() / "label.png"; }
  ProgramResult print_to(const fs::path& prn) {
    return run("k72print", std::string("--printer '") + kQueue + "' --output " + quoted(prn) + " " + quoted(image()));
  }
  void set_data(const std::string& name, DWORD value) {
    ProgramResult r = run("k72ctl", std::string("printer data '") + kQueue + "' " + name + " dword " + std::to_string(value));
    ASSERT_EQ(r.status, 0) << r.out;
  }
  void set_text(const std::string& name, const std::string& value) {
    ProgramResult r = run("k72ctl", std::string("printer data '") + kQueue + "' " + name + " sz " + value);
    ASSERT_EQ(r.status, 0) << r.out;
  }
  std::string get_data(const std::string& name) {
    std::string out = run("k72ctl", std::string("printer data '") + kQueue + "' " + name).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }
  // Stored options: ribbon, transfer command flag, package, hue.
  void store(DWORD ribbon, DWORD noTransfer, const std::string& package, DWORD hue) {
    set_data("RibbonKind", ribbon);
    set_data("NoTransferCommand", noTransfer);
    set_text("ColorPackage", package);
    set_data("ICCHue", hue);
  }
  // A job printed with the stored options and no dialog.
  std::string reference(DWORD ribbon, DWORD noTransfer, const std::string& package, DWORD hue, const char* name) {
    store(ribbon, noTransfer, package, hue);
    set_data("DisableFileout", 1);
    fs::path prn = root.path() / name;
    ProgramResult r = print_to(prn);
    EXPECT_EQ(r.status, 0) << r.out;
    set_data("DisableFileout", 0);
    return read_all(prn);
  }

  k72test::TempRoot root;
  k72test::SpoolerProcess spooler{root.path()};
  k72test::EmulatorProcess emulator;
  std::optional<k72test::ScriptedSession> session;
};

const std::vector<std::string> kPhotoNoTransfer{"S010004", "M009999", "M019999", "M029999", "M100002:129"};
const std::vector<std::string> kColourWithTransfer{"S010004", "M009999", "M019999", "M029999",
                                                   "M039999", "M100002:130", "M110000"};

TEST_F(Fileout, TheDialogsChoicesAreWhatThePrintFileHolds) {
  // References first, without the dialog: the choices below as stored
  // options, and the same with the package's first hue.
  std::string chosen = reference(0, 1, kSecondPackage, 1, "chosen.prn");
  std::string first_hue = reference(0, 1, kSecondPackage, 0, "first-hue.prn");
  ASSERT_EQ(blocks(chosen), kPhotoNoTransfer);
  ASSERT_EQ(blocks(first_hue), kPhotoNoTransfer);
  ASSERT_NE(chosen, first_hue) << "the two hues' profiles give the same planes";

  // The job starts with the colour ribbon, the transfer, the sample
  // package and its first hue; in the dialog the user picks PHOTO, the
  // special transfer (no transfer command), the second package and its
  // second hue, ticks "never display again", then OK.
  store(1, 0, "20070417B00", 0);
  install_messenger();
  setenv("K72MSGR_INPUT",
         (std::to_string(kRibbonList) + ":0," + std::to_string(kTransferList) + ":1," + std::to_string(kPackageList) +
          "=" + kSecondPackage + "," + std::to_string(kHueList) + ":1," + std::to_string(kNever) + "," +
          std::to_string(kOk))
             .c_str(),
         1);
  ASSERT_NO_FATAL_FAILURE(start_session());
  fs::path prn = root.path() / "dialog.prn";
  ProgramResult r = print_to(prn);
  ASSERT_EQ(r.status, 0) << r.out;
  std::string bytes = read_all(prn);
  EXPECT_EQ(blocks(bytes), kPhotoNoTransfer);
  EXPECT_TRUE(bytes == chosen) << "the print file differs from the job with the chosen options";
  EXPECT_FALSE(bytes == first_hue);
  EXPECT_EQ(session->started(), (std::vector<std::string>{"C:\\Windows\\system32\\K72BMSGR.exe"}));
  EXPECT_TRUE(session->shown().empty());
  // The answer is kept for the next job.
  EXPECT_NE(get_data("RibbonKind").find('0'), std::string::npos);
  EXPECT_NE(get_data("ColorPackage").find(kSecondPackage), std::string::npos);
  EXPECT_NE(get_data("ICCHue").find('1'), std::string::npos);
  EXPECT_NE(get_data("NoTransferCommand").find('1'), std::string::npos);
  EXPECT_NE(get_data("DisableFileout").find('1'), std::string::npos);
  // So the next job prints with them and does not ask again.
  fs::path next = root.path() / "next.prn";
  r = print_to(next);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(read_all(next) == chosen);
  EXPECT_EQ(session->started().size(), 1u);
}

// The spooler's player keeps the page buffers and colour transforms from job
// to job: a job after others with another ribbon, package and profile prints
// the bytes it printed first, when nothing was kept, and a profile file
// changed in place is read again.
TEST_F(Fileout, KeptBuffersAndTransformsNeverChangeThePrintFile) {
  const std::string colour = reference(1, 0, "20070417B00", 0, "colour.prn");
  const std::string vivid = reference(0, 1, kSecondPackage, 1, "vivid.prn");        // default_cmyk.icc
  const std::string standard = reference(0, 1, kSecondPackage, 0, "standard.prn");  // ps_cmyk.icc
  ASSERT_EQ(blocks(colour), kColourWithTransfer);
  ASSERT_EQ(blocks(standard), kPhotoNoTransfer);
  ASSERT_NE(vivid, standard);
  EXPECT_TRUE(reference(1, 0, "20070417B00", 0, "colour-again.prn") == colour);
  EXPECT_TRUE(reference(0, 1, kSecondPackage, 0, "standard-again.prn") == standard);

  // The standard hue's profile replaced by the vivid one's.
  const fs::path package = root.path() / "C" / "Program Files" / "Vorn" / "K-72B Color Package" / kSecondPackage;
  fs::remove(package / "ps_cmyk.icc");
  fs::copy_file(package / "default_cmyk.icc", package / "ps_cmyk.icc");
  EXPECT_TRUE(reference(0, 1, kSecondPackage, 0, "standard-changed.prn") == vivid);
}

TEST_F(Fileout, AStoredRibbonCodeWithoutColourSettingsIsRefused) {
  ASSERT_NO_FATAL_FAILURE(start_session({"OK"}));
  store(5, 0, "20070417B00", 0);
  set_data("DisableFileout", 1);
  fs::path prn = root.path() / "page.prn";
  ProgramResult r = print_to(prn);
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_EQ(read_all(prn).find("S010004"), std::string::npos);
  auto shown = session->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, std::string(kQueue) + "\n\nWrong ribbon set");
}

TEST_F(Fileout, OkWithoutChangesKeepsTheJobsOptions) {
  std::string stored = reference(1, 0, "20070417B00", 0, "stored.prn");
  ASSERT_EQ(blocks(stored), kColourWithTransfer);
  install_messenger();
  setenv("K72MSGR_INPUT", std::to_string(kOk).c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(start_session());
  fs::path prn = root.path() / "dialog.prn";
  ProgramResult r = print_to(prn);
  ASSERT_EQ(r.status, 0) << r.out;
  std::string bytes = read_all(prn);
  EXPECT_EQ(blocks(bytes), kColourWithTransfer);
  EXPECT_TRUE(bytes == stored);
  EXPECT_EQ(session->started().size(), 1u);
}

TEST_F(Fileout, DisableFileoutPrintsWithoutTheDialog) {
  install_messenger();
  setenv("K72MSGR_INPUT", (std::to_string(kRibbonList) + ":0," + std::to_string(kOk)).c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(start_session());
  store(1, 0, "20070417B00", 0);
  set_data("DisableFileout", 1);
  fs::path prn = root.path() / "page.prn";
  ProgramResult r = print_to(prn);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(blocks(read_all(prn)), kColourWithTransfer);
  EXPECT_TRUE(session->started().empty());  // the messenger was never started
  EXPECT_TRUE(session->shown().empty());
}

TEST_F(Fileout, AMessengerThatCannotStartEndsTheJobWithItsMessage) {
  // A user on the console, but no messenger in the system folder.
  store(1, 0, "20070417B00", 0);
  ASSERT_NO_FATAL_FAILURE(start_session({"OK"}));
  fs::path prn = root.path() / "page.prn";
  ProgramResult r = print_to(prn);
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_EQ(read_all(prn).find("S010004"), std::string::npos);  // no page data
  auto shown = session->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, std::string(kQueue) + "\n\nAn error occurred in K72Msgr.exe");
}

TEST_F(Fileout, NobodyOnTheConsoleEndsTheJobAtOnce) {
  install_messenger();
  store(1, 0, "20070417B00", 0);
  fs::path prn = root.path() / "page.prn";
  ProgramResult r = print_to(prn);
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_EQ(read_all(prn).find("S010004"), std::string::npos);
  EXPECT_FALSE(WaitNamedPipeW(u"\\\\.\\pipe\\k72msgr", 10));  // no messenger was started
}

}  // namespace
