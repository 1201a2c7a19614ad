// Setup and uninstall on private roots: the settings file, the package
// list and its version rules, the checks, each install step's effect, the
// device arrival after it, the uninstall steps and what they keep.
#include <fstream>

#include "k72/devices.h"
#include "k72/inf.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "k72test/emulator_process.h"
#include "setup_fixture.h"
#include "win/shellapi.h"

using namespace setuptest;

namespace {

// Reads the bytes as they are; a file that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The size passed is 1022 of the buffer's 1024 bytes, so the last character stays zero and ends
// the text even if the stored value has no terminator. The two marker strings let a failed
// comparison show whether the key or the value was absent.
std::u16string reg_text(HKEY root, const char16_t* key, const char16_t* value) {
  WCHAR buf[512] = {};
  DWORD bytes = sizeof buf - 2, type = 0;
  HKEY k;
  if (RegOpenKeyExW(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return u"<no key>";
  LONG r = RegQueryValueExW(k, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &bytes);
  RegCloseKey(k);
  return r == ERROR_SUCCESS ? std::u16string(buf) : u"<no value>";
}

bool key_exists(HKEY root, const std::u16string& key) {
  HKEY k;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// IniFile is given a section and a key but no path; the file is found through the current folder,
// so the test moves into its root and moves back at the end.
TEST(SettingsFile, SectionsKeysAndBadContent) {
  k72test::TempRoot root;
  fs::path old = fs::current_path();
  fs::current_path(root.path());
  // The value is the text after the first "=", and the number is its leading integer, or 0 without
  // one. In the fourth case the key stands twice: "7x" is passed over for the later "12=3", which
  // reads as 12. An overlong line or stray bytes must not stop the reading, as the 5000-character
  // key before "yes" shows.
  struct Case {
    std::string file;
    std::string key;
    std::string value;
    long number;
  } cases[] = {
      {"[SETTING]\nDISPLAY_K72C_ONLY=1\n", "DISPLAY_K72C_ONLY", "1", 1},
      {"[SETTING]\r\nDISPLAY_K72C_ONLY = 1\r\n", "DISPLAY_K72C_ONLY", "", 0},  // keys are not trimmed
      {"[setting]\nDISPLAY_K72C_ONLY=1\n", "DISPLAY_K72C_ONLY", "", 0},       // case counts
      {"[SETTING]\nK72_UNINSTALL_START=7x\n\n\nK72_UNINSTALL_START=12=3\n", "K72_UNINSTALL_START", "12=3", 12},
      {"DISPLAY_K72C_ONLY=1\n", "DISPLAY_K72C_ONLY", "", 0},  // no section
      {"[SETTING]\n" + std::string(5000, 'x') + "=1\nDISPLAY_K72C_ONLY=yes\n", "DISPLAY_K72C_ONLY", "yes", 0},
      {std::string("\0\xff[SETTING]\x01\n\x80=\x90", 16), "DISPLAY_K72C_ONLY", "", 0},
      {"[SETTING]\nK72_UNINSTALL_START=-5\n", "K72_UNINSTALL_START", "-5", -5},
  };
  for (const auto& c : cases) {
    // The temporary stream is closed at the end of this statement, so the whole case is on disk
    // before IniFile reads it; opening it again truncates the previous case.
    std::ofstream(root.path() / "k72_setup.ini", std::ios::binary) << c.file;
    EXPECT_EQ(IniFile("SETTING", c.key), c.value) << c.file.substr(0, 40);
    EXPECT_EQ(IniFileInt("SETTING", c.key), c.number) << c.file.substr(0, 40);
  }
  fs::remove(root.path() / "k72_setup.ini");
  // Without the file, the value is empty, just as for a key that is not there.
  EXPECT_EQ(IniFile("SETTING", "DISPLAY_K72C_ONLY"), "");
  fs::current_path(old);
}

// Folder names are taken in either case, and the version is what follows the underscore. Six of
// the seven folders give a row; "other" and the plain file k72b_file do not.
TEST(PackageList, ModelVersionSuffixAndK72cOnly) {
  k72test::TempRoot root;
  for (const char* f : {"k72b_3.0.0.1", "K72C_13.1", "k72b_2.3.0", "k72c_1.0", "k72b", "other", "k72c_10.3.0"})
    fs::create_directories(root.path() / "C/m" / f);
  root.write_file("C/m/k72b_file", "not a folder");
  auto rows = package_rows(u"C:\\m", false);
  std::map<std::u16string, std::pair<std::u16string, std::u16string>> by_folder;
  for (auto& r : rows) by_folder[r.folder] = {r.model, r.version};
  EXPECT_EQ(rows.size(), 6u);
  EXPECT_EQ(by_folder[u"k72b_3.0.0.1"], std::make_pair(std::u16string(u"K-72B(1xx)"), std::u16string(u"3.0.0.1")));
  EXPECT_EQ(by_folder[u"K72C_13.1"].first, u"K-72C(2xx)");          // "3." at position 1
  EXPECT_EQ(by_folder[u"k72b_2.3.0"].first, u"K-72B");              // at position 2: no suffix
  EXPECT_EQ(by_folder[u"k72c_1.0"].first, u"K-72C(2xx)");           // absent
  EXPECT_EQ(by_folder[u"k72b"], std::make_pair(std::u16string(u"K-72B(1xx)"), std::u16string()));
  EXPECT_EQ(by_folder[u"k72c_10.3.0"].first, u"K-72C");
  for (auto& r : package_rows(u"C:\\m", true)) EXPECT_EQ(r.model.find(u"K-72B"), std::u16string::npos);
  // The three left are 13.1, 1.0 and 10.3.0.
  EXPECT_EQ(package_rows(u"C:\\m", true).size(), 3u);
}

// The right edge moves one step a tick up to 100, and the left edge follows once the band is 20
// wide: tick 21 gives 1 to 21, tick 100 gives 80 to 100. Then only the left edge moves, up to 99
// at tick 119, and tick 120 sets both to 0. A full run is thus 120 ticks.
TEST(BusyIndicator, BandRunsAndStartsAgain) {
  BusyBand b;
  for (int i = 0; i < 20; ++i) b = busy_tick(b);
  EXPECT_EQ(b.right, 20);
  EXPECT_EQ(b.left, 0);
  b = busy_tick(b);
  EXPECT_EQ(b.right, 21);
  EXPECT_EQ(b.left, 1);
  for (int i = 0; i < 79; ++i) b = busy_tick(b);
  EXPECT_EQ(b.right, 100);
  EXPECT_EQ(b.left, 80);
  for (int i = 0; i < 19; ++i) b = busy_tick(b);
  EXPECT_EQ(b.left, 99);
  b = busy_tick(b);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.right, 0);
}

// Deletion has to stay inside the private root, whether the way out is a linked folder, a direct
// path or "..". The second half checks which registry keys go and which stay.
TEST(Deletion, InUseScheduledOutsideRootPassedOverKeysKept) {
  k72test::TempRoot root;
  // The process id in the name keeps test processes running side by side out of each other's
  // folder.
  fs::path outside = fs::temp_directory_path() / ("k72-setup-outside-" + std::to_string(getpid()));
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "x";
  fs::create_directories(root.path() / "C/Windows/System32");
  // Two links lead out of the root: one to the folder, to be left unentered, and one to the file,
  // to be removed without touching keep.txt.
  fs::create_directory_symlink(outside, root.path() / "C/Windows/System32/linked");
  fs::create_symlink(outside / "keep.txt", root.path() / "C/Windows/System32/k72b_link.dll");
  // A library this process has loaded is in use: its deletion is scheduled.
  fs::copy_file(k72test::build_dir() / "lib/k72b_ui.so", root.path() / "C/Windows/System32/k72b_ui.dll");
  HMODULE loaded = LoadLibraryW(u"C:\\Windows\\System32\\k72b_ui.dll");
  ASSERT_NE(loaded, nullptr);
  // Starts the refusals afresh, so that the count checked further down comes from this test's
  // calls.
  clear_deletion_refusals();
  EXPECT_EQ(DeleteFileOrSchedule(u"C:\\Windows\\System32\\k72b_ui.dll"), 0u);
  // Scheduling leaves the file where it is; only its entry in the pending operations shows that it
  // is to go. The call still returns 0.
  EXPECT_TRUE(fs::exists(root.path() / "C/Windows/System32/k72b_ui.dll"));
  EXPECT_NE(slurp(k72::pending_file_operations_path()).find("k72b_ui.dll"), std::string::npos);
  FreeLibrary(loaded);

  // "keep" matches just the file behind the linked folder, so a walk that followed the link would
  // delete it.
  std::u16string part = u"keep";
  EXPECT_EQ(DeleteMatching(u"C:\\Windows\\System32", &part, true), 0u);  // the linked folder is not walked
  EXPECT_EQ(DeleteFileOrSchedule(k72::to_utf16((outside / "keep.txt").string())), 0u);
  EXPECT_EQ(DeleteFileOrSchedule(u"C:\\..\\..\\etc\\passwd"), 0u);
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  // The direct path and the ".." path both return 0 as if deleted, so the list of refusals is what
  // tells a refused path from a deleted one.
  EXPECT_GE(deletion_refusals().size(), 2u);
  std::u16string link = u"k72b_link";
  EXPECT_EQ(DeleteMatching(u"C:\\Windows\\System32", &link, false), 0u);  // a link is taken, not its target
  // symlink_status looks at the link itself; a plain exists would follow it and report on the
  // target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root.path() / "C/Windows/System32/k72b_link.dll")));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  fs::remove_all(outside);

  // A key with subkeys that is not deleted recursively survives.
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\DRALO\\Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            nullptr), ERROR_SUCCESS);
  RegCloseKey(k);
  // The subkey Sub keeps DRALO from being deleted, and without recursion that still counts as 0.
  // The recursive call after it takes Vorn with everything below it.
  EXPECT_EQ(DeleteRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\DRALO", false), 0u);
  EXPECT_TRUE(key_exists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\DRALO"));
  EXPECT_EQ(DeleteRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn", true), 0u);
  EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn"));
  EXPECT_EQ(DeleteRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Nothing", true), 0u);
  // Creating "Two\\Deep" creates its parent as well, so one of the matching keys has a subkey and
  // can only go recursively.
  for (const char16_t* sub : {u"P\\Vorn K-72 One", u"P\\Other", u"P\\Vorn K-72 Two\\Deep"}) {
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_CONFIG, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // "P\\Other" stands between the matches, so this also checks that the enumeration does not lose
  // its place as keys vanish.
  EXPECT_EQ(DeleteSubkeysContaining(HKEY_CURRENT_CONFIG, u"P", u"K-72 "), 0u);
  EXPECT_TRUE(key_exists(HKEY_CURRENT_CONFIG, u"P\\Other"));
  EXPECT_FALSE(key_exists(HKEY_CURRENT_CONFIG, u"P\\Vorn K-72 One"));
  EXPECT_FALSE(key_exists(HKEY_CURRENT_CONFIG, u"P\\Vorn K-72 Two"));
}

using SetupDialog = SetupFixture;

// Goes through a whole install: the empty choice, the ticked package, then the trace each step
// leaves on the root. At the end a second run meets the driver that the plugged-in device brought
// with it.
TEST_F(SetupDialog, InstallChecksAndEachStepsEffect) {
  ASSERT_TRUE(open());
  // The built medium holds one package, so the list has one row.
  auto v = k72::ui::view(item(IDC_LIST));
  ASSERT_EQ(v.rows.size(), 1u);
  EXPECT_EQ(v.rows[0].cells, (std::vector<std::u16string>{u"K-72B(1xx)", u"3.0.0.1"}));
  EXPECT_EQ(v.columns, (std::vector<std::u16string>{u"Model", u"Version"}));
  EXPECT_EQ(text(IDC_ACTION), u"Install");
  EXPECT_EQ(text(IDC_TITLE), u"Select the K-72 model you want install.");
  EXPECT_FALSE(k72::ui::visible(item(IDC_BUSY)));

  // With no row ticked the work does not start; act returns through the message box, and the
  // dialog can be used again.
  act();  // nothing selected
  EXPECT_EQ(boxes(), (std::vector<std::u16string>{u"Select the printer you want to install."}));
  ASSERT_TRUE(k72::ui::set_check(item(IDC_LIST), 0, true));
  EXPECT_TRUE(k72::ui::view(item(IDC_LIST)).rows[0].selected);  // ticking selects
  act();
  // boxes empties the log as it reads it, so this sees only what the second act brought up.
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(text(IDC_TITLE), u"K-72 label printer successfully installed on your computer.");
  EXPECT_EQ(text(IDC_MESSAGE), u"Click [Close] to quit this Installer.");
  EXPECT_FALSE(k72::ui::visible(item(IDC_ACTION)));
  EXPECT_FALSE(k72::ui::visible(item(IDC_LIST)));

  // 1: the package is staged, its INF and PNF in {Windows}\Inf.
  auto staged = k72::inf::staged_packages();
  ASSERT_EQ(staged.size(), 1u);
  EXPECT_EQ(staged[0].oem_inf, host(u"C:\\Windows\\Inf\\oem0.inf"));
  EXPECT_TRUE(fs::exists(host(u"C:\\Windows\\Inf\\oem0.PNF")));
  // The driver files lie beside the INF in the store, so the INF's parent folder is the package.
  EXPECT_TRUE(fs::exists(staged[0].store_inf.parent_path() / "k72b_dr.dll"));
  // 2: the log directory and the program folder.
  EXPECT_TRUE(fs::is_directory(host(u"C:\\ProgramData\\Vorn\\K-72")));
  // 3: the colour package.
  EXPECT_TRUE(fs::exists(host(u"C:\\Program Files\\Vorn\\K-72B Color Package\\20070417B00\\color.ini")));
  // 4: the uninstall entry.
  EXPECT_EQ(reg_text(HKEY_LOCAL_MACHINE, kUninstallKey, u"DisplayName"), u"Vorn K-72 Drivers");
  EXPECT_EQ(reg_text(HKEY_LOCAL_MACHINE, kUninstallKey, u"UninstallString"),
            u"C:\\Program Files\\Vorn\\k72_setup.exe /d");
  EXPECT_EQ(reg_text(HKEY_LOCAL_MACHINE, kUninstallKey, u"DisplayIcon"), u"C:\\Program Files\\Vorn\\k72_setup.exe");
  // 5: the program copy.
  EXPECT_TRUE(fs::exists(host(u"C:\\Program Files\\Vorn\\k72_setup.exe")));
  close_dialog();

  // Installing again: the driver is not there yet (no printer came), so the
  // package installs again; once a printer came, message 127.
  plug_in(root.path() / "emu.sock");
  ASSERT_TRUE(open());
  k72::ui::set_check(item(IDC_LIST), 0, true);
  // This time act ends on the message box and not on "Close": the installed driver stops the work.
  act();
  EXPECT_EQ(boxes(), (std::vector<std::u16string>{
                         u"K-72 has already been installed on your computer. Retry after uninstalling it."}));
}

// Two K-72C folders differ only in where "3." stands in the version: at position 3 in 10.3.0,
// which is refused, and at position 2 in 2.3.0, which is accepted.
TEST_F(SetupDialog, VersionRulesOnNt6AndK72cOnly) {
  fs::create_directories(medium / "Drivers/k72c_10.3.0");
  fs::create_directories(medium / "Drivers/k72c_2.3.0");
  // Opening the stream replaces the ini in this test's copy of the medium; it must be written
  // before open so that the dialog's list already follows it. The setting hides the K-72B package,
  // which leaves two rows.
  std::ofstream(medium / "Drivers/k72_setup.ini") << "[SETTING]\nDISPLAY_K72C_ONLY=1\n";
  ASSERT_TRUE(open());
  auto v = k72::ui::view(item(IDC_LIST));
  ASSERT_EQ(v.rows.size(), 2u);
  // The test does not rely on the order of the rows: with 10.3.0 in row 0, refused is 0 and 1 -
  // refused is the other row, and the reverse holds if they are swapped.
  int refused = v.rows[0].cells[1] == u"10.3.0" ? 0 : 1;
  EXPECT_EQ(v.rows[1 - refused].cells, (std::vector<std::u16string>{u"K-72C", u"2.3.0"}));
  k72::ui::set_check(item(IDC_LIST), refused, true);
  act();
  EXPECT_EQ(boxes(), (std::vector<std::u16string>{u"Not supported. Select another printer."}));
  // "3." at position 2 is taken; the folder holds no INF: the steps run and
  // the work ends as installed (the INF step's result is not shown).
  k72::ui::set_check(item(IDC_LIST), 1 - refused, true);
  EXPECT_FALSE(k72::ui::view(item(IDC_LIST)).rows[refused].checked);  // one row at a time
  act();
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(text(IDCANCEL), u"Close");
  EXPECT_TRUE(fs::is_directory(host(u"C:\\Program Files\\Vorn\\K-72C Color Package")));
  // The folder was empty, so there was nothing to stage, although the colour folder above was
  // made.
  EXPECT_TRUE(k72::inf::staged_packages().empty());
}

// An installed earlier driver blocks the install, and with K72_UNINSTALL_START=1 a second box
// offers to start the uninstaller.
TEST_F(SetupDialog, EarlierGenerationDriverGivesMessage127) {
  // A driver of the earlier generation ("K-72 " with the space).
  DRIVER_INFO_3W d{};
  // Version 3 is the user-mode driver kind of Windows 2000 and later. The three paths lead
  // nowhere, as the entry only has to be registered under its name for this check.
  d.cVersion = 3;
  d.pName = const_cast<LPWSTR>(u"Vorn K-72 Series");
  d.pDriverPath = const_cast<LPWSTR>(u"/nonexistent/dr.so");
  d.pDataFile = const_cast<LPWSTR>(u"/nonexistent/d.dat");
  d.pConfigFile = const_cast<LPWSTR>(u"/nonexistent/ui.so");
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
  std::ofstream(medium / "Drivers/k72_setup.ini") << "[SETTING]\nK72_UNINSTALL_START=1\n";
  std::vector<k72::shell::ExecuteRequest> started;
  // The hook stands in for the real start: it notes the request and reports success. It holds
  // started by reference, so it is taken out again below before the vector goes out of scope.
  k72::shell::set_execute_hook([&](const k72::shell::ExecuteRequest& r) {
    started.push_back(r);
    return true;
  });
  // The answers are queued before the dialog opens, in the order of the boxes: OK for the first,
  // Yes for the question.
  k72::ui::push_message_box_answer(IDOK);
  k72::ui::push_message_box_answer(IDYES);
  ASSERT_TRUE(open());
  k72::ui::set_check(item(IDC_LIST), 0, true);
  act();
  k72::shell::set_execute_hook(nullptr);
  EXPECT_EQ(boxes(), (std::vector<std::u16string>{
                         u"K-72 has already been installed on your computer. Retry after uninstalling it.",
                         u"Uninstall now?"}));
  ASSERT_EQ(started.size(), 1u);
  // The path is relative to the medium's Drivers folder, which SetUp made the current one.
  EXPECT_EQ(started[0].file, u"..\\Support\\k72_uninstall.exe");
  EXPECT_TRUE(k72::ui::visible(item(IDC_LIST)));  // the dialog stays ready
}

}  // namespace
