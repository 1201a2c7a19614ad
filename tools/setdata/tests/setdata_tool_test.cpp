// K72Setdata: the name and path rules, the compare rule and the memo mark
// on their own; then the dialog against the emulator behind the spooler:
// loads on firmware 5206 and 5207, compares with 0x5A bytes on either side,
// the model check, a missing file, a printer that goes away mid-load.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "install.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "k72/ui.h"
#include "k72setdata.h"
#include "k72test/emulator_process.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"
#include "running_tool.h"

namespace fs = std::filesystem;

namespace {

// The base name of the sample package's files, which file() puts before each suffix. Some expected
// values below spell the name out again as literals, so a package with another name needs both
// changed.
constexpr char kName[] = "20070417B00";

// A file that cannot be opened reads as an empty vector, not as an error. memo_record() builds on
// this and answers with an empty record when there is no memo file.
std::vector<uint8_t> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
// The parent folders are made first because the compare test writes the printer's files under the
// state folder before the emulator has been started.
void write_bytes(const fs::path& p, const std::vector<uint8_t>& b) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
// A missing file gives no lines, so count_commands() answers 0 when there is no command log.
std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Files of every row of both tables: lettered and single.
int files_in(const SetdataTable& t) {
  int n = 0;
  // A lettered row stands for one file per character of its letters: a row with the letters "YMCB"
  // counts 4, a row without letters counts 1.
  for (int r = 0; r < t.count; ++r) n += setdata_lettered(*t.rows[r].entry) ? int(std::strlen(t.rows[r].entry->letters)) : 1;
  return n;
}

TEST(SetdataRules, NameFromTheFirstEntryBeginningWith200) {
  k72test::TempRoot root;
  struct Case {
    std::vector<std::string> files;
    const char* name;  // nullptr: none found
  } cases[] = {
      {{"20070417B00_Y.gms.dye"}, "20070417B00"},
      {{".2001hidden", "readme.txt", "20080101C01.cnd"}, "20080101C01"},
      {{"2009_x"}, "2009"},
      {{"200123456789012345678.x"}, "200123456789012"},  // at most 15 characters
      {{"19990101B00_Y.gms.dye", "notes"}, nullptr},
      {{}, nullptr},
  };
  int i = 0;
  for (const Case& c : cases) {
    // Each case gets a folder of its own, so the files of one case cannot supply the name for the
    // next.
    fs::path dir = root.path() / ("case" + std::to_string(i++));
    fs::create_directories(dir / "setdata");
    for (const auto& f : c.files) std::ofstream(dir / "setdata" / f) << "x";
    // The folder handed to the search is relative, so the case is chosen by changing the current
    // folder. The expected names show where a name ends: "20070417B00_Y.gms.dye" stops at the
    // underscore and "20080101C01.cnd" at the dot.
    ASSERT_TRUE(SetCurrentDirectoryW(k72::to_utf16(dir.string()).c_str()));
    WCHAR name[SETDATA_NAME_MAX + 1];
    int ok = find_setdata_name(SETDATA_FOLDER, name, SETDATA_NAME_MAX + 1);
    EXPECT_EQ(ok != 0, c.name != nullptr) << dir;
    if (ok && c.name) {
      EXPECT_EQ(k72::to_utf8(std::u16string(name)), c.name);
    }
  }
  WCHAR name[4];
  EXPECT_FALSE(find_setdata_name(u"no such folder", name, 4));
  // The current folder belongs to the whole process, so it is moved out of this test's folder
  // before the next test runs.
  SetCurrentDirectoryW(k72::to_utf16(fs::temp_directory_path().string()).c_str());
}

TEST(SetdataRules, FilePathsAndTables) {
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(setdata_file_path(u"setdata\\20070417B00", setdata_wax[0], 'M', path, MAX_PATH));
  EXPECT_EQ(std::u16string(path), u"setdata\\20070417B00_M.gms.wax");
  ASSERT_TRUE(setdata_file_path(u"setdata\\20070417B00", setdata_dye_adj, ' ', path, MAX_PATH));
  EXPECT_EQ(std::u16string(path), u"setdata\\20070417B00_CNV.adj.dye");
  // The base alone is 19 characters and would just fit in 20 with its terminator; with
  // "_M.gms.wax" the path needs 29 and a terminator. The call has to fail here rather than return
  // a shortened path.
  EXPECT_FALSE(setdata_file_path(u"setdata\\20070417B00", setdata_wax[0], 'M', path, 20));
  // The tables' order: print condition first, adjustment after PRE, P-TR last.
  EXPECT_EQ(std::string(setdata_color_table.rows[0].entry->sendPrefix), "S00");
  EXPECT_EQ(std::string(setdata_color_table.rows[7].entry->sendPrefix), "C06");
  EXPECT_EQ(std::string(setdata_color_table.rows[13].entry->companionPrefix), "R10");
  EXPECT_EQ(std::u16string(setdata_color_table.rows[12].displayName), u"Color ETC");
  EXPECT_EQ(setdata_color_table.count, 14);
  EXPECT_EQ(setdata_photo_table.count, 13);
  EXPECT_EQ(std::string(setdata_photo_table.rows[7].entry->companionPrefix), "C36");
  // The 13 photo rows and 14 colour rows stand for 89 files, the same number the load tests expect
  // as rows and in the status text. A change to either table changes all of them.
  EXPECT_EQ(files_in(setdata_photo_table) + files_in(setdata_color_table), 89);
}

TEST(SetdataRules, CompareIgnores5AOnEitherSide) {
  // The fifth case sets 0x5B against 0x59, the two neighbours of 0x5A, so a rule that ignores more
  // than the one value fails here.
  struct Case {
    std::vector<uint8_t> file, printer;
    bool match;
  } cases[] = {
      {{1, 2, 3}, {1, 2, 3}, true},   {{1, 0x5A, 3}, {1, 9, 3}, true}, {{1, 9, 3}, {1, 0x5A, 3}, true},
      {{1, 2, 3}, {1, 2, 4}, false},  {{0x5B, 2}, {0x5A - 1, 2}, false}, {{0x5A}, {0x5A}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(setdata_bytes_match(c.file.data(), c.printer.data(), c.file.size()) != 0, c.match);
}

TEST(SetdataRules, MarkOnBlankAndWrittenRecords) {
  std::vector<uint8_t> blank(OPMEMO_SIZE, 0xFF);
  write_setdata_mark(blank.data(), kName);
  // "SetData " takes 8 characters and the 11 of the name are padded with spaces to 13, which makes
  // 21. On a record of 0xFF bytes the rest is cleared to zero, not left at 0xFF.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(blank.data()), 21), "SetData 20070417B00  ");
  for (int i = 21; i < 508; ++i) ASSERT_EQ(blank[i], 0) << i;
  // The marked record may still be refused as an ordinary memo for some other reason; the only
  // fault that fails the test is a bad CRC.
  EXPECT_TRUE(CheckOpmemoProperOrNot(reinterpret_cast<const opmemo*>(blank.data())) ||
              opmemo_fault(reinterpret_cast<const opmemo*>(blank.data())) != OPMEMO_BAD_CRC);
  EXPECT_EQ(opmemo_crc_update(0, blank.data(), OPMEMO_SIZE), 0u);  // the CRC seals the record

  // A record that is not all 0xFF counts as written: the mark replaces the text and the seal but
  // does not clear what lies between. The 8 + 15 characters end at byte 22, so byte 23 is the
  // first that must survive.
  std::vector<uint8_t> written(OPMEMO_SIZE, 0x11);
  written[507] = 0xFF;
  write_setdata_mark(written.data(), "200123456789012");  // 15 characters run past the field
  EXPECT_EQ(std::string(reinterpret_cast<char*>(written.data()), 23), "SetData 200123456789012");
  EXPECT_EQ(written[23], 0x11);  // the rest is kept
  EXPECT_EQ(opmemo_crc_update(0, written.data(), OPMEMO_SIZE), 0u);
}

// ---- against the emulator --------------------------------------------------

int queue_counter = 0;

// Runs the real dialog against an emulated printer. A test calls start() and prepares a setdata
// folder, in either order, and only then creates a Run, because the tool looks at the queues and
// the current folder when it starts. Results are read back from the dialog and from the files the
// emulator keeps under the state folder.
class SetdataPrinter : public ::testing::Test {
 protected:
  // The extra text is pasted as it stands after the "printer" object of the scenario, so it has to
  // begin with a comma, as in ", \"faults\": [...]".
  void start(const std::string& firmware, const std::string& extra = "") {
    std::string error;
    fs::path sock = root.path() / "emu.sock";
    state = root.path() / "emu-state";
    fs::path scenario =
        root.write_file("scenario.json", "{\"printer\": {\"firmware\": \"" + firmware + "\"}" + extra + "}");
    ASSERT_TRUE(emulator.start(sock, state, scenario, &error)) << error;
    ASSERT_TRUE(spooler.start(&error)) << error;
    // The port leads to the emulator's socket, and the queue below names this port, so the port is
    // added before the queue.
    ASSERT_EQ(k72::spooler::add_port({"USB001", "socket", sock.string()}), 0u);
    // The counter gives each start() in the process a new queue name, so no test meets a queue
    // name used by an earlier one.
    name = u"Vorn K-72B(1xx) " + k72::to_utf16(std::to_string(++queue_counter));
    k72::spooler::Queue queue;
    queue.name = k72::to_utf8(name);
    queue.port = "USB001";
    queue.monitor = "vorn_dralo_mn";
    ASSERT_EQ(k72::spooler::add_queue(queue), 0u);
    // The message box log outlives a single test; without clearing it, the checks for exactly one
    // box or none would count those of earlier tests.
    k72::ui::clear_message_box_log();
  }
  // The package's Setdata folder, copied as "setdata" into the current
  // directory, which the tool starts in.
  void make_setdata_folder() {
    work = root.path() / "work";
    fs::create_directories(work / "setdata");
    for (const auto& e : fs::directory_iterator(colourpack::built_package_dir() / "Setdata"))
      fs::copy_file(e.path(), work / "setdata" / e.path().filename());
    ASSERT_TRUE(SetCurrentDirectoryW(k72::to_utf16(work.string()).c_str()));
  }
  // Needs work to be set, so make_setdata_folder() comes first. file("_Y.gms.dye") gives
  // setdata/20070417B00_Y.gms.dye under the work folder.
  fs::path file(const std::string& part) const { return work / "setdata" / (std::string(kName) + part); }

  // One run of the tool. The order of the members matters: the tool is started before dlg waits
  // for its window, and the destructor body closes the dialog before the tool member is destroyed.
  struct Run {
    tooltest::RunningTool tool{setdata_main};
    HWND dlg = tooltest::wait_for_window(SETDATA_CAPTION);
    HWND item(int id) const { return GetDlgItem(dlg, id); }
    ~Run() {
      // When the dialog is already closed, or never came up, no answer may be queued: it would
      // stay behind for a message box of a later test.
      if (!IsWindow(dlg)) return;
      k72::ui::push_message_box_answer(IDYES);
      k72::ui::click(item(IDCANCEL));
    }
    // Presses the button and waits for the operation to end.
    bool operate(int button) {
      if (!k72::ui::click(item(button))) return false;
      // The dialog's Cancel button is enabled again when the operation ends, and the wait gives up
      // after 120000 ms. True means only that the operation ended: a refused or broken-off one
      // returns true as well, so the tests look at the status, rows and message boxes.
      return tooltest::wait_until([&] { return k72::ui::enabled(item(IDCANCEL)); }, 120000);
    }
    std::u16string status() const { return k72::ui::text(item(IDC_SD_STATUS)); }
    // Item text -> result, and the items in the list's order.
    std::map<std::u16string, std::u16string> results() const {
      std::map<std::u16string, std::u16string> out;
      // Rows with the same item text would fall together in the map, so the check for 89 entries
      // also proves that the item texts differ. Use rows() where the order counts.
      for (const auto& row : k72::ui::view(item(IDC_SD_LIST)).rows) out[row.cells.at(0)] = row.cells.at(1);
      return out;
    }
    std::vector<k72::ui::ListViewRow> rows() const { return k72::ui::view(item(IDC_SD_LIST)).rows; }
  };

  // On failure the answer is 0xDEADBEEF, which has both the queued and the direct bit set. The
  // callers' check for queued alone therefore fails instead of passing by accident.
  DWORD attributes() {
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr)) return 0xDEADBEEF;
    PRINTER_INFO_2W* info = read_printer_info2(h);
    ClosePrinter(h);
    DWORD a = info ? info->Attributes : 0xDEADBEEF;
    if (info) LocalFree(info);
    return a;
  }
  // Matches by prefix, so a short prefix covers a whole family: "F10" counts both F100168 and
  // F100255, and "C" counts every command that starts with C.
  int count_commands(const std::string& prefix) {
    int n = 0;
    for (const auto& line : lines_of(state / "commands.log"))
      if (line.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  std::vector<uint8_t> memo_record(int n) {
    auto memo = read_bytes(state / "memo.bin");
    // Record n needs n + 1 whole records in the file. A shorter file gives an empty vector, so
    // callers check the size before they index into the record.
    if (memo.size() < size_t(n + 1) * OPMEMO_SIZE) return {};
    return std::vector<uint8_t>(memo.begin() + n * OPMEMO_SIZE, memo.begin() + (n + 1) * OPMEMO_SIZE);
  }
  void TearDown() override { SetCurrentDirectoryW(k72::to_utf16(fs::temp_directory_path().string()).c_str()); }

  // Declared before the spooler, which is built from its path, and for the same reason destroyed
  // after the spooler and the emulator.
  k72test::TempRoot root;
  k72test::SpoolerProcess spooler{root.path()};
  k72test::EmulatorProcess emulator;
  fs::path state, work;
  std::u16string name;
};

TEST_F(SetdataPrinter, DialogListsModelQueuesAndTheName) {
  start("5207");
  k72::spooler::Queue other;
  other.name = "Other printer";
  other.port = "USB001";
  ASSERT_EQ(k72::spooler::add_queue(other), 0u);
  // Both extra queues use the same port as the real one, yet neither may be listed: the choice
  // goes by the name, and upper and lower case count.
  k72::spooler::Queue lower;
  lower.name = "vorn K-72 lower case";
  lower.port = "USB001";
  ASSERT_EQ(k72::spooler::add_queue(lower), 0u);
  make_setdata_folder();
  Run run;
  ASSERT_NE(run.dlg, nullptr);
  auto combo = k72::ui::view(run.item(IDC_SD_PRINTER));
  EXPECT_EQ(combo.items, std::vector<std::u16string>{name});
  EXPECT_EQ(combo.selection, 0);
  EXPECT_EQ(k72::ui::text(run.item(IDC_SD_NAME)), u"20070417B00");
  EXPECT_EQ(k72::ui::view(run.item(IDC_SD_LIST)).columns, (std::vector<std::u16string>{u"Item", u"Result"}));
  // Closing asks first; No keeps the dialog.
  k72::ui::push_message_box_answer(IDNO);
  ASSERT_TRUE(k72::ui::click(run.item(IDCANCEL)));
  EXPECT_TRUE(IsWindow(run.dlg));
  auto log = k72::ui::message_box_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, u"Are you sure?");
  EXPECT_EQ(log[0].caption, u"This software is about to closing...");
  k72::ui::push_message_box_answer(IDYES);
  ASSERT_TRUE(k72::ui::click(run.item(IDCANCEL)));
  EXPECT_TRUE(tooltest::wait_until_gone(run.dlg));
}

TEST_F(SetdataPrinter, LoadOn5206CommitsAndLeavesTheMemo) {
  start("5206");
  make_setdata_folder();
  Run run;
  ASSERT_NE(run.dlg, nullptr);
  ASSERT_TRUE(run.operate(IDC_SD_LOAD));
  EXPECT_EQ(run.status(), u"89 file(s) sent.");
  auto results = run.results();
  EXPECT_EQ(results.size(), 89u);
  for (const auto& [item, result] : results) EXPECT_EQ(result, u"OK") << k72::to_utf8(item);
  EXPECT_EQ(results.count(u"Photo GMS  Y"), 1u);
  EXPECT_EQ(results.count(u"Color P-TR"), 1u);
  // The last row loaded is at the top.
  EXPECT_EQ(run.rows().front().cells[0], u"Color P-TR");
  EXPECT_EQ(count_commands("C990000"), 1);
  // Firmware 5206 gets no F command at all, while the 5207 test below expects the memo to be read
  // and marked after the same load.
  EXPECT_EQ(count_commands("F"), 0);
  // Committed: the printer keeps the files' bytes.
  EXPECT_EQ(read_bytes(state / "setdata" / "C20_Y.bin"), read_bytes(file("_Y.gms.dye")));
  EXPECT_EQ(read_bytes(state / "setdata" / "S10.bin"), read_bytes(file("_CNV.ptr.wax")));
  // Both bits are masked so that a queue left on direct printing after the load fails the check.
  EXPECT_EQ(attributes() & (PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT), DWORD(PRINTER_ATTRIBUTE_QUEUED));
  EXPECT_TRUE(k72::ui::message_box_log().empty());
}

TEST_F(SetdataPrinter, LoadOn5207MarksTheFactoryArea) {
  // Record 168 holds data, the rest of the factory area is blank.
  start("5207", ", \"memo\": [{\"record\": 168, \"hex\": \"00000000 57415820 00010000\", \"fill\": 0, \"seal\": true}]");
  make_setdata_folder();
  // Taken before the tool runs, to show later that the record comes back byte for byte although it
  // is sent to the printer again.
  auto before168 = memo_record(168);
  Run run;
  ASSERT_NE(run.dlg, nullptr);
  ASSERT_TRUE(run.operate(IDC_SD_LOAD));
  EXPECT_EQ(run.status(), u"89 file(s) sent.");
  // 128 reads make up records 128 to 255, the range from which the blank records below are
  // sampled.
  EXPECT_EQ(count_commands("F200"), 128);
  EXPECT_EQ(count_commands("F000001"), 1);
  // Only the records that are not blank go back, and 255 always.
  EXPECT_EQ(count_commands("F10"), 2);
  EXPECT_EQ(count_commands("F100168"), 1);
  EXPECT_EQ(count_commands("F100255"), 1);
  auto r255 = memo_record(255);
  ASSERT_EQ(r255.size(), size_t(OPMEMO_SIZE));
  EXPECT_EQ(std::string(r255.begin(), r255.begin() + 21), "SetData 20070417B00  ");
  for (int i = 21; i < 508; ++i) ASSERT_EQ(r255[i], 0) << i;
  EXPECT_EQ(opmemo_crc_update(0, r255.data(), OPMEMO_SIZE), 0u);
  EXPECT_EQ(memo_record(168), before168);
  for (int n : {128, 200, 254}) EXPECT_EQ(memo_record(n), std::vector<uint8_t>(OPMEMO_SIZE, 0xFF)) << n;
  EXPECT_EQ(attributes() & (PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT), DWORD(PRINTER_ATTRIBUTE_QUEUED));
}

TEST_F(SetdataPrinter, CompareMatchesWith5AOnEitherSide) {
  make_setdata_folder();
  // The printer's copy: equal to the files for the photo GMS rows, with a
  // 0x5A where the file has something else (Y), the file with a 0x5A where
  // the printer has something else (M), and one real difference (C).
  auto y = read_bytes(file("_Y.gms.dye"));
  auto m = read_bytes(file("_M.gms.dye"));
  auto c = read_bytes(file("_C.gms.dye"));
  auto printerY = y, printerM = m, printerC = c;
  printerY[10] = 0x5A;
  // The file's byte must not be 0x5A as well, or the row would not show that the printer's side
  // alone is enough.
  if (y[10] == 0x5A) y[10] = 0x11;
  printerM[20] = m[20] == 0x33 ? 0x34 : 0x33;
  m[20] = 0x5A;
  // A real difference needs a printer byte other than 0x5A. Flipping the lowest bit does that for
  // most values, 0x10 becoming 0x11, but 0x5B would turn into 0x5A and be ignored, so it becomes
  // 0x5C.
  printerC[30] = static_cast<uint8_t>(c[30] == 0x5A ? 0x01 : (c[30] == 0x5B ? 0x5C : c[30] ^ 0x01));
  if (printerC[30] == 0x5A) printerC[30] = 0x02;
  write_bytes(file("_Y.gms.dye"), y);
  write_bytes(file("_M.gms.dye"), m);
  // start() sets the same path later; it is needed now because the printer's copies must be in
  // place before the emulator starts.
  state = root.path() / "emu-state";
  write_bytes(state / "setdata" / "C20_Y.bin", printerY);
  write_bytes(state / "setdata" / "C20_M.bin", printerM);
  write_bytes(state / "setdata" / "C20_C.bin", printerC);
  write_bytes(state / "setdata" / "C20_B.bin", read_bytes(file("_B.gms.dye")));
  // One photo file missing: the colour table is still compared.
  fs::remove(file("_M.tct.dye"));
  start("5207");
  Run run;
  ASSERT_NE(run.dlg, nullptr);
  ASSERT_TRUE(run.operate(IDC_SD_COMPARE));
  auto results = run.results();
  EXPECT_EQ(results[u"Photo GMS  Y"], u"matched");
  EXPECT_EQ(results[u"Photo GMS  M"], u"matched");
  EXPECT_EQ(results[u"Photo GMS  C"], u"mismatched");
  EXPECT_EQ(results[u"Photo GMS  B"], u"matched");
  EXPECT_EQ(results[u"Photo TCT  M"], u"Err.FileNotExist");
  EXPECT_EQ(results.count(u"Photo TCT  C"), 0u);  // the photo table stopped there
  EXPECT_EQ(results.count(u"Color P-TR"), 1u);
  int matched = 0, handled = 0;
  for (const auto& [item, result] : results) {
    matched += result == u"matched";
    // A row with an error such as Err.FileNotExist is in neither number of the status: the second
    // number is matched plus mismatched, not the number of rows.
    handled += result == u"matched" || result == u"mismatched";
  }
  EXPECT_EQ(run.status(), k72::to_utf16(std::to_string(matched) + " / " + std::to_string(handled) + " file(s) matched."));
  EXPECT_EQ(count_commands("C300004"), 4);
  EXPECT_EQ(count_commands("R030000"), 1);
  // A load, then a compare: everything matches.
  ASSERT_TRUE(run.operate(IDC_SD_LOAD));
  ASSERT_TRUE(run.operate(IDC_SD_COMPARE));
  results = run.results();
  EXPECT_EQ(results[u"Photo GMS  C"], u"matched");
  EXPECT_EQ(attributes() & (PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT), DWORD(PRINTER_ATTRIBUTE_QUEUED));
}

TEST_F(SetdataPrinter, TypeMismatchSendsNothing) {
  start("5207");
  work = root.path() / "work";
  fs::create_directories(work / "setdata");
  // The letter after the date is C while the queue and its printer are the B model. The folder is
  // made by hand because the package's files all carry the B name.
  write_bytes(work / "setdata" / "20070417C00_CNV.cnd.dye", std::vector<uint8_t>(50, 1));
  ASSERT_TRUE(SetCurrentDirectoryW(k72::to_utf16(work.string()).c_str()));
  Run run;
  ASSERT_NE(run.dlg, nullptr);
  ASSERT_TRUE(run.operate(IDC_SD_LOAD));
  auto log = k72::ui::message_box_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, u"K-72 Type (B/C) Mismatch");
  EXPECT_EQ(log[0].caption, u"ERROR");
  EXPECT_EQ(run.status(), u"0 file(s) sent.");
  // Shows that the tool did reach the printer to ask for its model; without this the zero counts
  // below would also hold for a tool that sent nothing at all.
  EXPECT_EQ(count_commands("R010000"), 1);
  EXPECT_EQ(count_commands("S0"), 0);
  EXPECT_EQ(count_commands("C"), 0);
}

TEST_F(SetdataPrinter, PrinterGoneMidLoadEndsWithTheQueueSpooled) {
  start("5207", ", \"faults\": [{\"command\": \"C220434\", \"nth\": 2, \"disconnect\": true}]");
  make_setdata_folder();
  Run run;
  ASSERT_NE(run.dlg, nullptr);
  ASSERT_TRUE(run.operate(IDC_SD_LOAD));
  auto rows = run.rows();
  ASSERT_FALSE(rows.empty());
  std::u16string last = rows.front().cells[1];
  // The writes fail once the spooler finds the printer gone: the row that
  // met it shows the write error and the load stops there.
  EXPECT_TRUE(last == u"Err.A" || last == u"Err.B") << k72::to_utf8(last);
  // How many files get through before the failure is noticed is not fixed, so the status is
  // checked against the rows marked OK and not against a set number.
  int sent = 0;
  for (const auto& row : rows) sent += row.cells[1] == u"OK";
  EXPECT_LT(sent, 89);
  EXPECT_EQ(run.status(), k72::to_utf16(std::to_string(sent) + " file(s) sent."));
  // A broken load must not be committed, nor may the memo be marked as if it were complete.
  EXPECT_EQ(count_commands("C990000"), 0);
  EXPECT_EQ(count_commands("F100"), 0);
  EXPECT_EQ(attributes() & (PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT), DWORD(PRINTER_ATTRIBUTE_QUEUED));
}

TEST_F(SetdataPrinter, OfflineQueueIsRefused) {
  start("5207");
  make_setdata_folder();
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &all));
  PRINTER_INFO_2W* info = read_printer_info2(admin);
  ASSERT_NE(info, nullptr);
  info->Attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
  // A null descriptor tells SetPrinterW to leave the queue's security as it is, so only the
  // attribute changes.
  info->pSecurityDescriptor = nullptr;
  ASSERT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(info), 0));
  LocalFree(info);
  ClosePrinter(admin);
  Run run;
  ASSERT_NE(run.dlg, nullptr);
  ASSERT_TRUE(run.operate(IDC_SD_COMPARE));
  auto log = k72::ui::message_box_log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0].text, u"Printer OFF-LINE");
  EXPECT_EQ(count_commands("R03"), 0);
  EXPECT_EQ(run.status(), u"0 / 0 file(s) matched.");
}

}  // namespace
