// K72FWUpdater against the printer emulator: the printer route through the
// spooler and the language monitor, the serial route over the emulator's
// serial line on a pseudo-terminal, the target printer list, a missing or
// damaged firmware file, and a printer that drops the connection.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "k72/spooler.h"
#include "k72/strings.h"
#include "k72/ui.h"
#include "k72fwupdater.h"
#include "k72test/emulator_process.h"
#include "k72test/spooler_process.h"
#include "k72test/srecord.h"
#include "k72test/temp_root.h"
#include "printer_exchange.h"
#include "running_tool.h"

namespace fs = std::filesystem;

namespace {

// Runs the whole updater against an emulated printer and checks both sides: the tool's dialogs and
// message boxes, and the commands and state the emulator writes to its state folder. The fixture
// prepares a program folder under a temporary root; a test then adds a firmware file and, where it
// needs one, a printer queue or a serial line. These must exist before the tool starts.
// RunningTool runs fwupdater_main while the test finds its windows by caption and clicks their
// buttons, first in the target list, then in the main dialog.
constexpr char kMotName[] = "K72FW_B_05301.mot";

// A file that cannot be opened gives an empty string, so a search for expected text fails in the
// test's own check.
std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// A log that does not exist yet gives no lines, so a caller must know that a line was written
// before it uses back().
std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
std::u16string text(HWND dlg, int id) { return k72::ui::text(GetDlgItem(dlg, id)); }
std::vector<std::u16string> boxes() {
  std::vector<std::u16string> out;
  for (const auto& b : k72::ui::message_box_log()) out.push_back(b.text);
  return out;
}

// Counts across the tests of one process, so that queue names differ: the first printer is "Vorn
// K-72B(1xx) 1", the next ends in 2.
int queue_counter = 0;

class FwUpdater : public ::testing::Test {
 protected:
  void SetUp() override {
    // The message box log and the queued answers are not part of the fixture, so leftovers of an
    // earlier test would show up in boxes() or answer this test's question.
    k72::ui::clear_message_box_log();
    k72::ui::clear_message_box_answers();
    unsetenv("K72_UI_LANG");
    program = root.path() / "medium" / "K72FWUpdater";
    fs::create_directories(program.parent_path());
    // The printer's driver, loaded for the device context, needs the common
    // application data folder, as on an installed system.
    fs::create_directories(root.path() / "C" / "ProgramData");
    state = root.path() / "emu-state";
  }
  // Runs after a failed assertion too, so the Japanese setting of one test cannot reach the next.
  void TearDown() override { unsetenv("K72_UI_LANG"); }
  // The firmware file beside the program, made here.
  void write_firmware(const std::string& version, size_t bytes = 3000, const char* name = kMotName) {
    // The version is part of the data, and the file name does not follow it: a test may write
    // version 5302 under the default name.
    std::ofstream(program.parent_path() / name, std::ios::binary)
        << k72test::srecord_file(0x010000, k72test::firmware_data(bytes, version), 2, 32);
  }
  // The extra text goes into the scenario's JSON straight after the printer object, so it is
  // either empty or begins with a comma. A failed ASSERT in here ends only this helper; the
  // calling test goes on.
  void start_printer(const std::string& extra = "") {
    std::string error;
    fs::path sock = root.path() / "emu.sock";
    fs::path scenario = root.write_file("scenario.json", "{\"printer\": {\"firmware\": \"5210\"}" + extra + "}");
    ASSERT_TRUE(emulator.start(sock, state, scenario, &error)) << error;
    ASSERT_TRUE(spooler.start(&error)) << error;
    ASSERT_EQ(k72::spooler::add_port({"USB001", "socket", sock.string()}), 0u);
    name = u"Vorn K-72B(1xx) " + k72::to_utf16(std::to_string(++queue_counter));
    k72::spooler::Queue queue;
    queue.name = k72::to_utf8(name);
    queue.port = "USB001";
    queue.monitor = "vorn_dralo_mn";
    ASSERT_EQ(k72::spooler::add_queue(queue), 0u);
  }
  // Sets up no spooler and no queue, so the target list stays without a printer and the tool turns
  // to COM1, which com-ports maps to the emulator's terminal.
  void start_serial() {
    std::string error;
    fs::path tty = root.path() / "emu.tty";
    ASSERT_TRUE(emulator.start_serial(tty, state, {}, &error)) << error;
    root.write_file("com-ports", "COM1 " + tty.string() + "\n");
  }
  // The tool up to its main dialog, the target printer chosen by OK.
  HWND open_main(std::unique_ptr<tooltest::RunningTool>& tool, std::vector<std::u16string>* targets = nullptr) {
    tool = std::make_unique<tooltest::RunningTool>(
        [this] { return fwupdater_main(k72::to_utf16(program.string()).c_str()); });
    HWND target = tooltest::wait_for_window(FW_TARGET_CAPTION);
    if (!target) return nullptr;
    // The list has to be read before the click on OK, which ends the target dialog.
    if (targets) *targets = k72::ui::view(GetDlgItem(target, IDC_FW_TARGET_LIST)).items;
    k72::ui::click(GetDlgItem(target, IDOK));
    return tooltest::wait_for_window(FW_MAIN_CAPTION, 20000);
  }
  // Counts by the start of the line: "U" takes in both U000012 and U100000, while "U100000" counts
  // the start command alone.
  int count_commands(const std::string& prefix) {
    int n = 0;
    for (const auto& line : lines_of(state / "commands.log"))
      if (line.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  DWORD queue_mode() {
    HANDLE h = nullptr;
    // The failure value has bits outside the two attributes asked for, so it cannot equal a real
    // mode and a comparison with it fails.
    if (!OpenPrinterW(name.data(), &h, nullptr)) return 0xDEADBEEF;
    PRINTER_INFO_2W* info = read_printer_info2(h);
    ClosePrinter(h);
    DWORD a = info ? info->Attributes & (PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT) : 0xDEADBEEF;
    if (info) LocalFree(info);
    return a;
  }

  // The root comes first because the spooler takes its path on construction. Members are destroyed
  // in reverse order, so the folder also outlives both processes.
  k72test::TempRoot root;
  k72test::SpoolerProcess spooler{root.path()};
  k72test::EmulatorProcess emulator;
  fs::path program, state;
  std::u16string name;
};

// Closes what the tool still shows, then waits for it.
struct ToolGuard {
  std::unique_ptr<tooltest::RunningTool> tool;
  ~ToolGuard() {
    // This body runs before the tool member is destroyed. A dialog left open by a failed assertion
    // would otherwise keep the tool running while its end is awaited.
    for (HWND w : k72::ui::top_windows()) k72::ui::close(w);
  }
};

TEST_F(FwUpdater, PrinterRouteWritesTheNewFirmware) {
  start_printer();
  write_firmware("5301");
  {
    // The inner block ends the first run, so the command counts after it are final and the second
    // run starts anew.
    ToolGuard g;
    HWND dlg = open_main(g.tool);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(text(dlg, IDC_FW_NAME), name);
    EXPECT_EQ(text(dlg, IDC_FW_PORT), u"USB001");
    EXPECT_EQ(text(dlg, IDC_FW_VERSION), u"52.10");
    EXPECT_EQ(text(dlg, IDC_FW_MESSAGE), u"New Rivision :053.01.\r\nClick OK to update to new firmware.");
    EXPECT_TRUE(k72::ui::enabled(GetDlgItem(dlg, IDOK)));
    EXPECT_EQ(k72::ui::view(dlg).system_menu, (std::vector<std::u16string>{u"", u"&About K72FWUpdater..."}));
    // The mode is compared before and after the update, so a change that the tool leaves behind on
    // the queue is noticed.
    EXPECT_EQ(queue_mode(), DWORD(PRINTER_ATTRIBUTE_QUEUED));
    // The update runs on the dialog's thread: the click returns after it.
    ASSERT_TRUE(k72::ui::click(GetDlgItem(dlg, IDOK)));
    EXPECT_EQ(text(dlg, IDC_FW_MESSAGE), u"K-72 Disc Label Printer Firmware has been updated successfully.");
    EXPECT_EQ(text(dlg, IDC_FW_STATUS), u"Status : Firmware has been updated successfully.");
    EXPECT_EQ(text(dlg, IDOK), u"Finish");
    EXPECT_EQ(k72::ui::view(GetDlgItem(dlg, IDC_FW_PROGRESS)).pos, 100);
    EXPECT_EQ(queue_mode(), DWORD(PRINTER_ATTRIBUTE_QUEUED));
    // Taken before the click on Finish, to be compared with the same sum once the tool has ended.
    int exchanges = count_commands("R010000") + count_commands("U");
    // Finish ends the program without a further exchange.
    ASSERT_TRUE(k72::ui::click(GetDlgItem(dlg, IDOK)));
    EXPECT_EQ(g.tool->join(), 0);
    EXPECT_EQ(count_commands("R010000") + count_commands("U"), exchanges);
  }
  EXPECT_EQ(count_commands("U000012"), 1);
  EXPECT_EQ(count_commands("U100000"), 1);
  // The 16-byte header and 3000 data bytes make 3016, already a multiple of 4: 3019 & ~3 = 3016.
  // In pieces of 512 bytes that is (3016 + 511) / 512 = 6 log lines.
  DWORD transfer = (3000 + 19) & ~3u;
  EXPECT_EQ(count_commands("(image)"), int((transfer + 511) / 512));
  EXPECT_TRUE(boxes().empty());
  // The printer now reports the new version.
  ToolGuard again;
  HWND dlg = open_main(again.tool);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(text(dlg, IDC_FW_VERSION), u"53.01");
  k72::ui::click(GetDlgItem(dlg, IDCANCEL));
  EXPECT_EQ(again.tool->join(), 0);
}

TEST_F(FwUpdater, TargetListLeavesOutOfflineAndOtherQueues) {
  start_printer();
  write_firmware("5301");
  // Each name tests one reason to be left out: the first is set offline below, the second differs
  // from the wanted beginning only in its small v, and the third has another name altogether.
  for (const char* other : {"Vorn K-72B offline", "vorn K-72B lower", "Other"}) {
    k72::spooler::Queue q;
    q.name = other;
    q.port = "USB001";
    ASSERT_EQ(k72::spooler::add_queue(q), 0u);
  }
  HANDLE admin = nullptr;
  // Changing a queue's attributes through SetPrinterW needs administrative access, which a handle
  // opened with default rights may lack.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Vorn K-72B offline"), &admin, &all));
  PRINTER_INFO_2W* info = read_printer_info2(admin);
  ASSERT_NE(info, nullptr);
  info->Attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
  // With a null descriptor SetPrinterW leaves the queue's security as it is and changes the other
  // settings.
  info->pSecurityDescriptor = nullptr;
  ASSERT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(info), 0));
  LocalFree(info);
  ClosePrinter(admin);
  ToolGuard g;
  std::vector<std::u16string> targets;
  HWND dlg = open_main(g.tool, &targets);
  EXPECT_EQ(targets, std::vector<std::u16string>{name});
  ASSERT_NE(dlg, nullptr);
  k72::ui::click(GetDlgItem(dlg, IDCANCEL));
}

TEST_F(FwUpdater, NoPrinterAndNoComPortQuits) {
  write_firmware("5301");
  g_fwJapanese = 0;
  // The tool is started directly, not by open_main, because the main dialog never comes and
  // waiting for it would only run into the time limit.
  tooltest::RunningTool tool([this] { return fwupdater_main(k72::to_utf16(program.string()).c_str()); });
  HWND target = tooltest::wait_for_window(FW_TARGET_CAPTION);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(k72::ui::view(GetDlgItem(target, IDC_FW_TARGET_LIST)).items, std::vector<std::u16string>{FW_NO_PRINTER});
  k72::ui::click(GetDlgItem(target, IDOK));  // "< None >": as Cancel
  EXPECT_EQ(tool.join(), 0);
  // Without a com-ports entry COM1 cannot be opened, so the question about using it is not asked
  // and both messages follow at once.
  EXPECT_EQ(boxes(), (std::vector<std::u16string>{u"Can not open COM port.", u"Not found K-72 Disc Label Printer!"}));
  EXPECT_EQ(k72::ui::message_box_log().back().caption, FW_ERROR_CAPTION);
}

TEST_F(FwUpdater, SerialRouteWritesTheNewFirmware) {
  start_serial();
  // A damaged image on the line is refused by the printer.
  {
    std::unique_ptr<FirmwareImage> bad = std::make_unique<FirmwareImage>();
    std::string mot = k72test::srecord_file(0x010000, k72test::firmware_data(800, "5999"), 2, 32);
    ASSERT_EQ(parse_firmware_image(mot.data(), mot.size(), bad.get()), 0);
    // Flips one bit of the fourth data byte, behind the 16-byte header. The data no longer adds up
    // to the checksum kept in the header's first two bytes.
    bad->buffer[16 + 3] ^= 0x10;
    HANDLE port = CreateFileW(u"COM1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
    // The last two bytes carry the low 16 bits of the length, high byte first: 800 data bytes give
    // 819 & ~3 = 816 = 0x0330, sent as 03 30.
    BYTE header[8] = {0, 0x00, 0xFF, 0xF0, 0, 0, BYTE(bad->transferLength >> 8), BYTE(bad->transferLength)};
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(port, header, 8, &done, nullptr));
    ASSERT_TRUE(WriteFile(port, bad->buffer, bad->transferLength, &done, nullptr));
    // The port must be free again before the tool starts, since OpenSerialPort asks for it without
    // sharing.
    CloseHandle(port);
    // A finished write does not mean that the emulator has dealt with the bytes, so the test waits
    // for its log line.
    ASSERT_TRUE(tooltest::wait_until([&] { return count_commands("(serial)") == 1; }));
    EXPECT_NE(lines_of(state / "commands.log").back().find("error 0x8021"), std::string::npos);
  }
  write_firmware("5302", 1000, "K72FW_B_05302.mot");
  // Queued before the tool starts, because the question appears while open_main is still waiting
  // for the main dialog.
  k72::ui::push_message_box_answer(IDYES);
  ToolGuard g;
  HWND dlg = open_main(g.tool);
  ASSERT_NE(dlg, nullptr);
  auto log = k72::ui::message_box_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, u"Do you want to use COM port to update firmware ?");
  EXPECT_EQ(log[0].caption, FW_INFO_CAPTION);
  EXPECT_EQ(text(dlg, IDC_FW_NAME), u"K-72 Disc Label Printer");
  EXPECT_EQ(text(dlg, IDC_FW_PORT), u"COM1");
  // The version field stays empty on this route, while the printer route shows the printer's
  // present version there.
  EXPECT_EQ(text(dlg, IDC_FW_VERSION), u"");
  EXPECT_EQ(text(dlg, IDC_FW_MESSAGE),
            u"New Rivision :053.02.\r\nUsing COM port to update firmware.\r\nClick OK to update to new firmware.");
  ASSERT_TRUE(k72::ui::click(GetDlgItem(dlg, IDOK)));
  EXPECT_EQ(text(dlg, IDC_FW_MESSAGE), u"K-72 Disc Label Printer Firmware has been updated successfully.");
  EXPECT_EQ(k72::ui::view(GetDlgItem(dlg, IDC_FW_PROGRESS)).pos, 100);
  // The damaged image left the first (serial) line, so the tool's own transfer is the second.
  ASSERT_TRUE(tooltest::wait_until([&] { return count_commands("(serial)") == 2; }));
  EXPECT_EQ(lines_of(state / "commands.log").back().find("error"), std::string::npos);
  ASSERT_TRUE(k72::ui::click(GetDlgItem(dlg, IDOK)));  // Finish
  EXPECT_EQ(g.tool->join(), 0);
  // The state file is read only after the emulator has ended, so it cannot change during the
  // check.
  ASSERT_TRUE(emulator.stop());
  EXPECT_NE(text_of(state / "state.json").find("\"5302\""), std::string::npos);
}

TEST_F(FwUpdater, DecliningTheComPortQuits) {
  start_serial();
  write_firmware("5302", 1000);
  k72::ui::push_message_box_answer(IDNO);
  tooltest::RunningTool tool([this] { return fwupdater_main(k72::to_utf16(program.string()).c_str()); });
  HWND target = tooltest::wait_for_window(FW_TARGET_CAPTION);
  ASSERT_NE(target, nullptr);
  // Cancel in the target list does not end the tool yet: it leads to the COM port question, and
  // only the answer No does, still with exit code 0.
  k72::ui::click(GetDlgItem(target, IDCANCEL));
  EXPECT_EQ(tool.join(), 0);
  EXPECT_EQ(boxes(), (std::vector<std::u16string>{u"Do you want to use COM port to update firmware ?",
                                                  u"Not found K-72 Disc Label Printer!"}));
}

TEST_F(FwUpdater, MissingOrDamagedFirmwareFileKeepsOkDisabled) {
  start_printer();
  // The three cases are no file, a good record followed by one with a wrong checksum, and a binary
  // file without records. Only the missing file brings up a message box; the other two just leave
  // OK disabled.
  struct Case {
    const char* file;  // nullptr: none
    std::string content;
    std::u16string box;
  } cases[] = {
      {nullptr, "", u"Not found K-72 firmware File!"},
      {"K72FW_B_05301.mot",
       k72test::srecord_line({2, 0x10000, {1, 2, 3}}) + k72test::srecord_line({2, 0x10003, {4}, 1}), u""},
      {"K72FW_B_05301.mot", std::string("\x7F" "ELF\x02\x01\x01", 7) + std::string(300, '\0'), u""},
  };
  for (const Case& c : cases) {
    // Empties the folder, since a file left by the previous case could be found in place of this
    // one.
    for (const auto& e : fs::directory_iterator(program.parent_path())) fs::remove(e.path());
    if (c.file) std::ofstream(program.parent_path() / c.file, std::ios::binary) << c.content;
    k72::ui::clear_message_box_log();
    ToolGuard g;
    HWND dlg = open_main(g.tool);
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(k72::ui::enabled(GetDlgItem(dlg, IDOK))) << (c.file ? c.file : "none");
    EXPECT_EQ(text(dlg, IDC_FW_MESSAGE), u"");
    if (c.box.empty()) EXPECT_TRUE(boxes().empty());
    else EXPECT_EQ(boxes(), std::vector<std::u16string>{c.box});
    k72::ui::click(GetDlgItem(dlg, IDCANCEL));
    EXPECT_EQ(g.tool->join(), 0);
  }
}

TEST_F(FwUpdater, PrinterDroppingTheLineFailsTheUpdate) {
  // The line drops after the start command: the image reaches a printer
  // that no longer waits for it and never confirms it.
  start_printer(", \"faults\": [{\"command\": \"U100000\", \"disconnect\": true}]");
  write_firmware("5301");
  ToolGuard g;
  HWND dlg = open_main(g.tool);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(k72::ui::click(GetDlgItem(dlg, IDOK)));
  EXPECT_EQ(text(dlg, IDC_FW_MESSAGE), u"K-72 Disc Label Printer's Firmware update is Failed.");
  EXPECT_FALSE(k72::ui::enabled(GetDlgItem(dlg, IDOK)));
  EXPECT_EQ(queue_mode(), DWORD(PRINTER_ATTRIBUTE_QUEUED));
  // One start command in the log shows that the tool did not begin the update again after the line
  // dropped.
  EXPECT_EQ(count_commands("U100000"), 1);
  k72::ui::click(GetDlgItem(dlg, IDCANCEL));
  EXPECT_EQ(g.tool->join(), 0);
}

TEST_F(FwUpdater, JapaneseTexts) {
  // Has to be set before open_main starts the tool, whose labels are already Japanese when the
  // main dialog is found.
  setenv("K72_UI_LANG", "ja", 1);
  start_printer();
  write_firmware("5301");
  ToolGuard g;
  HWND dlg = open_main(g.tool);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(text(dlg, IDC_FW_NAME_LABEL), u"名前");
  EXPECT_EQ(text(dlg, IDC_FW_PORT_LABEL), u"ポート");
  EXPECT_EQ(text(dlg, IDC_FW_VERSION_LABEL), u"バージョン");
  EXPECT_EQ(text(dlg, IDC_FW_MESSAGE),
            u"新しいリビジョン :053.01\r\nOK をクリックすると新しいファームウェアに更新します。");
  EXPECT_EQ(k72::ui::view(dlg).text, FW_MAIN_CAPTION);  // captions stay English
  k72::ui::click(GetDlgItem(dlg, IDCANCEL));
  EXPECT_EQ(g.tool->join(), 0);
}

}  // namespace
