// Operating-system version, user and computer names, debug output.
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "k72/paths.h"
#include "k72/strings.h"
#include "win/winbase.h"

namespace {

// Answers Win32 queries for the system version and for the user and computer names, and passes
// debug strings to stderr when asked to. The version calls share one path: each parses an
// environment variable afresh, derives a build number from the result and packs both into the
// caller's form. The name calls build a UTF-16 string first and copy it only if the buffer holds
// it with its terminator; otherwise they store the size needed.
struct Version {
  DWORD major = 6, minor = 0;
};

// K72_OS_VERSION "major.minor"; a malformed value gives the default 6.0.
Version os_version() {
  Version v;
  const char* s = std::getenv("K72_OS_VERSION");
  if (!s || !*s) return v;
  unsigned major = 0, minor = 0;
  char tail = 0;
  int n = std::sscanf(s, "%u.%u%c", &major, &minor, &tail);
  // The trailing %c catches leftover text: "6.1" gives n == 2, while "6.1x" gives 3 and is
  // refused. For n == 1 the second scan accepts a bare "6" but refuses "6x" and "6.", where it
  // also reads a character.
  if (n == 2 || (n == 1 && std::sscanf(s, "%u%c", &major, &tail) == 1)) {
    if (n == 1) minor = 0;
    v.major = major;
    v.minor = minor;
  }
  return v;
}

// Build numbers of the releases of that era, for callers that print them.
DWORD build_number(const Version& v) {
  if (v.major == 5 && v.minor == 0) return 2195;
  if (v.major == 5 && v.minor == 1) return 2600;
  if (v.major == 5 && v.minor == 2) return 3790;
  if (v.major == 6 && v.minor == 0) return 6002;
  if (v.major == 6 && v.minor == 1) return 7601;
  // Other versions keep their numbers: 10.0 is reported as 10.0 with build 0.
  return 0;
}

template <class Info, class ExInfo, class Char>
BOOL fill_version(Info* info) {
  // The caller must set the size field first, as it tells which of the two structures was passed.
  if (!info || (info->dwOSVersionInfoSize != sizeof(Info) && info->dwOSVersionInfoSize != sizeof(ExInfo))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Version v = os_version();
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = build_number(v);
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  // The plain structure ends before these fields, so writing them for the smaller size would
  // overrun the caller's memory.
  if (info->dwOSVersionInfoSize == sizeof(ExInfo)) {
    auto* ex = reinterpret_cast<ExInfo*>(info);
    ex->wServicePackMajor = 0;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = 0;
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wReserved = 0;
  }
  return TRUE;
}

// Leaves *size alone on success, so the caller sets it.
template <class C>
BOOL deliver_name(const std::basic_string<C>& s, C* out, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!out || *size < s.size() + 1) {
    *size = static_cast<DWORD>(s.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::char_traits<C>::copy(out, s.c_str(), s.size() + 1);
  return TRUE;
}

// Only the first character counts: "0" and "01" mean off, "1" and "no" mean on.
bool debug_output_on() {
  const char* v = std::getenv("K72_DEBUG_OUTPUT");
  return v && *v && *v != '0';
}

}  // namespace

extern "C" {

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) { return fill_version<OSVERSIONINFOW, OSVERSIONINFOEXW, WCHAR>(info); }
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) { return fill_version<OSVERSIONINFOA, OSVERSIONINFOEXA, CHAR>(info); }

DWORD WINAPI GetVersion() {
  Version v = os_version();
  // Major goes in the lowest byte, minor in the next, build in the high word: 6.1 with build 7601
  // gives 0x1DB10106.
  return (v.major & 0xFF) | ((v.minor & 0xFF) << 8) | (build_number(v) << 16);
}

BOOL WINAPI GetUserNameW(LPWSTR out, LPDWORD size) {
  // The size counts characters including the terminator.
  std::u16string name = k72::to_utf16(k72::user_name());
  BOOL ok = deliver_name(name, out, size);
  if (ok) *size = static_cast<DWORD>(name.size() + 1);
  return ok;
}

BOOL WINAPI GetComputerNameW(LPWSTR out, LPDWORD size) {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  std::u16string name = k72::to_utf16(host);
  // Keeps the part before the first dot: "box.lan" becomes "box". The loop must stop after resize,
  // which invalidates its iterators.
  for (auto& c : name) {
    if (c == u'.') {
      name.resize(&c - name.data());
      break;
    }
  }
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // For "box" a short buffer reports 4, with the terminator, but success reports 3, without it.
  if (!out || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::char_traits<char16_t>::copy(out, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

void WINAPI OutputDebugStringW(LPCWSTR s) {
  if (s && debug_output_on()) std::fprintf(stderr, "%s", k72::to_utf8(s).c_str());
}
void WINAPI OutputDebugStringA(LPCSTR s) {
  if (s && debug_output_on()) std::fprintf(stderr, "%s", s);
}

}  // extern "C"
