// Plug and Play: `k72ctl device add` of an emulated printer makes the
// spooler install the staged package that names its hardware identifier.
#include <gtest/gtest.h>

#include <fstream>

#include "k72/devices.h"
#include "k72/inf.h"
#include "k72/paths.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "k72test/programs.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"
#include "win/setupapi.h"
#include "win/windows.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields an empty string, so a missing copy shows up below as a text
// mismatch, not as an error of its own.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The member order matters: spooler is built from root.path(), so root has to be declared first,
// and it is destroyed last.
struct Pnp : ::testing::Test {
  k72test::TempRoot root;
  k72test::SpoolerProcess spooler{root.path()};
  void SetUp() override {
    // The medium's INF with stand-in files: the installation copies them,
    // nothing here loads them.
    std::string inf = slurp(fs::path(K72_SOURCE_DIR) / "setup/medium/k72b.inf");
    root.write_file("C/medium/k72b.inf", inf);
    for (const char* f : {"k72b_dr.dll", "k72b_ui.dll", "k72b.pcd", "k72b_mn.dll", "K72BMSGR.exe"})
      root.write_file(std::string("C/medium/") + f, std::string("file ") + f);
    ASSERT_TRUE(spooler.start());
  }
  // Returns a fresh copy on each call, so state changes need a new call. An unknown name gives a
  // default Queue, recognisable by its empty name.
  k72::spooler::Queue queue(const std::string& name) {
    std::vector<k72::spooler::Queue> queues;
    k72::spooler::list_queues(queues);
    for (auto& q : queues)
      if (q.name == name) return q;
    return {};
  }
};

TEST_F(Pnp, ArrivalInstallsTheStagedPackageAndMakesTheQueue) {
  // Nothing in this test listens on this path; it only has to come back unchanged as the path of
  // the port.
  std::string socket = (root.path() / "emu.sock").string();
  // Without a staged package the device is known but gets no queue.
  auto r = k72test::run("k72ctl", "device add --hardware-id 'USB\\VID_1209&PID_7B72' --socket " + socket);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("no staged driver package"), std::string::npos) << r.out;
  EXPECT_TRUE(queue("Vorn K-72B(1xx)").name.empty());

  ASSERT_TRUE(SetupCopyOEMInfW(u"C:\\medium\\k72b.inf", nullptr, SPOST_PATH, 0, nullptr, 0, nullptr, nullptr));
  r = k72test::run("k72ctl", "device add --hardware-id 'USB\\VID_1209&PID_7B72' --socket " + socket);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("device USB\\VID_1209&PID_7B72\\K720001"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("queue Vorn K-72B(1xx)"), std::string::npos) << r.out;

  // Looked up without waiting: the command has to return only after the queue exists.
  auto q = queue("Vorn K-72B(1xx)");
  EXPECT_EQ(q.port, "USB001");
  EXPECT_EQ(q.driver, "Vorn K-72B(1xx)");
  EXPECT_EQ(q.monitor, "Vorn K-72B Language Monitor");
  std::vector<k72::spooler::Port> ports;
  k72::spooler::list_ports(ports);
  // The device has been added twice by now, yet a single port is expected.
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].kind, "socket");
  EXPECT_EQ(ports[0].path, socket);

  fs::path drivers = *k72::to_host_path(u"C:\\Windows\\System32\\spool\\drivers\\w32x86\\3");
  for (const char* f : {"k72b_dr.dll", "k72b_ui.dll", "k72b.pcd", "k72b_mn.dll"})
    EXPECT_EQ(slurp(drivers / f), std::string("file ") + f);
  // Checked apart from the loop because the INF sends this program to System32, not to the driver
  // folder.
  EXPECT_EQ(slurp(*k72::to_host_path(u"C:\\Windows\\System32\\K72BMSGR.exe")), "file K72BMSGR.exe");
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Vorn K-72B(1xx)"), &h, nullptr));
  BYTE buf[4096];
  DWORD need = 0;
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, buf, sizeof buf, &need));
  // The strings of info lie inside buf, so they are valid only as long as buf is left alone.
  auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buf);
  // The driver paths come back as host paths, which is why they compare equal to the result of
  // to_host_path.
  EXPECT_EQ(fs::path(k72::to_utf8(info->pDriverPath)), drivers / "k72b_dr.dll");
  EXPECT_EQ(fs::path(k72::to_utf8(info->pDataFile)), drivers / "k72b.pcd");
  ClosePrinter(h);
  auto device = k72::devices::find(u"USB\\VID_1209&PID_7B72\\K720001");
  ASSERT_TRUE(device);
  EXPECT_EQ(device->friendly_name, u"Vorn K-72B(1xx)");
  EXPECT_TRUE(device->present);

  // Unplugged: the queue stays and works offline; plugged in again: online.
  r = k72test::run("k72ctl", "device remove 'USB\\VID_1209&PID_7B72\\K720001'");
  ASSERT_EQ(r.status, 0) << r.out;
  // Removal keeps the device's record: find must still return it, now with present false.
  EXPECT_FALSE(k72::devices::find(u"USB\\VID_1209&PID_7B72\\K720001")->present);
  EXPECT_TRUE(queue("Vorn K-72B(1xx)").attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE);
  r = k72test::run("k72ctl", "device add --hardware-id 'USB\\VID_1209&PID_7B72' --socket " + socket);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(queue("Vorn K-72B(1xx)").attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE);
  // Emptied first so that the port from the earlier listing cannot be counted again.
  ports.clear();
  k72::spooler::list_ports(ports);
  EXPECT_EQ(ports.size(), 1u);

  // The package's language monitor goes with the last driver that names it.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  // Deleting a printer needs a handle opened with administrative access; the handle above was
  // opened with defaults. The queue goes before the driver, since a driver in use by a printer
  // cannot be deleted.
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Vorn K-72B(1xx)"), &h, &all));
  ASSERT_TRUE(DeletePrinter(h));
  ClosePrinter(h);
  ASSERT_TRUE(DeletePrinterDriverW(nullptr, nullptr, const_cast<LPWSTR>(u"Vorn K-72B(1xx)")));
  DWORD count = 0;
  // The first call has no buffer and serves to learn the size; the extra byte below keeps the
  // vector from being empty when that size is 0.
  EnumMonitorsW(nullptr, 1, nullptr, 0, &need, &count);
  std::vector<BYTE> mons(need + 1);
  ASSERT_TRUE(EnumMonitorsW(nullptr, 1, mons.data(), need, &need, &count));
  for (DWORD i = 0; i < count; ++i)
    EXPECT_NE(std::u16string(reinterpret_cast<MONITOR_INFO_1W*>(mons.data())[i].pName), u"Vorn K-72B Language Monitor");
}

TEST_F(Pnp, ThePresentDeviceGetsItsQueueWhenTheSpoolerStarts) {
  // Stopped before staging and adding, so the queue seen at the end can only come from the start
  // of the spooler.
  ASSERT_TRUE(spooler.stop());
  ASSERT_TRUE(SetupCopyOEMInfW(u"C:\\medium\\k72b.inf", nullptr, SPOST_PATH, 0, nullptr, 0, nullptr, nullptr));
  auto r = k72test::run("k72ctl", "device add --hardware-id 'USB\\VID_1209&PID_7B72' --socket /tmp/none.sock");
  ASSERT_EQ(r.status, 0) << r.out;
  // Adding a device with the spooler down still succeeds; the output just mentions it.
  EXPECT_NE(r.out.find("not running"), std::string::npos) << r.out;
  ASSERT_TRUE(spooler.start());
  EXPECT_EQ(queue("Vorn K-72B(1xx)").port, "USB001");
  r = k72test::run("k72ctl", "device add --hardware-id 'bad' --socket /tmp/none.sock");
  EXPECT_NE(r.status, 0);
}

}  // namespace
