// INF files, the driver store, the device manager, ShellExecute and the
// platform's restart, on private roots.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "k72/devices.h"
#include "k72/inf.h"
#include "k72/paths.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "k72test/temp_root.h"
#include "win/setupapi.h"
#include "win/shellapi.h"
#include "win/windows.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return "<missing>";
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(InfReader, LinesFieldsQuotesAndStrings) {
  const char* text =
      "; comment\n"
      "[Version]\n"
      "Signature=\"$Windows NT$\"\n"
      "[Models]\n"
      "\"Vorn K-72B(1xx)\" = Install, \"a,b;c\" , %Id% ; trailing comment\n"
      "plain line, second\n"
      "Quote = \"say \"\"hi\"\"\"\n"
      "Long = first, \\\n"
      "  second\n"
      "Percent = 100%%\n"
      "Unknown = %Nobody%\n"
      "[models]\n"
      "Later = x\n"
      "[Strings]\n"
      "Id=\"USB\\VID_1209&PID_7B72\"\n";
  k72::inf::File f;
  ASSERT_EQ(k72::inf::parse(bytes_of(text), f), 0u);
  const auto* m = f.find(u"MODELS");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->lines.size(), 7u);  // the second [models] adds to the first
  EXPECT_EQ(m->lines[0].key, u"Vorn K-72B(1xx)");
  EXPECT_EQ(m->lines[0].fields, (std::vector<std::u16string>{u"Install", u"a,b;c", u"USB\\VID_1209&PID_7B72"}));
  EXPECT_FALSE(m->lines[1].has_key);
  EXPECT_EQ(m->lines[1].fields, (std::vector<std::u16string>{u"plain line", u"second"}));
  EXPECT_EQ(f.value(u"Models", u"quote"), u"say \"hi\"");
  EXPECT_EQ(m->lines[3].fields, (std::vector<std::u16string>{u"first", u"second"}));
  EXPECT_EQ(f.value(u"Models", u"Percent"), u"100%");
  EXPECT_EQ(f.value(u"Models", u"Unknown"), u"%Nobody%");
  EXPECT_EQ(f.value(u"Models", u"Later"), u"x");
}

TEST(InfReader, BadFilesGiveTheirErrorAndLine) {
  struct Case {
    std::string text;
    uint32_t error;
    unsigned line;
  } cases[] = {
      {"key=value\n[S]\n", ERROR_EXPECTED_SECTION_NAME, 1},
      {"[S]\n\n[Broken\n", ERROR_BAD_SECTION_NAME_LINE, 3},
      {"[S] x\n", ERROR_BAD_SECTION_NAME_LINE, 1},
      {"[" + std::string(300, 'n') + "]\n", ERROR_SECTION_NAME_TOO_LONG, 1},
      {"[S]\n" + std::string(5000, 'k') + "=" + std::string(5000, 'v') + "\n", 0, 0},
      {std::string("\0\xff\x01[\x80\x81]\n", 8), ERROR_EXPECTED_SECTION_NAME, 1},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    k72::inf::File f;
    unsigned line = 99;
    EXPECT_EQ(k72::inf::parse(bytes_of(c.text), f, &line), c.error) << c.text.substr(0, 40);
    EXPECT_EQ(line, c.line) << c.text.substr(0, 40);
  }
}

TEST(InfReader, Utf16FileThroughTheSetupCalls) {
  k72test::TempRoot root;
  std::u16string text = u"\uFEFF[Version]\r\nSignature=\"$Chicago$\"\r\n[Vorn]\r\n\"Vorn K-72C(2xx)\"=Inst,USB\\VID_1209&PID_7C72\r\n";
  std::string raw;
  for (char16_t c : text) raw += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  root.write_file("C/pkg/k72c.inf", raw);
  root.write_file("C/pkg/other.inf", "[Version]\nSignature=\"$Unknown$\"\n");

  UINT line = 7;
  EXPECT_EQ(SetupOpenInfFileW(u"C:\\pkg\\other.inf", nullptr, INF_STYLE_WIN4, &line), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRONG_INF_STYLE));
  EXPECT_EQ(SetupOpenInfFileW(u"C:\\pkg\\none.inf", nullptr, INF_STYLE_WIN4, &line), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  HINF inf = SetupOpenInfFileW(u"C:\\pkg\\k72c.inf", nullptr, INF_STYLE_WIN4, &line);
  ASSERT_NE(inf, INVALID_HANDLE_VALUE);
  INFCONTEXT ctx;
  EXPECT_FALSE(SetupFindFirstLineW(inf, u"Missing", nullptr, &ctx));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SECTION_NOT_FOUND));
  EXPECT_FALSE(SetupFindFirstLineW(inf, u"Vorn", u"nokey", &ctx));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LINE_NOT_FOUND));
  ASSERT_TRUE(SetupFindFirstLineW(inf, u"vorn", nullptr, &ctx));
  EXPECT_EQ(SetupGetFieldCount(&ctx), 2u);
  DWORD need = 0;
  EXPECT_TRUE(SetupGetStringFieldW(&ctx, 0, nullptr, 0, &need));
  EXPECT_EQ(need, 16u);  // "Vorn K-72C(2xx)" and its terminator
  WCHAR small[4];
  EXPECT_FALSE(SetupGetStringFieldW(&ctx, 0, small, 4, &need));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  char key[64];
  ASSERT_TRUE(SetupGetStringFieldA(&ctx, 0, key, sizeof key, nullptr));
  EXPECT_STREQ(key, "Vorn K-72C(2xx)");
  WCHAR id[64];
  ASSERT_TRUE(SetupGetStringFieldW(&ctx, 2, id, 64, nullptr));
  EXPECT_EQ(std::u16string(id), u"USB\\VID_1209&PID_7C72");
  EXPECT_FALSE(SetupGetStringFieldW(&ctx, 3, id, 64, nullptr));
  EXPECT_FALSE(SetupFindNextLine(&ctx, &ctx));
  SetupCloseInfFile(inf);
  EXPECT_FALSE(SetupGetStringFieldW(&ctx, 0, id, 64, nullptr));  // a closed file is refused
}

const char kPackageInf[] =
    "[Version]\nSignature=\"$Windows NT$\"\n"
    "[Manufacturer]\n\"Vorn\"=Vorn\n"
    "[Vorn]\n\"Vorn K-72B(1xx)\" = K72B_Install, USB\\VID_1209&PID_7B72\n"
    "[K72B_Install]\nCopyFiles=Files\nDriverFile=k72b_dr.dll\nConfigFile=k72b_ui.dll\nDataFile=k72b.pcd\n"
    "[Files]\nk72b_dr.dll\nk72b_ui.dll\nk72b.pcd\n"
    "[SourceDisksFiles]\nk72b_dr.dll=1\nk72b_ui.dll=1\nk72b.pcd=1\n";

struct Store : ::testing::Test {
  k72test::TempRoot root;
  void SetUp() override {
    root.write_file("C/medium/k72b.inf", kPackageInf);
    for (const char* f : {"k72b_dr.dll", "k72b_ui.dll", "k72b.pcd"}) root.write_file(std::string("C/medium/") + f, f);
  }
  fs::path host(std::u16string_view w) { return *k72::to_host_path(w); }
};

TEST_F(Store, CopyOemInfStagesThePackageOnce) {
  WCHAR dest[260];
  PWSTR component = nullptr;
  DWORD need = 0;
  ASSERT_TRUE(SetupCopyOEMInfW(u"C:\\medium\\k72b.inf", nullptr, SPOST_PATH, 0, dest, 260, &need, &component));
  EXPECT_EQ(std::u16string(component), u"oem0.inf");
  EXPECT_EQ(std::u16string(dest), u"C:\\Windows\\Inf\\oem0.inf");
  EXPECT_EQ(read_all(host(u"C:\\Windows\\Inf\\oem0.inf")), kPackageInf);
  EXPECT_NE(read_all(host(u"C:\\Windows\\Inf\\oem0.PNF")), "<missing>");
  auto staged = k72::inf::staged_packages();
  ASSERT_EQ(staged.size(), 1u);
  EXPECT_EQ(staged[0].store_inf.parent_path().parent_path(), host(u"C:\\Windows\\System32\\DriverStore\\FileRepository"));
  for (const char* f : {"k72b.inf", "k72b_dr.dll", "k72b_ui.dll", "k72b.pcd"})
    EXPECT_TRUE(fs::exists(staged[0].store_inf.parent_path() / f)) << f;

  // The same package again answers the same name; NOOVERWRITE refuses.
  ASSERT_TRUE(SetupCopyOEMInfW(u"C:\\medium\\k72b.inf", nullptr, SPOST_PATH, 0, dest, 260, &need, &component));
  EXPECT_EQ(std::u16string(component), u"oem0.inf");
  EXPECT_FALSE(SetupCopyOEMInfW(u"C:\\medium\\k72b.inf", nullptr, SPOST_PATH, SP_COPY_NOOVERWRITE, dest, 260, &need,
                                nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(k72::inf::staged_packages().size(), 1u);

  // A read-only source stays with SP_COPY_DELETESOURCE, as DeleteFile refuses it.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\medium\\k72b.inf", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetupCopyOEMInfW(u"C:\\medium\\k72b.inf", nullptr, SPOST_PATH, SP_COPY_DELETESOURCE, dest, 260, &need,
                               nullptr));
  EXPECT_TRUE(fs::exists(host(u"C:\\medium\\k72b.inf")));
}

TEST_F(Store, MissingFileOrClimbingNameStagesNothing) {
  root.write_file("C/medium/bad.inf", std::string(kPackageInf) + "gone.dll=1\n");
  root.write_file("C/medium/climb.inf", std::string(kPackageInf) + "x.dll=1,..\\..\\..\n");
  for (const char16_t* inf : {u"C:\\medium\\bad.inf", u"C:\\medium\\climb.inf"}) {
    WCHAR dest[260];
    EXPECT_FALSE(SetupCopyOEMInfW(inf, nullptr, SPOST_PATH, 0, dest, 260, nullptr, nullptr));
  }
  EXPECT_TRUE(k72::inf::staged_packages().empty());
  EXPECT_TRUE(fs::is_empty(host(u"C:\\Windows\\System32\\DriverStore\\FileRepository")));
}

TEST_F(Store, DeletePackageBoundByNameRefusesWhileADriverUsesIt) {
  ASSERT_TRUE(SetupCopyOEMInfW(u"C:\\medium\\k72b.inf", nullptr, SPOST_PATH, 0, nullptr, 0, nullptr, nullptr));
  auto store_inf = k72::to_windows_path(k72::inf::staged_packages().at(0).store_inf).value();
  HMODULE winspool = LoadLibraryA("winspool.drv");
  ASSERT_NE(winspool, nullptr);
  using Fn = BOOL (*)(LPCSTR, LPCSTR, LPCSTR);
  auto del = reinterpret_cast<Fn>(GetProcAddress(winspool, "DeletePrinterDriverPackageA"));
  ASSERT_NE(del, nullptr);

  HKEY key;
  std::u16string driver_key = std::u16string(k72::spooler::kDriversKey) + u"\\Vorn K-72B(1xx)";
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, driver_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"InfPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(store_inf.c_str()),
                           static_cast<DWORD>((store_inf.size() + 1) * 2)), ERROR_SUCCESS);
  RegCloseKey(key);
  std::string inf8 = k72::to_utf8(store_inf);
  EXPECT_FALSE(del(nullptr, inf8.c_str(), "Windows NT x86"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DRIVER_PACKAGE_IN_USE));
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, driver_key.c_str()), ERROR_SUCCESS);
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, driver_key.c_str());

  EXPECT_FALSE(del(nullptr, "C:\\medium\\k72b.inf", nullptr));  // not a staged package
  EXPECT_TRUE(del(nullptr, inf8.c_str(), "Windows NT x86"));
  EXPECT_TRUE(k72::inf::staged_packages().empty());
  EXPECT_FALSE(fs::exists(host(u"C:\\Windows\\Inf\\oem0.inf")));
  EXPECT_FALSE(fs::exists(host(u"C:\\Windows\\Inf\\oem0.PNF")));
  EXPECT_TRUE(fs::is_empty(host(u"C:\\Windows\\System32\\DriverStore\\FileRepository")));
}

k72::devices::Device printer_device(const std::u16string& serial, bool present) {
  k72::devices::Device d;
  d.instance_id = k72::devices::usb_hardware_id(0x1209, 0x7B72) + u"\\" + serial;
  d.class_guid = GUID_DEVCLASS_PRINTER;
  d.class_name = u"Printer";
  d.device_desc = u"Vorn K-72B";
  d.friendly_name = u"Vorn K-72B(1xx)";
  d.hardware_ids = {u"USB\\VID_1209&PID_7B72&REV_0100", u"USB\\VID_1209&PID_7B72"};
  d.present = present;
  d.endpoint_kind = "socket";
  d.endpoint = "/tmp/x.sock";
  d.usb_interface = true;
  return d;
}

TEST(Devices, ClassDevsPropertiesInterfacesAndRemoval) {
  k72test::TempRoot root;
  ASSERT_EQ(k72::devices::save(printer_device(u"A1", true)), 0u);
  ASSERT_EQ(k72::devices::save(printer_device(u"B2", false)), 0u);
  k72::devices::Device other;
  other.instance_id = u"ROOT\\LEGACY\\0000";
  other.class_guid = GUID_DEVCLASS_USB;
  other.device_desc = u"Something else";
  other.present = true;
  ASSERT_EQ(k72::devices::save(other), 0u);
  EXPECT_NE(k72::devices::save([] { auto d = printer_device(u"..", true); return d; }()), 0u);

  auto count = [](HDEVINFO set) {
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof data;
    DWORD n = 0;
    while (SetupDiEnumDeviceInfo(set, n, &data)) ++n;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    return n;
  };
  HDEVINFO all = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  HDEVINFO present = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  HDEVINFO printers = SetupDiGetClassDevsW(&GUID_DEVCLASS_PRINTER, nullptr, nullptr, 0);
  EXPECT_EQ(count(all), 3u);
  EXPECT_EQ(count(present), 2u);
  EXPECT_EQ(count(printers), 2u);

  SP_DEVINFO_DATA data{};
    data.cbSize = sizeof data;
  ASSERT_TRUE(SetupDiEnumDeviceInfo(printers, 0, &data));
  BYTE buf[512];
  DWORD type = 0, need = 0;
  ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(printers, &data, SPDRP_HARDWAREID, &type, buf, sizeof buf, &need));
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buf)), u"USB\\VID_1209&PID_7B72&REV_0100");
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(printers, &data, SPDRP_MFG, &type, buf, sizeof buf, &need));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(printers, &data, SPDRP_FRIENDLYNAME, &type, buf, 4, &need));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(need, 32u);

  HDEVINFO usb = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USB_DEVICE, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
  SP_DEVICE_INTERFACE_DATA iface{};
  iface.cbSize = sizeof iface;
  std::vector<std::u16string> paths;
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(usb, nullptr, &GUID_DEVINTERFACE_USB_DEVICE, i, &iface); ++i) {
    DWORD size = 0;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(usb, &iface, nullptr, 0, &size, nullptr));
    std::vector<uint8_t> mem(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(mem.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    SP_DEVINFO_DATA dev{};
    dev.cbSize = sizeof dev;
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(usb, &iface, detail, size, nullptr, &dev));
    paths.push_back(detail->DevicePath);
    if (i == 0) {
      ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REMOVE, usb, &dev));
    }
  }
  EXPECT_EQ(paths, (std::vector<std::u16string>{
                       u"\\\\?\\USB#VID_1209&PID_7B72#A1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
                       u"\\\\?\\USB#VID_1209&PID_7B72#B2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"}));
  for (HDEVINFO s : {all, present, printers, usb}) EXPECT_TRUE(SetupDiDestroyDeviceInfoList(s));
  EXPECT_FALSE(SetupDiDestroyDeviceInfoList(all));
  auto left = k72::devices::list();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_FALSE(k72::devices::find(u"USB\\VID_1209&PID_7B72\\A1"));
  HDEVINFO after = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USB_DEVICE, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
  EXPECT_EQ(count(after), 1u);
  SetupDiDestroyDeviceInfoList(after);
}

TEST(Shell, ExecutableNameRuleParametersAndDirectory) {
  k72test::TempRoot root;
  auto script = root.write_file("C/Tools/prog", "#!/bin/sh\npwd > out.txt\necho \"$1|$2\" >> out.txt\n");
  ::chmod(script.c_str(), 0755);
  fs::create_directories(root.path() / "C/Work");
  auto* r = ShellExecuteW(nullptr, u"open", u"C:\\Tools\\prog.exe", u"\"a b\" c", u"C:\\Work", SW_HIDE);
  EXPECT_GT(reinterpret_cast<intptr_t>(r), 32);
  fs::path out = root.path() / "C/Work/out.txt";
  for (int i = 0; i < 200 && read_all(out).find('|') == std::string::npos; ++i) Sleep(10);
  EXPECT_EQ(read_all(out), (root.path() / "C/Work").string() + "\na b|c\n");

  EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"open", u"C:\\Tools\\none.exe", nullptr, nullptr, 1)),
            SE_ERR_FNF);
  EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"print", u"C:\\Tools\\prog", nullptr, nullptr, 1)),
            SE_ERR_NOASSOC);
  EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"open", u"C:\\Tools\\prog", nullptr, u"C:\\Nope", 1)),
            SE_ERR_PNF);
  std::vector<k72::shell::ExecuteRequest> seen;
  k72::shell::set_execute_hook([&](const k72::shell::ExecuteRequest& q) {
    seen.push_back(q);
    return true;
  });
  EXPECT_GT(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", "x.exe", "/d", "D", 1)), 32);
  k72::shell::set_execute_hook(nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].file, u"x.exe");
  EXPECT_EQ(seen[0].parameters, u"/d");
}

TEST(Shell, RestartNeedsThePrivilegeRunsDelayedDeletesAndRestartsTheSpooler) {
  k72test::TempRoot root;
  EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
  HANDLE token;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  TOKEN_PRIVILEGES tp{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
  ASSERT_TRUE(LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &tp.Privileges[0].Luid));
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));  // the owner of the root holds it

  root.write_file("C/doomed.txt", "x");
  ASSERT_TRUE(MoveFileExW(u"C:\\doomed.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_EQ(k72::spooler::start_service(), 0u);
  int before = k72::spooler::service_pid();
  ASSERT_TRUE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0));
  EXPECT_FALSE(fs::exists(root.path() / "C/doomed.txt"));
  int after = k72::spooler::service_pid();
  EXPECT_NE(after, 0);
  EXPECT_NE(after, before);
  EXPECT_EQ(k72::spooler::stop_service(), 0u);
}

}  // namespace
