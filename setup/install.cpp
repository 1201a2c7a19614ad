// The five install steps; each gives 0 or a Windows error code.
#include "k72/strings.h"
#include "k72_setup.h"
#include "win/setupapi.h"

namespace {

// Performs the install as separate steps that read g_setup and return 0 or an error code.
// run_install_steps calls them in a fixed order and hands all results to the caller. The order
// counts: create_k72_log_dir makes the Vorn program folder into which the color package and the
// program itself are copied later. OS_NT6 and the other systems part ways in the driver files, the
// data folder and the registry.
std::u16string lower(std::u16string s) {
  CharLowerW(s.data());
  return s;
}

bool contains(std::u16string_view s, std::u16string_view part) { return s.find(part) != std::u16string_view::npos; }

DWORD make_folder(const std::u16string& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return 0;
  DWORD err = GetLastError();
  // An existing folder is as good as a new one, so a repeated install does not fail here.
  return err == ERROR_ALREADY_EXISTS ? 0 : err;
}

DWORD set_text(HKEY key, const char16_t* name, const std::u16string& value) {
  // The size is in bytes and includes the terminator: "abc" gives (3 + 1) * 2 = 8.
  return static_cast<DWORD>(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                           static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))));
}

std::u16string file_name_of(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

}  // namespace

DWORD install_driver_files() {
  bool nt6 = g_setup.os_flag == OS_NT6;
  bool japanese = GetUserDefaultLangID() == 1041;
  std::u16string inf;
  // Searches the package with its subfolders, for files only; the first path that fits is taken.
  for (const auto& path : FindEntries(g_setup.source_folder, nt6 ? u".inf" : u"inf", true, true, false)) {
    std::u16string l = lower(path);
    // The tests see the whole lower-case path, so "eng" may also stand in a folder name. k72b.inf
    // and k72c.inf fit in either language.
    if (contains(l, japanese ? u"jpn" : u"eng") || contains(l, u"k72b.inf") || contains(l, u"k72c.inf")) {
      inf = path;
      break;
    }
  }
  if (inf.empty()) return nt6 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  if (nt6) {
    DWORD attrs = GetFileAttributesW(inf.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
      SetFileAttributesW(inf.c_str(), FILE_ATTRIBUTE_READONLY);
    if (!SetupCopyOEMInfW(inf.c_str(), nullptr, SPOST_PATH, SP_COPY_DELETESOURCE, nullptr, 0, nullptr, nullptr))
      return GetLastError();
    return 0;
  }
  // Systems other than OS_NT6 get the INF file copied straight into Inf, and the package's
  // top-level files into Driver Cache, without subfolders.
  std::u16string dest = windows_folder() + u"\\Inf\\" + file_name_of(inf);
  DWORD attrs = GetFileAttributesW(dest.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!CopyFileW(inf.c_str(), dest.c_str(), FALSE)) return GetLastError();
  return CopyFolder(g_setup.source_folder, windows_folder() + u"\\Driver Cache", false);
}

DWORD create_k72_log_dir() {
  std::u16string base;
  if (g_setup.os_flag == OS_NT6) {
    WCHAR buf[1024];
    DWORD n = GetEnvironmentVariableW(u"ALLUSERSPROFILE", buf, 1024);
    if (n > 0 && n < 1024) base.assign(buf, n);
  } else {
    base = common_appdata_folder();
  }
  // One level at a time, since CreateDirectoryW does not create missing parents. Only the last
  // folder decides the result.
  make_folder(base + u"\\Vorn");
  make_folder(base + u"\\Vorn\\K-72");
  return make_folder(program_files_folder() + u"\\Vorn");
}

DWORD copy_k72_color_package() {
  const std::u16string& src = g_setup.source_folder;
  std::u16string dest = program_files_folder() +
                        (contains(src, u"K72B") || contains(src, u"k72b") ? u"\\Vorn\\K-72B Color Package"
                                                                           : u"\\Vorn\\K-72C Color Package");
  make_folder(dest);
  DWORD r = CopyFolder(path_join(src, u"Color Package"), dest, true);
  // The Color Package folder is optional: a missing path counts as success, other errors are
  // passed on.
  return r == ERROR_PATH_NOT_FOUND || r == ERROR_FILE_NOT_FOUND ? 0 : r;
}

DWORD add_k72_registry_entry() {
  HKEY key = nullptr;
  DWORD r = static_cast<DWORD>(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  if (r) return r;
  std::u16string exe = program_files_folder() + u"\\Vorn\\" + kSetupExeName;
  set_text(key, u"DisplayName", u"Vorn K-72 Drivers");
  set_text(key, u"DisplayIcon", exe);
  // The "/d" starts the program in uninstall mode. Of the three values only this one's error is
  // kept.
  r = set_text(key, u"UninstallString", exe + u" /d");
  RegCloseKey(key);
  if (g_setup.os_flag != OS_NT6) {
    HKEY setup = nullptr;
    r = static_cast<DWORD>(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup",
                                           0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &setup, nullptr));
    if (r) return r;
    // Points at the folder that install_driver_files fills on these systems.
    r = set_text(setup, u"SourcePath", windows_folder() + u"\\Driver Cache");
    RegCloseKey(setup);
  }
  return r;
}

DWORD install_exe_file() {
  WCHAR own[4096];
  DWORD n = GetModuleFileNameW(nullptr, own, 4096);
  // A length of 4096 means that the path was cut short, so it cannot serve as the source of the
  // copy.
  if (n == 0 || n >= 4096) return GetLastError();
  std::u16string dest = program_files_folder() + u"\\Vorn\\" + file_name_of(g_setup.program_path);
  if (!CopyFileW(own, dest.c_str(), FALSE)) return GetLastError();
  // CopyFileW carries over the attributes of the source, so a read-only medium would leave a
  // read-only copy.
  DWORD attrs = GetFileAttributesW(dest.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(dest.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
  return 0;
}

std::vector<StepResult> run_install_steps() {
  // A braced list is evaluated from left to right, so the order holds. Each step runs even if an
  // earlier one failed.
  return {{"install driver files", install_driver_files()},
          {"create_k72_log_dir", create_k72_log_dir()},
          {"copy_k72_color_package", copy_k72_color_package()},
          {"add_k72_registry_entry", add_k72_registry_entry()},
          {"install_exe_file", install_exe_file()}};
}
