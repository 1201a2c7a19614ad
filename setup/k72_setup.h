// k72_uninstall: setup and uninstall of the K-72 printer drivers, one dialog
// program in two modes. Started from the medium as "k72_setup.exe" it
// installs; started as "k72_uninstall.exe" or with "/d" it uninstalls.
#pragma once

#include <string>
#include <vector>

#include "win/windows.h"

// ---- resources ----------------------------------------------------------
#define IDD_ABOUTBOX 100
#define IDD_SETUP 102
#define IDM_ABOUTBOX 16

#define IDC_BANNER 1000
#define IDC_TITLE 1001
#define IDC_SUBTITLE 1002
#define IDC_ACTION 1003
#define IDC_BUSY 1005
#define IDC_LIST 1006
#define IDC_MESSAGE 1007

#define IDS_ABOUTBOX 101
#define IDS_CAPTION 102
#define IDS_COL_MODEL 103
#define IDS_COL_VERSION 104
#define IDS_ROW_EARLIER 105
#define IDS_ROW_K72B 106
#define IDS_ROW_K72C 107
#define IDS_TITLE_INSTALL 108
#define IDS_TITLE_UNINSTALL 109
#define IDS_SUB_INSTALL 110
#define IDS_SUB_UNINSTALL 111
#define IDS_MSG_INSTALL 112
#define IDS_MSG_UNINSTALL 113
#define IDS_INSTALL 114
#define IDS_UNINSTALL 116
#define IDS_CANCEL 117
#define IDS_RESTART 118
#define IDS_CLOSE 119
#define IDS_INSTALLING 120
#define IDS_UNINSTALLING 121
#define IDS_DISCONNECT 122
#define IDS_RESTART_TEXT 123
#define IDS_INSTALLED 124
#define IDS_UNINSTALLED 125
#define IDS_CLICK_CLOSE 126
#define IDS_ALREADY_INSTALLED 127
#define IDS_NOT_SUPPORTED 128
#define IDS_SELECT_PRINTER 129
#define IDS_NO_FILES 130
#define IDS_PLEASE_WAIT 131
#define IDS_UNINSTALL_NOW 132

// ---- models ---------------------------------------------------------------
// Bits of InstalledModels / SelectedModels.
#define MODEL_EARLIER 1  // drivers named "K-72 " (the earlier generation)
#define MODEL_K72B 2
#define MODEL_K72C 4

// Windows generation flags.
#define OS_NT6 4
#define OS_NT5 2
#define OS_OTHER 1

// The program's state, set when the dialog opens.
struct SetupState {
  bool uninstall_mode = false;
  bool debug = false;
  bool started_as_uninstaller = false;  // own path contains "k72_uninstall.exe"
  int os_flag = OS_NT6;
  int InstalledModels = 0;
  int SelectedModels = 0;
  std::u16string program_path;  // the program's own file, as a Windows path where it is inside the root
  std::u16string source_folder;
};
extern SetupState g_setup;

// The command line: sets mode and debug (argv[0] is the program).
void parse_command_line(SetupState& st, const std::vector<std::u16string>& args, const std::u16string& own_path);
// OS_NT6, OS_NT5 or OS_OTHER from the operating-system version.
int windows_generation();
// The three model bits of the installed printer drivers.
int compute_installed_models();

// ---- settings file k72_setup.ini (current directory) -----------------------
inline constexpr size_t kIniLineMax = 2047;
// The value of section/key, or empty; the file is read at every call.
std::string IniFile(const std::string& section, const std::string& key);
// Decimal integer from the start of the value (0 when none).
long IniFileInt(const std::string& section, const std::string& key);

// ---- package folders on the medium ----------------------------------------
struct PackageRow {
  std::u16string folder;   // "k72b_3.0.0.1"
  std::u16string model;    // "K-72B(1xx)"
  std::u16string version;  // "3.0.0.1"
};
// Model and version shown for a folder name (no suffix).
void split_package_name(const std::u16string& folder, std::u16string& model, std::u16string& version);
// True when the version's first "3." is at position 0 or 1, or absent.
bool version_takes_suffix(const std::u16string& version);
// The rows of the install list in the order found (the dialog inserts each
// at the top): suffixes applied, K-72B left out with DISPLAY_K72C_ONLY.
std::vector<PackageRow> package_rows(const std::u16string& dir, bool k72c_only);

// ---- files -----------------------------------------------------------------
// Full paths in the file system's order; see the installation's rules.
std::vector<std::u16string> FindEntries(const std::u16string& folder, const std::u16string& name_part, bool recurse,
                                        bool no_folders, bool no_files);
DWORD CopyFolder(const std::u16string& source, const std::u16string& destination, bool recurse);

// folder + separator + name: "/" for a host path, "\\" for a Windows path.
std::u16string path_join(const std::u16string& folder, const std::u16string& name);
// Known folders as Windows paths.
std::u16string windows_folder();
std::u16string system_folder();
std::u16string program_files_folder();
std::u16string common_appdata_folder();

// ---- installation ------------------------------------------------------------
struct StepResult {
  const char* name;  // "install driver files", ...
  DWORD result;
};
DWORD install_driver_files();
DWORD create_k72_log_dir();
DWORD copy_k72_color_package();
DWORD add_k72_registry_entry();
DWORD install_exe_file();
std::vector<StepResult> run_install_steps();

inline constexpr const char16_t* kUninstallKey =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vorn K-72 Drivers";
inline constexpr const char16_t* kArpCacheKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\App Management\\ARPCache\\Vorn K-72 Drivers";
inline constexpr const char16_t* kSetupExeName = u"k72_setup.exe";

// ---- deletion ------------------------------------------------------------------
// Every deletion passes over a path outside the platform root (noted on
// stderr and in deletion_refusals()).
DWORD DeleteFileOrSchedule(const std::u16string& path);
DWORD DeleteMatching(const std::u16string& folder, const std::u16string* name_part, bool recurse);
DWORD DeleteRegistryKey(HKEY root, const std::u16string& path, bool recursive);
DWORD DeleteRegistryValue(HKEY root, const std::u16string& path, const std::u16string& value);
DWORD DeleteSubkeysContaining(HKEY root, const std::u16string& parent, const std::u16string& part);
DWORD RemoveDevices(const std::u16string& text);
DWORD RemoveUsbInterfaces(const std::u16string& text);
bool FindDriverPackageInf(const std::u16string& name_part, std::u16string& inf);
DWORD DeleteInfAndPnf(const std::u16string& name_part);
std::vector<std::u16string> deletion_refusals();
void clear_deletion_refusals();

// ---- uninstallation ----------------------------------------------------------
std::vector<StepResult> run_uninstall_steps();
// Step 8: "net stop spooler", 1000 ms, "net start spooler".
void restart_spooler();
// True when a queue of the model is connected by USB and online (the
// uninstall must wait); debug mode shows each such queue.
bool usb_printer_connected();

// ---- the dialog ----------------------------------------------------------------
INT_PTR CALLBACK SetupDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Runs the program: the dialog until it closes. Returns the exit code.
int setup_main(const std::vector<std::u16string>& args);
// The same with the program's own path given (as Windows names it).
int setup_run(const std::vector<std::u16string>& args, const std::u16string& own_path);
// Busy indicator band edges, in percent of the width, after one tick.
struct BusyBand {
  int left = 0, right = 0;
};
BusyBand busy_tick(BusyBand b);
// Starts the steps of K72_SETUP_INPUT on the dialog (unattended runs).
void start_scripted_input(HWND dlg);
// The text of a string resource of the program.
std::u16string load_string(UINT id);
