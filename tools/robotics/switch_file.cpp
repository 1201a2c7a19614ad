// The switch file "EnableRobotics": read where the common application data
// folder is, written below ALLUSERSPROFILE.
#include <cstring>

#include "armmode.h"
#include "settings_readers.h"
#include "win/shlobj.h"

namespace {

// Counts the terminator too: with cch 260 and 250 characters present, a tail of 9 fits and one of
// 10 does not. When it does not fit, path is left as it was.
int append(LPWSTR path, DWORD cch, LPCWSTR tail) {
  DWORD have = static_cast<DWORD>(lstrlenW(path));
  DWORD add = static_cast<DWORD>(lstrlenW(tail));
  if (have + add + 1 > cch) return 0;
  lstrcpyW(path + have, tail);
  return 1;
}

}  // namespace

// Every failure on the way, from a missing folder to a failed read, gives 0, the same as a switch
// that is off.
int read_robotics_switch() {
  WCHAR path[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path) != S_OK) return 0;
  if (!append(path, MAX_PATH, u"\\Vorn\\K-72\\") || !append(path, MAX_PATH, ARMMODE_SWITCH_NAME)) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  char text[ARMMODE_SWITCH_READ_BYTES];
  DWORD got = 0;
  BOOL ok = ReadFile(file, text, sizeof(text), &got, nullptr);
  CloseHandle(file);
  if (!ok) return 0;
  // text has no terminator, so the count read goes along with it.
  return parse_switch_text(text, got) != 0 ? 1 : 0;
}

int robotics_switch_write_path(LPWSTR path, DWORD cch) {
  DWORD n = GetEnvironmentVariableW(u"ALLUSERSPROFILE", path, cch);
  // When the buffer is too small the call returns the size it needs, so n >= cch means path holds
  // no usable value.
  if (n == 0 || n >= cch) return 0;
  OSVERSIONINFOW version;
  std::memset(&version, 0, sizeof(version));
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionExW(&version);
  LPCWSTR folder = version.dwMajorVersion < 6 ? u"\\Application Data\\Vorn\\K-72\\" : u"\\Vorn\\K-72\\";
  return append(path, cch, folder) && append(path, cch, ARMMODE_SWITCH_NAME);
}

int write_robotics_switch(int on) {
  WCHAR path[MAX_PATH];
  if (!robotics_switch_write_path(path, MAX_PATH)) return 0;
  // CREATE_ALWAYS empties an existing file, so no old bytes remain after the single digit. It does
  // not create missing folders; then the function returns 0.
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const char* text = on ? "1" : "0";
  DWORD done = 0;
  BOOL ok = WriteFile(file, text, 1, &done, nullptr);
  CloseHandle(file);
  return ok && done == 1 ? 1 : 0;
}
