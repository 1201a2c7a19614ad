// Known folders, the system, Windows and temporary folders, the current
// directory and full path names.
#include <unistd.h>

#include <cerrno>

#include <vector>

#include "files_internal.h"
#include "k72/errors.h"
#include "k72/paths.h"
#include "k72/strings.h"
#include "win/shlobj.h"
#include "win/winbase.h"

namespace k72 {
namespace {

// Answers Windows calls about folders and path names. known_folder turns a folder number into a
// path for the SHGet calls, while deliver and deliver8 apply one buffer rule for the calls that
// take a size. full_path works on the text of a name, apart from asking for the current directory,
// so GetFullPathNameW also serves names that do not exist yet. GetLongPathNameW and
// SetCurrentDirectoryW instead map the name to the host and fail when nothing is there.
std::optional<std::u16string> known_folder(int csidl) {
  // The folder number is the low byte; flags such as CSIDL_FLAG_CREATE sit above it and must not
  // disturb the choice.
  switch (csidl & 0xFF) {
    case CSIDL_WINDOWS: return windows_dir();
    case CSIDL_SYSTEM:
    case CSIDL_SYSTEMX86: return system_dir();
    case CSIDL_FONTS: return windows_dir() + u"\\Fonts";
    case CSIDL_PROGRAM_FILES:
    case CSIDL_PROGRAM_FILESX86: return program_files_dir();
    case CSIDL_PROGRAM_FILES_COMMON: return program_files_dir() + u"\\Common Files";
    case CSIDL_COMMON_APPDATA: return program_data_dir();
    case CSIDL_COMMON_STARTMENU: return program_data_dir() + u"\\Microsoft\\Windows\\Start Menu";
    case CSIDL_COMMON_PROGRAMS: return program_data_dir() + u"\\Microsoft\\Windows\\Start Menu\\Programs";
    case CSIDL_COMMON_STARTUP: return program_data_dir() + u"\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    case CSIDL_COMMON_DESKTOPDIRECTORY: return u"C:\\Users\\Public\\Desktop";
    case CSIDL_COMMON_DOCUMENTS: return u"C:\\Users\\Public\\Documents";
    case CSIDL_APPDATA: return appdata_dir();
    case CSIDL_LOCAL_APPDATA: return local_appdata_dir();
    case CSIDL_PROFILE: return user_profile_dir();
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return user_profile_dir() + u"\\Desktop";
    case CSIDL_PERSONAL: return user_profile_dir() + u"\\Documents";
    case CSIDL_STARTMENU: return appdata_dir() + u"\\Microsoft\\Windows\\Start Menu";
    case CSIDL_PROGRAMS: return appdata_dir() + u"\\Microsoft\\Windows\\Start Menu\\Programs";
    case CSIDL_STARTUP: return appdata_dir() + u"\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    default: return std::nullopt;
  }
}

// Copies s with its terminator when it fits in size characters. Returns the
// length copied, or the size needed including the terminator.
DWORD deliver(const std::u16string& s, LPWSTR out, DWORD size) {
  // "C:\Windows" has 10 characters: a size of 11 copies it and returns 10, a size of 10 writes
  // nothing and returns 11. A caller knows the copy was made when the result is below its size.
  if (!out || size < s.size() + 1) return static_cast<DWORD>(s.size() + 1);
  std::char_traits<char16_t>::copy(out, s.c_str(), s.size() + 1);
  return static_cast<DWORD>(s.size());
}

DWORD deliver8(const std::u16string& w, LPSTR out, DWORD size) {
  std::string s = to_utf8(w);
  if (!out || size < s.size() + 1) return static_cast<DWORD>(s.size() + 1);
  std::memcpy(out, s.c_str(), s.size() + 1);
  return static_cast<DWORD>(s.size());
}

// The full Windows form of a path: "." and ".." applied (".." stops at the
// drive's top), separators as backslashes. Host paths are normalised as
// host paths.
std::u16string full_path(std::u16string_view name) {
  if (!name.empty() && name[0] == u'/') {
    return to_utf16(std::filesystem::path(to_utf8(name)).lexically_normal().string());
  }
  uint32_t err = 0;
  auto sp = split_windows_path(name, &err);
  if (!sp && err == ERROR_BAD_PATHNAME) {
    // Climbing above the top: Windows stops there.
    std::u16string cut(name);
    while (true) {
      auto pos = cut.find(u"..");
      if (pos == std::u16string::npos) break;
      cut.erase(pos, 2);
    }
    sp = split_windows_path(cut, &err);
  }
  // A name that cannot be split, such as the network name "\\server\share", comes back unchanged.
  if (!sp) return std::u16string(name);
  // The current directory lies outside the root, so the answer is a host path: "..\a.txt" in
  // /srv/data becomes /srv/a.txt.
  if (sp->relative) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::current_path(ec);
    for (const auto& c : sp->parts) p /= to_utf8(c);
    return to_utf16(p.lexically_normal().string());
  }
  std::u16string out(1, sp->drive);
  out += u":\\";
  for (size_t i = 0; i < sp->parts.size(); ++i) {
    if (i) out += u'\\';
    out += sp->parts[i];
  }
  // Splitting loses a closing separator, so it is put back: "c:/temp/" gives "C:\temp\". A bare
  // drive already ends in one from the lines above.
  bool trailing = !name.empty() && (name.back() == u'\\' || name.back() == u'/') && !sp->parts.empty();
  if (trailing) out += u'\\';
  return out;
}

}  // namespace
}  // namespace k72

using namespace k72;

extern "C" {

HRESULT WINAPI SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path) {
  auto folder = known_folder(csidl);
  if (!folder || !path) return E_INVALIDARG;
  // The call has no size argument; by contract the buffer holds MAX_PATH characters, terminator
  // included.
  if (folder->size() >= MAX_PATH) return E_FAIL;
  if (csidl & CSIDL_FLAG_CREATE) {
    std::error_code ec;
    if (auto host = to_host_path(*folder)) std::filesystem::create_directories(*host, ec);
  }
  std::char_traits<char16_t>::copy(path, folder->c_str(), folder->size() + 1);
  return S_OK;
}

HRESULT WINAPI SHGetFolderPathA(HWND hwnd, int csidl, HANDLE token, DWORD flags, LPSTR path) {
  WCHAR w[MAX_PATH];
  HRESULT hr = SHGetFolderPathW(hwnd, csidl, token, flags, w);
  if (FAILED(hr)) return hr;
  std::string s = to_utf8(w);
  // A path that fits as UTF-16 can still be too long in UTF-8, for example with accented letters
  // in the user name.
  if (s.size() >= MAX_PATH) return E_FAIL;
  std::memcpy(path, s.c_str(), s.size() + 1);
  return S_OK;
}

BOOL WINAPI SHGetSpecialFolderPathW(HWND hwnd, LPWSTR path, int csidl, BOOL create) {
  return SUCCEEDED(SHGetFolderPathW(hwnd, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr, 0, path)) ? TRUE : FALSE;
}

UINT WINAPI GetSystemDirectoryW(LPWSTR out, UINT size) { return deliver(system_dir(), out, size); }
UINT WINAPI GetWindowsDirectoryW(LPWSTR out, UINT size) { return deliver(windows_dir(), out, size); }
UINT WINAPI GetSystemDirectoryA(LPSTR out, UINT size) { return deliver8(system_dir(), out, size); }
UINT WINAPI GetWindowsDirectoryA(LPSTR out, UINT size) { return deliver8(windows_dir(), out, size); }

DWORD WINAPI GetTempPathW(DWORD size, LPWSTR out) {
  WCHAR buf[32768];
  DWORD n = GetEnvironmentVariableW(u"TEMP", buf, 32768);
  // GetEnvironmentVariableW returns 0 for an unset variable and the needed size for one that does
  // not fit; both fall back to temp_dir.
  std::u16string temp = n > 0 && n < 32768 ? std::u16string(buf, n) : temp_dir();
  // The folder is made on demand so that a fresh user has one.
  std::error_code ec;
  if (auto host = to_host_path(temp)) std::filesystem::create_directories(*host, ec);
  // Callers append file names directly, so the result must end in a separator, in the style of the
  // path: "/tmp" becomes "/tmp/", "C:\Tmp" becomes "C:\Tmp\".
  if (temp.empty() || (temp.back() != u'\\' && temp.back() != u'/')) temp += temp[0] == u'/' ? u'/' : u'\\';
  return deliver(temp, out, size);
}

DWORD WINAPI GetLongPathNameW(LPCWSTR name, LPWSTR out, DWORD size) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto host = map_path(name);
  if (!host) return 0;
  std::error_code ec;
  if (!std::filesystem::exists(*host, ec)) {
    SetLastError(not_found_error(*host));
    return 0;
  }
  // There are no short names here, so the long form of an existing file is the name as given; its
  // case is not corrected.
  return deliver(name, out, size);
}

DWORD WINAPI GetShortPathNameW(LPCWSTR name, LPWSTR out, DWORD size) { return GetLongPathNameW(name, out, size); }

DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR out) {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (ec) {
    SetLastError(win_error_from(ec));
    return 0;
  }
  return deliver(to_windows_path_or_host(cwd), out, size);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR name) {
  auto host = map_path(name);
  if (!host) return FALSE;
  // The directory belongs to the whole process and is the base for relative names in
  // split_windows_path.
  if (::chdir(host->c_str()) != 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : win_error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR out, LPWSTR* file_part) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::u16string full = full_path(name);
  DWORD n = deliver(full, out, size);
  // The part pointer leads into the caller's buffer, so it is set only after a real copy; a needed
  // size would be one more than full.size(). For "C:\temp\b.txt" it is out + 8, and after a
  // closing separator there is no file part.
  if (file_part && out && n == full.size()) {
    auto pos = full.find_last_of(u"\\/");
    *file_part = (pos == std::u16string::npos || pos + 1 == full.size()) ? nullptr : out + pos + 1;
  }
  return n;
}

}  // extern "C"
