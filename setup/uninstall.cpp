// The uninstall steps and the deletion operations of the registry, the
// device manager and the driver packages.
#include <cstdio>

#include "k72/strings.h"
#include "k72_setup.h"
#include "win/setupapi.h"
#include "win/shellapi.h"

namespace {

// CharLowerW works in place, so the parameter is taken by value and the caller's text is
// unchanged.
std::u16string lower(std::u16string s) {
  CharLowerW(s.data());
  return s;
}

bool contains(std::u16string_view s, std::u16string_view part) { return s.find(part) != std::u16string_view::npos; }

// One row per model: its bit in the masks of installed and selected models, and the texts by which
// its devices, queues, drivers and files are recognised. The texts are searched for as parts, so
// they must be narrow enough not to hit another model.
struct Bit {
  int bit;
  const char16_t* device_text;
  const char16_t* usb_id;  // "Vid_xxxx&Pid_yyyy"
  // The earlier generation's text ends in a space: "K-72 " is found in "Vorn K-72 Series" but not
  // in "Vorn K-72B(1xx)". Without the space, ticking that model would take the others' queues and
  // drivers too.
  const char16_t* name_part;
  std::vector<const char16_t*> file_parts;
};

// The USB identifier of a model as Windows writes it in hardware ids.
const Bit kBits[] = {
    {MODEL_EARLIER, u"Vorn K-72 ", u"Vid_1209&Pid_7B72", u"K-72 ", {u"vorn_dralo_", u"vorn.pcd", u"ROVU_", u"dralo_"}},
    {MODEL_K72B, u"Vorn K-72B", u"Vid_1209&Pid_7B72", u"K-72B",
     {u"k72b_dr", u"k72b_ui", u"k72b_mn", u"k72b.pcd", u"k72bmsgr.exe", u"k72b.inf"}},
    {MODEL_K72C, u"Vorn K-72C", u"Vid_1209&Pid_7C72", u"K-72C",
     {u"k72c_dr", u"k72c_ui", u"k72c_mn", u"k72c.pcd", u"k72cmsgr.exe", u"k72c.inf", u"vornk72cbaac"}},
};

bool selected(int bit) { return (g_setup.SelectedModels & bit) != 0; }
// Installed but not ticked: this model stays on the computer and still needs the files it shares.
bool remains(int bit) { return (g_setup.InstalledModels & bit) && !(g_setup.SelectedModels & bit); }
// True when each installed model is ticked. With the earlier generation and K-72B installed and
// only K-72B ticked, the earlier one's bit is left over and the result is false.
bool nothing_remains() { return (g_setup.InstalledModels & ~g_setup.SelectedModels) == 0; }

// A device property as text: a list's first entry; "-" when unreadable.
std::u16string property_text(HDEVINFO set, SP_DEVINFO_DATA* dev, DWORD property) {
  // The size passed is two bytes short of the zeroed buffer, so the text is terminated even if it
  // fills the space. A list is cut to its first entry because the conversion stops at the first
  // zero character.
  BYTE buf[2048] = {};
  DWORD type = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(set, dev, property, &type, buf, sizeof buf - 2, nullptr)) return u"-";
  return std::u16string(reinterpret_cast<const char16_t*>(buf));
}

// Joins eight properties into one text for a single search. Each is followed by a comma, so the
// result always ends in one and is never empty.
std::u16string device_description(HDEVINFO set, SP_DEVINFO_DATA* dev) {
  static const DWORD kProps[] = {SPDRP_LOCATION_INFORMATION, SPDRP_FRIENDLYNAME, SPDRP_DEVICEDESC,
                                 SPDRP_HARDWAREID, SPDRP_COMPATIBLEIDS, SPDRP_MFG,
                                 SPDRP_PHYSICAL_DEVICE_OBJECT_NAME, SPDRP_UPPERFILTERS};
  std::u16string d;
  for (DWORD p : kProps) d += property_text(set, dev, p) + u",";
  return d;
}

// "%x" writes no leading zeros, so a byte 0x0a comes out as "a" and the text can be shorter than
// the usual form of a GUID. It serves only as the front of the text that RemoveDevices searches.
std::u16string guid_prefix(const GUID& g) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%x-%x-%x-%x%x-%x%x%x%x%x%x,", g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return k72::to_utf16(buf);
}

// Tells whether an INF belongs to a model. The path is checked first, which spares opening the
// many INFs of other makers. Then the first line of the [Vorn] section decides: field 0 is the key
// left of "=", in a models section the device's description. An INF that cannot be opened or lacks
// the section does not match.
bool inf_names_model(const std::u16string& path, const std::u16string& name_part) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == FILE_ATTRIBUTE_HIDDEN) return false;
  if (!contains(path, u"oem") && !contains(path, u"vorn_dralo") && !contains(path, u"k72")) return false;
  HINF inf = SetupOpenInfFileW(path.c_str(), nullptr, INF_STYLE_WIN4, nullptr);
  if (inf == INVALID_HANDLE_VALUE) return false;
  INFCONTEXT ctx;
  bool match = false;
  if (SetupFindFirstLineW(inf, u"Vorn", nullptr, &ctx)) {
    WCHAR key[512];
    if (SetupGetStringFieldW(&ctx, 0, key, 512, nullptr)) match = contains(key, name_part);
  }
  SetupCloseInfFile(inf);
  return match;
}

// Shows a failed step's result in debug mode only; the box holds up the uninstall until it is
// answered.
void debug_box(const char* format, const char* step, DWORD result) {
  if (!g_setup.debug || result == 0) return;
  char text[256];
  std::snprintf(text, sizeof text, format, step, static_cast<long>(result), static_cast<unsigned>(result));
  MessageBoxW(nullptr, k72::to_utf16(text).c_str(), load_string(IDS_CAPTION).c_str(), MB_OK);
}

}  // namespace

// Windows does not delete a key that has subkeys, so the plain delete comes first and is enough
// for a leaf. A missing key counts as done, and without recursion so does a key kept by its
// subkeys. With recursion the children go first, depth first: for Vorn\DRALO\Sub the order is Sub,
// DRALO, Vorn.
DWORD DeleteRegistryKey(HKEY root, const std::u16string& path, bool recursive) {
  HKEY key = nullptr;
  LONG r = RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (r == ERROR_FILE_NOT_FOUND) return 0;
  if (r != ERROR_SUCCESS) return static_cast<DWORD>(r);
  RegCloseKey(key);
  if (RegDeleteKeyW(root, path.c_str()) == ERROR_SUCCESS) return 0;
  if (!recursive) return 0;
  DWORD result = 0;
  for (;;) {
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) break;
    WCHAR name[256];
    DWORD len = 256;
    // Index 0 each time: the child found there is deleted before the next round, so the next one
    // moves up into its place.
    LONG e = RegEnumKeyExW(key, 0, name, &len, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (e != ERROR_SUCCESS) break;
    // A child that cannot be deleted would turn up at index 0 for ever, so the loop stops here.
    // The delete below then fails on the remaining child, and its error is what the caller gets.
    if ((result = DeleteRegistryKey(root, path + u"\\" + std::u16string(name, len), true))) break;
  }
  return static_cast<DWORD>(RegDeleteKeyW(root, path.c_str()));
}

// Both a missing key and a missing value count as 0, since what was asked for is already gone.
DWORD DeleteRegistryValue(HKEY root, const std::u16string& path, const std::u16string& value) {
  HKEY key = nullptr;
  LONG r = RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (r == ERROR_FILE_NOT_FOUND) return 0;
  if (r != ERROR_SUCCESS) return static_cast<DWORD>(r);
  r = RegDeleteValueW(key, value.c_str());
  RegCloseKey(key);
  return r == ERROR_FILE_NOT_FOUND ? 0 : static_cast<DWORD>(r);
}

// Deletes each direct subkey whose name contains part, with everything below it. A parent that
// cannot be opened counts as nothing to do, and the result is that of the last match.
DWORD DeleteSubkeysContaining(HKEY root, const std::u16string& parent, const std::u16string& part) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, parent.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  DWORD result = 0;
  // The index moves on only past a key that stays. With One, Other, Two and the first and last
  // matching: One goes, Other is now at 0 and is passed, and Two is at 1 and goes. Counting up
  // after a deletion would skip the key that moved up.
  for (DWORD i = 0;;) {
    WCHAR name[256];
    DWORD len = 256;
    if (RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::u16string sub(name, len);
    if (contains(sub, part)) {
      result = DeleteRegistryKey(root, parent + u"\\" + sub, true);
      if (result) ++i;  // it stays: go on past it
    } else {
      ++i;
    }
  }
  RegCloseKey(key);
  return result;
}

// Removes each device whose class GUID or properties contain the text, compared in lower case on
// both sides because the spelling of ids varies. A failure does not stop the loop; the last error
// is returned.
DWORD RemoveDevices(const std::u16string& text) {
  // DIGCF_PRESENT is not set, so devices that are unplugged but still known to Windows are listed
  // too. The uninstall needs that, as the printer has been disconnected by then.
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  if (set == INVALID_HANDLE_VALUE_DEVINFO) return GetLastError();
  DWORD result = 0;
  std::u16string want = lower(text);
  SP_DEVINFO_DATA dev{};
  dev.cbSize = sizeof dev;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &dev); ++i) {
    std::u16string d = device_description(set, &dev);
    d.pop_back();  // the final ","
    d = lower(guid_prefix(dev.ClassGuid) + d);
    if (contains(d, want) && !SetupDiCallClassInstaller(DIF_REMOVE, set, &dev)) result = GetLastError();
  }
  SetupDiDestroyDeviceInfoList(set);
  return result;
}

// Does for USB device interfaces what RemoveDevices does for devices; here the interface's path is
// searched as well.
DWORD RemoveUsbInterfaces(const std::u16string& text) {
  HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USB_DEVICE, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE_DEVINFO) return GetLastError();
  DWORD result = 0;
  std::u16string want = lower(text);
  SP_DEVICE_INTERFACE_DATA iface{};
  iface.cbSize = sizeof iface;
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USB_DEVICE, i, &iface); ++i) {
    DWORD size = 0;
    // This first call is meant to fail: with no buffer it only reports the size needed.
    SetupDiGetDeviceInterfaceDetailW(set, &iface, nullptr, 0, &size, nullptr);
    std::vector<uint8_t> mem(size + sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W));
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(mem.data());
    // cbSize takes the size of the fixed structure, not of the buffer with the path behind it; the
    // call refuses other values.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    SP_DEVINFO_DATA dev{};
    dev.cbSize = sizeof dev;
    // The same call fills dev with the device that owns the interface, and that is what is removed
    // below.
    if (!SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, static_cast<DWORD>(mem.size()), nullptr, &dev)) continue;
    std::u16string d = lower(device_description(set, &dev) + detail->DevicePath);
    if (contains(d, want) && !SetupDiCallClassInstaller(DIF_REMOVE, set, &dev)) result = GetLastError();
  }
  SetupDiDestroyDeviceInfoList(set);
  return result;
}

// The first INF in the driver store that names the model wins. Without one, the caller's inf is
// left as it was.
bool FindDriverPackageInf(const std::u16string& name_part, std::u16string& inf) {
  for (const auto& path : FindEntries(system_folder() + u"\\DriverStore\\FileRepository", u"inf", true, true, false)) {
    if (inf_names_model(path, name_part)) {
      inf = path;
      return true;
    }
  }
  return false;
}

DWORD DeleteInfAndPnf(const std::u16string& name_part) {
  DWORD result = 0;
  for (const auto& path : FindEntries(windows_folder() + u"\\Inf", u"inf", true, false, false)) {
    // The INF is read here, so this test has to come before either of the two files is deleted.
    if (!inf_names_model(path, name_part)) continue;
    std::u16string pnf = path;
    // The length check keeps the subtraction from wrapping round on a short path. The extension is
    // compared without regard to case: oem0.inf and OEM0.INF both lead to the PNF of the same base
    // name.
    if (pnf.size() >= 4 && k72::equal_nocase(std::u16string_view(pnf).substr(pnf.size() - 4), u".inf"))
      pnf.replace(pnf.size() - 4, 4, u".PNF");
    // The PNF is only Windows' precompiled form of the INF, so its result is dropped and that of
    // the INF is reported.
    DeleteFileOrSchedule(pnf);
    result = DeleteFileOrSchedule(path);
  }
  return result;
}

// Tells whether a K-72 queue is online on a USB port, for example "Vorn K-72B(1xx)" on USB001. A
// queue set to work offline does not count, which is how an unplugged printer lets the uninstall
// go on.
bool usb_printer_connected() {
  DWORD need = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &need, &count);
  std::vector<BYTE> buf(need + 1);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), need, &need, &count)) {
    if (g_setup.debug) {
      char text[64];
      std::snprintf(text, sizeof text, "EnumPrinters:%d", static_cast<int>(GetLastError()));
      MessageBoxW(nullptr, k72::to_utf16(text).c_str(), load_string(IDS_CAPTION).c_str(), MB_OK);
    }
    return false;  // the uninstall goes ahead
  }
  bool connected = false;
  auto* printers = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    // A missing name or port becomes empty text, which fails the searches below.
    std::u16string_view name = printers[i].pPrinterName ? printers[i].pPrinterName : u"";
    std::u16string_view port = printers[i].pPortName ? printers[i].pPortName : u"";
    if (!contains(name, u"K-72") || (printers[i].Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) ||
        !contains(port, u"USB"))
      continue;
    // The loop goes on after a match so that debug mode shows every such queue.
    connected = true;
    if (g_setup.debug) {
      std::string text = "pPrinterName:" + k72::to_utf8(name) + " pPortname:" + k72::to_utf8(port);
      MessageBoxW(nullptr, k72::to_utf16(text).c_str(), load_string(IDS_CAPTION).c_str(), MB_OK);
    }
  }
  return connected;
}

// ShellExecuteW returns without waiting for net.exe, so the pause gives the stop a head start on
// the start. The service may therefore still be on its way up when this returns.
void restart_spooler() {
  ShellExecuteW(nullptr, u"open", u"c:\\windows\\system32\\net.exe", u"stop spooler", nullptr, SW_HIDE);
  Sleep(1000);
  ShellExecuteW(nullptr, u"open", u"c:\\windows\\system32\\net.exe", u"start spooler", nullptr, SW_HIDE);
}

// Runs the steps from the outside in: devices, queues, drivers, files, registry, program, spooler.
// Queues go before drivers because Windows does not delete a driver that a queue still uses, and
// the driver goes before its package for the like reason. A failed step is recorded and the next
// one runs all the same. A step's result is mostly that of its last call, so 0 does not mean that
// each call succeeded.
std::vector<StepResult> run_uninstall_steps() {
  std::vector<StepResult> out;
  const char* fmt = "%s:%d:0x%08x";
  auto record = [&](const char* name, DWORD r) {
    out.push_back({name, r});
    debug_box(fmt, name, r);
  };
  // 1. Which rows are ticked: done by the dialog before the work starts.
  record("select_uninstall_driver", 0);

  DWORD r = 0;
  for (const Bit& b : kBits) {
    if (!selected(b.bit)) continue;
    // By name first, then by USB id, which also finds devices whose texts do not carry the model's
    // name. The earlier generation and K-72B have the same id, so ticking either one reaches the
    // devices of both.
    r = RemoveDevices(b.device_text);
    r = RemoveDevices(b.usb_id);
    r = RemoveUsbInterfaces(b.usb_id);
  }
  record("delete_hw_instance", r);

  r = 0;
  {
    DWORD need = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &need, &count);
    std::vector<BYTE> buf(need + 1);
    if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), need, &need, &count)) {
      auto* printers = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
      for (DWORD i = 0; i < count; ++i) {
        std::u16string name = printers[i].pPrinterName ? printers[i].pPrinterName : u"";
        bool match = false;
        // A queue goes if its name contains the text of any ticked model, wherever in the name it
        // stands.
        for (const Bit& b : kBits) match = match || (selected(b.bit) && contains(name, b.name_part));
        if (!match) continue;
        // Opening a printer without defaults gives only the right to use it; DeletePrinter needs
        // administrative access.
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        if (!OpenPrinterW(name.data(), &h, &all)) {
          r = GetLastError();
          continue;
        }
        // The error is read before ClosePrinter, which could replace it.
        r = DeletePrinter(h) ? 0 : GetLastError();
        ClosePrinter(h);
      }
    }
  }
  record("delete_printer_icon", r);

  r = 0;
  {
    DWORD need = 0, count = 0;
    EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &need, &count);
    std::vector<BYTE> buf(need + 1);
    std::vector<std::u16string> names;
    if (EnumPrinterDriversW(nullptr, nullptr, 3, buf.data(), need, &need, &count)) {
      auto* drivers = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
      // The names are copied into strings of their own, so the list outlives the buffer and can be
      // passed to the delete call, which takes a writable pointer.
      for (DWORD i = 0; i < count; ++i) names.push_back(drivers[i].pName ? drivers[i].pName : u"");
    }
    for (const Bit& b : kBits) {
      if (!selected(b.bit)) continue;
      for (auto& name : names)
        if (contains(name, b.name_part)) r = DeletePrinterDriverW(nullptr, nullptr, name.data()) ? 0 : GetLastError();
    }
    // Driver packages in a store exist from Windows Vista on, so earlier systems skip this part.
    if (g_setup.os_flag == OS_NT6) {
      for (const Bit& b : kBits) {
        std::u16string inf;
        if (!selected(b.bit) || !FindDriverPackageInf(b.name_part, inf)) continue;
        using DeletePackage = BOOL (*)(LPCSTR, LPCSTR, LPCSTR);
        // The function is looked up at run time: linked directly, it would keep the program from
        // starting on a Windows whose winspool.drv does not have it.
        HMODULE winspool = LoadLibraryA("winspool.drv");
        auto fn = winspool ? reinterpret_cast<DeletePackage>(GetProcAddress(winspool, "DeletePrinterDriverPackageA"))
                           : nullptr;
        if (!fn) {
          r = GetLastError();
          continue;
        }
        std::string inf8 = k72::to_utf8(inf);
        r = fn(nullptr, inf8.c_str(), nullptr) ? 0 : GetLastError();
        if (r && g_setup.debug) {
          char text[64];
          std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(r));
          MessageBoxW(nullptr, k72::to_utf16(text).c_str(), load_string(IDS_CAPTION).c_str(), MB_OK);
        }
      }
    }
  }
  record("delete_installed_printer_driver", r);

  r = 0;
  {
    const std::u16string win = windows_folder(), sys = system_folder();
    for (const Bit& b : kBits) {
      if (!selected(b.bit)) continue;
      DeleteInfAndPnf(b.name_part);
      // The flag says whether subfolders are searched. The system folder itself is searched flat,
      // and of its subfolders only spool, where the driver files lie, is walked.
      const std::pair<std::u16string, bool> folders[] = {
          {win + u"\\ServicePackFiles", true}, {win + u"\\Driver Cache", false}, {sys, false}, {sys + u"\\spool", true}};
      for (const auto& [folder, recurse] : folders)
        for (const char16_t* part : b.file_parts) {
          std::u16string p = part;
          DeleteMatching(folder, &p, recurse);
        }
    }
    // This library is shared by the earlier generation and K-72B, so it stays as long as either is
    // installed and not ticked. K-72C has no say in it.
    if (!remains(MODEL_EARLIER) && !remains(MODEL_K72B)) {
      std::u16string p = u"vornk72ede4";
      DeleteMatching(sys, &p, true);
    }
    const std::u16string vorn = program_files_folder() + u"\\Vorn";
    if (selected(MODEL_K72B)) {
      std::u16string p = u"\\K-72B Color Package";
      DeleteMatching(vorn, &p, true);
    }
    if (selected(MODEL_K72C)) {
      std::u16string p = u"\\K-72C Color Package";
      DeleteMatching(vorn, &p, true);
    }
    // The setup program goes only with the last model, since the uninstall entry of a remaining
    // one still starts it.
    if (nothing_remains()) {
      DeleteFileOrSchedule(vorn + u"\\" + kSetupExeName);
      // RemoveDirectoryW takes only an empty folder, so anything else kept under Vorn keeps the
      // folder too.
      RemoveDirectoryW(vorn.c_str());
    }
    const std::u16string logs = common_appdata_folder() + u"\\Vorn\\K-72";
    // No name is given to match here, and no check of remaining models is made: the logs go with
    // any uninstall.
    r = DeleteMatching(logs, nullptr, true);
    RemoveDirectoryW(logs.c_str());
    RemoveDirectoryW((common_appdata_folder() + u"\\Vorn").c_str());
    // lcms.dll is shared by the models, so it goes only once none of them is left.
    if (nothing_remains()) {
      std::u16string p = u"lcms.dll";
      for (const auto& folder : {win + u"\\ServicePackFiles", win + u"\\Driver Cache", sys})
        r = DeleteMatching(folder, &p, true);
    }
  }
  record("delete_driver_files", r);

  r = 0;
  {
    const char16_t* print = u"SYSTEM\\CurrentControlSet\\Control\\Print";
    std::u16string profiles = u"SYSTEM\\CurrentControlSet\\Hardware Profiles\\";
    if (selected(MODEL_EARLIER)) {
      // The user interface key goes with all below it. DRALO and then Vorn are deleted without
      // recursion, from the inside out, so they go only when empty and the K72B or K72C keys under
      // Vorn are not swept away with them.
      r = DeleteRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\DRALO\\VORN_DRALO_UI", true);
      r = DeleteRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\DRALO", false);
      r = DeleteRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn", false);
      r = DeleteRegistryKey(HKEY_LOCAL_MACHINE, std::u16string(print) + u"\\Monitors\\Vorn DRALO Language Monitor", true);
      // The queue names in these lists are the user's choice, so the keys are found by the part
      // "K-72 ", once in the numbered hardware profile and once through the "Current" alias.
      for (const char16_t* profile : {u"0001", u"Current"})
        r = DeleteSubkeysContaining(HKEY_LOCAL_MACHINE,
                                    profiles + profile + u"\\System\\CurrentControlSet\\Control\\Print\\Printers",
                                    u"K-72 ");
      for (const char16_t* key : {u"Printers", u"Printers\\DevModes2", u"Printers\\Settings"})
        r = DeleteRegistryValue(HKEY_CURRENT_USER, key, u"K-72");
      r = DeleteSubkeysContaining(HKEY_CURRENT_CONFIG, u"System\\CurrentControlSet\\Control\\Print\\Printers", u"K-72 ");
    }
    // These two models have fixed full driver names, so their keys are addressed directly; a queue
    // the user has renamed is not found by this loop.
    for (int bit : {MODEL_K72B, MODEL_K72C}) {
      if (!selected(bit)) continue;
      std::u16string letter = bit == MODEL_K72B ? u"B" : u"C";
      std::u16string name = bit == MODEL_K72B ? u"Vorn K-72B(1xx)" : u"Vorn K-72C(2xx)";
      r = DeleteRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72" + letter, true);
      r = DeleteRegistryKey(HKEY_CURRENT_USER, u"SOFTWARE\\Vorn\\K72" + letter, true);
      r = DeleteRegistryKey(HKEY_LOCAL_MACHINE,
                            std::u16string(print) + u"\\Environments\\Windows NT x86\\Drivers\\Version-3\\" + name, true);
      r = DeleteRegistryValue(HKEY_CURRENT_USER, u"Printers\\Settings", name);
      r = DeleteRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Printers\\" + name,
                            true);
      r = DeleteRegistryKey(HKEY_LOCAL_MACHINE,
                            profiles + u"Current\\System\\CurrentControlSet\\Control\\Print\\Printers\\" + name, true);
      r = DeleteRegistryKey(HKEY_CURRENT_CONFIG, u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + name, true);
      r = DeleteRegistryKey(HKEY_CURRENT_USER,
                            u"Software\\Microsoft\\Windows NT\\CurrentVersion\\ICM\\ProfileAssociations\\Print\\" + name,
                            true);
    }
    // The uninstall entry has to outlast every remaining model, or there would be no way left to
    // start its removal.
    if (nothing_remains()) {
      r = DeleteRegistryKey(HKEY_LOCAL_MACHINE, kUninstallKey, true);
      r = DeleteRegistryKey(HKEY_CURRENT_USER, kArpCacheKey, true);
    }
  }
  record("delete_registory_entry", r);

  r = 0;
  {
    WCHAR temp[2048], longer[2048];
    DWORD n = GetEnvironmentVariableW(u"TEMP", temp, 2048);
    // GetEnvironmentVariableW gives 0 for a missing variable and the size needed for one that does
    // not fit, so only a length between the two means that temp holds the text.
    if (n > 0 && n < 2048) {
      DWORD m = GetLongPathNameW(temp, longer, 2048);
      // TEMP is often in the short 8.3 form while the program's path is long, and the two would
      // not match. If the long form cannot be had, the text is compared as it is.
      std::u16string t = m > 0 && m < 2048 ? std::u16string(longer, m) : std::u16string(temp, n);
      // Only a copy running from the temporary folder deletes itself here. Its file is in use at
      // this point, so the removal is left to scheduling.
      if (contains(g_setup.program_path, t)) r = DeleteFileOrSchedule(g_setup.program_path);
    }
  }
  record("delete_exe_file", r);

  // The restart comes last because the printer and driver calls above need a running spooler to
  // answer them.
  restart_spooler();
  return out;
}
