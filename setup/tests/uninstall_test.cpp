// The walk-through on a private root: install from the medium, plug in an
// emulated K-72B, print on its queue, uninstall from the installed copy.
#include <fstream>

#include "k72/devices.h"
#include "k72/inf.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "k72test/emulator_process.h"
#include "setup_fixture.h"

using namespace setuptest;

namespace {

bool key_exists(HKEY root, const std::u16string& key) {
  HKEY k;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// Gives each queue as "name on port", so that one comparison covers both.
std::vector<std::string> queues() {
  std::vector<k72::spooler::Queue> q;
  k72::spooler::list_queues(q);
  std::vector<std::string> names;
  for (auto& x : q) names.push_back(x.name + " on " + x.port);
  return names;
}

// The error code keeps a missing folder from throwing: the iterator then equals the end and the
// list is empty. The search in the names heeds case, which is why the test asks for "k72b" and
// "K72B" separately.
std::vector<fs::path> files_below(const fs::path& dir, const std::string& part) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
    if (it->path().filename().string().find(part) != std::string::npos) out.push_back(it->path());
  return out;
}

// The emulator is a member of the derived class, so it is destroyed before the base's root, where
// its socket and output lie.
struct Uninstall : SetupFixture {
  k72test::EmulatorProcess emulator;
  fs::path socket;
  // Brings the root to the state both tests start from: package installed, setup closed, printer
  // plugged in and its queue made. The assertions need a void function, and a failed one leaves
  // this helper only, not the calling test.
  void install_and_plug_in() {
    ASSERT_TRUE(open());
    k72::ui::set_check(item(IDC_LIST), 0, true);
    act();
    close_dialog();
    socket = root.path() / "emu.sock";
    // The emulator is started on the socket before the device that refers to it is added.
    ASSERT_TRUE(emulator.start(socket, root.path() / "emulator"));
    std::string out = plug_in(socket);
    ASSERT_NE(out.find("queue Vorn K-72B(1xx)"), std::string::npos) << out;
  }
  // Runs the installed copy with "/d" as the uninstall entry does.
  void open_uninstaller() {
    ASSERT_TRUE(open({u"/d"}, u"C:\\Program Files\\Vorn\\k72_setup.exe"));
  }
};

// Follows one printer from install to uninstall. The same dialog is used for both uninstall
// attempts: refused while the printer is online, carried out once it is unplugged.
TEST_F(Uninstall, WalkThroughInstallPrintUninstall) {
  install_and_plug_in();
  EXPECT_EQ(queues(), (std::vector<std::string>{"Vorn K-72B(1xx) on USB001"}));
  // The queue prints through the staged driver files.
  fs::path image = root.path() / "label.png";
  ASSERT_EQ(k72test::run("k72-demo-label", k72test::quoted(image)).status, 0);
  k72test::run("k72ctl", "printer data 'Vorn K-72B(1xx)' DisableFileout dword 1");
  auto printed = k72test::run("k72print", "--printer 'Vorn K-72B(1xx)' --output " +
                                              k72test::quoted(root.path() / "label.prn") + " " + k72test::quoted(image));
  EXPECT_EQ(printed.status, 0) << printed.out;
  EXPECT_GT(fs::file_size(root.path() / "label.prn"), 10000u);

  // Connected and online: message 122, nothing happens.
  open_uninstaller();
  auto v = k72::ui::view(item(IDC_LIST));
  // The list has a row per model, installed or not, and ticks the installed ones; the order is
  // earlier generation, K-72B, K-72C.
  ASSERT_EQ(v.rows.size(), 3u);
  EXPECT_EQ(v.columns, (std::vector<std::u16string>{u"Model"}));
  EXPECT_FALSE(v.rows[0].checked);
  EXPECT_TRUE(v.rows[1].checked);  // K-72B is installed
  EXPECT_FALSE(v.rows[2].checked);
  EXPECT_EQ(text(IDC_ACTION), u"Uninstall");
  act();
  EXPECT_EQ(boxes(), (std::vector<std::u16string>{u"Disconnect K-72 label printer."}));
  EXPECT_EQ(queues().size(), 1u);

  // Unplugged (the queue works offline): the uninstall runs.
  ASSERT_EQ(k72test::run("k72ctl", "device remove 'USB\\VID_1209&PID_7B72\\K720001'").status, 0);
  // The process id taken here is what later tells a restarted spooler from one that never stopped.
  int before = k72::spooler::service_pid();
  act();
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(text(IDC_TITLE), u"K-72 label printer has been successfully uninstalled.");
  EXPECT_EQ(text(IDC_ACTION), u"Restart");
  EXPECT_TRUE(k72::ui::visible(item(IDC_ACTION)));
  EXPECT_EQ(text(IDCANCEL), u"Close");

  // The spooler was stopped and started again by "net".
  int after = 0;
  // Id 0 means the service is down and the old id that it has not stopped yet, so the loop waits
  // for a third value, for 500 rounds of 20 ms, about ten seconds.
  for (int i = 0; i < 500 && ((after = k72::spooler::service_pid()) == 0 || after == before); ++i) Sleep(20);
  EXPECT_NE(after, 0);
  EXPECT_NE(after, before);
  EXPECT_TRUE(queues().empty());
  DWORD need = 0, count = 0;
  EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &need, &count);
  // The first call only reports the size needed. The extra byte keeps the buffer from being empty
  // when that size is 0.
  std::vector<BYTE> buf(need + 1);
  ASSERT_TRUE(EnumPrinterDriversW(nullptr, nullptr, 3, buf.data(), need, &need, &count));
  for (DWORD i = 0; i < count; ++i)
    EXPECT_EQ(std::u16string(reinterpret_cast<DRIVER_INFO_3W*>(buf.data())[i].pName).find(u"K-72B(1xx)"),
              std::u16string::npos)
        << "unless the spooler's built-in entry";
  EXPECT_TRUE(k72::inf::staged_packages().empty());
  EXPECT_TRUE(files_below(host(u"C:\\Windows\\System32"), "k72b").empty());
  EXPECT_TRUE(files_below(host(u"C:\\Windows\\System32"), "K72B").empty());
  EXPECT_TRUE(files_below(host(u"C:\\Windows\\Inf"), "oem").empty());
  EXPECT_FALSE(fs::exists(host(u"C:\\ProgramData\\Vorn")));
  EXPECT_FALSE(fs::exists(host(u"C:\\Program Files\\Vorn")));
  EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72B"));
  EXPECT_TRUE(k72::devices::list().empty());

  // Restart: the platform restarts its services and the program ends.
  k72::ui::click(item(IDC_ACTION));
  ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // The program has ended and its window with it; clearing dlg keeps TearDown from trying to close
  // it.
  dlg = nullptr;
  EXPECT_TRUE(k72::spooler::is_running());
}

// With K-72B ticked and the earlier driver left alone, whatever the two share has to stay: the
// setup program, its uninstall entry and the shared libraries. What belongs to K-72B alone still
// goes.
TEST_F(Uninstall, AnUntickedEarlierGenerationKeepsWhatItShares) {
  install_and_plug_in();
  ASSERT_EQ(k72test::run("k72ctl", "device remove 'USB\\VID_1209&PID_7B72\\K720001'").status, 0);
  DRIVER_INFO_3W d{};
  d.cVersion = 3;
  d.pName = const_cast<LPWSTR>(u"Vorn K-72 Series");
  d.pDriverPath = const_cast<LPWSTR>(u"/nonexistent/dr.so");
  d.pDataFile = const_cast<LPWSTR>(u"/nonexistent/d.dat");
  d.pConfigFile = const_cast<LPWSTR>(u"/nonexistent/ui.so");
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
  root.write_file("C/Windows/System32/lcms.dll", "x");
  root.write_file("C/Windows/System32/vornk72ede4.dll", "x");
  open_uninstaller();
  auto v = k72::ui::view(item(IDC_LIST));
  EXPECT_TRUE(v.rows[0].checked);
  // The row came up ticked because its driver is registered. Unticking it makes the model
  // installed but not selected, which is the case remains and nothing_remains test for.
  ASSERT_TRUE(k72::ui::set_check(item(IDC_LIST), 0, false));
  act();
  EXPECT_EQ(text(IDC_ACTION), u"Restart");
  EXPECT_TRUE(key_exists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_TRUE(fs::exists(host(u"C:\\Program Files\\Vorn\\k72_setup.exe")));
  EXPECT_TRUE(fs::exists(host(u"C:\\Windows\\System32\\lcms.dll")));
  EXPECT_TRUE(fs::exists(host(u"C:\\Windows\\System32\\vornk72ede4.dll")));
  EXPECT_FALSE(fs::exists(host(u"C:\\ProgramData\\Vorn\\K-72")));  // the log directory goes anyway
  EXPECT_FALSE(fs::exists(host(u"C:\\Program Files\\Vorn\\K-72B Color Package")));
  close_dialog();
}

}  // namespace
