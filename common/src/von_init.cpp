#include "von.h"

#include "oplog.h"
#include "path_append.h"
#include "trace.h"

// Message boxes come with the windowing layer; without it the failure is
// only logged and traced.
#if __has_include("win/winuser.h")
#include "win/winuser.h"
#define K72_HAVE_MESSAGE_BOX 1
#endif

int f_OsIsXpOrLater = 0;
int f_OsIsVistaOrLater = 0;
WCHAR logdir[MAX_PATH] = {};
WCHAR colorDirK72B[MAX_PATH] = {};
WCHAR colorDirK72C[MAX_PATH] = {};
PFN_WTSGetActiveConsoleSessionId pWTSGetActiveConsoleSessionId = nullptr;
PFN_WTSQueryUserToken pWTSQueryUserToken = nullptr;

namespace {

void set_os_flags() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  if (!GetVersionExW(&version)) return;
  DWORD major = version.dwMajorVersion;
  DWORD minor = version.dwMinorVersion;
  f_OsIsXpOrLater = (major < 4 || (major == 5 && minor == 0)) ? 0 : 1;
  f_OsIsVistaOrLater = major > 5 ? 1 : 0;
}

#ifndef K72_COMMON_UI
// Function pointers found by name; the detour through void (*)() keeps the
// conversion explicit.
template <class Fn>
Fn bound(FARPROC proc) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

void find_session_services() {
  HMODULE kernel = GetModuleHandleW(u"kernel32.dll");
  pWTSGetActiveConsoleSessionId =
      kernel ? bound<PFN_WTSGetActiveConsoleSessionId>(GetProcAddress(kernel, "WTSGetActiveConsoleSessionId")) : nullptr;
  HMODULE wts = GetModuleHandleW(u"WtsApi32.dll");
  pWTSQueryUserToken = wts ? bound<PFN_WTSQueryUserToken>(GetProcAddress(wts, "WTSQueryUserToken")) : nullptr;
}
#endif

void report_directory_failure(LPCWSTR path, DWORD error) {
  log_line_d(K72_STARTUP_LOG, K72_LOG_TAG, u"CreateDirectory failed. GLE=", static_cast<int>(error));
  trace_wtext(path);
#ifdef K72_HAVE_MESSAGE_BOX
  MessageBoxW(nullptr, path, u"Error:CreateDirectory", MB_OK);
#endif
}

// logdir is the folder Vorn\K-72 of the common application data folder,
// ending in a backslash; both folders are created (an existing folder is no
// error). When Vorn cannot be created K-72 is not tried.
void make_log_directory() {
  WCHAR vorn[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, vorn) != S_OK) vorn[0] = 0;
  WCHAR k72[MAX_PATH];
  if (!path_append(vorn, u"\\Vorn")) return;
  lstrcpyW(k72, vorn);
  if (!path_append(k72, u"\\K-72\\")) return;
  lstrcpyW(logdir, k72);
  k72[lstrlenW(k72) - 1] = 0;

  if (!CreateDirectoryW(vorn, nullptr)) {
    DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      report_directory_failure(vorn, error);
      return;
    }
  }
  if (!CreateDirectoryW(k72, nullptr)) {
    DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) report_directory_failure(k72, error);
  }
}

void make_color_directories() {
  WCHAR programFiles[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, programFiles) != S_OK) programFiles[0] = 0;
  lstrcpynW(colorDirK72B, programFiles, MAX_PATH);
  if (!path_append(colorDirK72B, u"\\Vorn\\K-72B Color Package\\")) colorDirK72B[0] = 0;
  lstrcpynW(colorDirK72C, programFiles, MAX_PATH);
  if (!path_append(colorDirK72C, u"\\Vorn\\K-72C Color Package\\")) colorDirK72C[0] = 0;
}

}  // namespace

void VON_Init() {
  set_os_flags();
#ifndef K72_COMMON_UI
  find_session_services();
#endif
  make_log_directory();
  make_color_directories();
#ifdef K72_COMMON_UI
  log_line_w(K72_STARTUP_LOG, K72_LOG_TAG, u"logdir:", logdir);
  log_line_w(K72_STARTUP_LOG, K72_LOG_TAG, u"colorDirK72B:", colorDirK72B);
  log_line_w(K72_STARTUP_LOG, K72_LOG_TAG, u"colorDirK72C:", colorDirK72C);
#endif
}
