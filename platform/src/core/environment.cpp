// Environment variables: those set in this process, then the root's
// variables (Windows paths of the known folders), then the host's.
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "k72/paths.h"
#include "k72/strings.h"
#include "win/winbase.h"

namespace {

// Answers environment lookups from three layers: changes made in this process, names tied to known
// folders, then the host's environment. The getters and the %NAME% expansion share one lookup, so
// a change made through the setter shows in all of them. The setter writes only to a mutex-guarded
// map and leaves the host's environment alone.
struct Entry {
  std::u16string name;
  std::optional<std::u16string> value;  // nullopt: removed in this process
};

struct Overrides {
  std::mutex mutex;
  std::map<std::u16string, Entry> entries;  // key: folded name
};
// Created on first use and never freed, so it stays valid for calls made while the process exits.
Overrides& overrides() {
  static auto* o = new Overrides;
  return *o;
}

// Expects a name already folded by fold_case; nullopt sends the caller on to the host's variables.
std::optional<std::u16string> root_variable(const std::u16string& folded) {
  if (folded == u"windir" || folded == u"systemroot") return k72::windows_dir();
  if (folded == u"systemdrive") return std::u16string(u"C:");
  if (folded == u"programfiles") return k72::program_files_dir();
  if (folded == u"commonprogramfiles") return k72::program_files_dir() + u"\\Common Files";
  if (folded == u"programdata" || folded == u"allusersprofile") return k72::program_data_dir();
  if (folded == u"appdata") return k72::appdata_dir();
  if (folded == u"localappdata") return k72::local_appdata_dir();
  if (folded == u"userprofile") return k72::user_profile_dir();
  if (folded == u"temp" || folded == u"tmp") return k72::temp_dir();
  if (folded == u"username") return k72::to_utf16(k72::user_name());
  return std::nullopt;
}

std::optional<std::u16string> lookup(std::u16string_view name) {
  std::u16string folded = k72::fold_case(name);
  {
    std::lock_guard lock(overrides().mutex);
    auto it = overrides().entries.find(folded);
    // A hit ends the search even when the value is nullopt; that is how a removed variable hides a
    // root or host variable of the same name.
    if (it != overrides().entries.end()) return it->second.value;
  }
  if (auto v = root_variable(folded)) return v;
  // The host is asked for the name as spelled, not folded, so letter case matters here if it does
  // to the host.
  std::string n = k72::to_utf8(name);
  if (n.empty() || n.find('=') != std::string::npos) return std::nullopt;
  if (const char* v = std::getenv(n.c_str())) return k72::to_utf16(v);
  return std::nullopt;
}

}  // namespace

namespace k72 {

std::u16string expand_environment(std::u16string_view text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u'%') {
      size_t end = text.find(u'%', i + 1);
      // An empty name is no variable: in "%%windir%" the first '%' is copied alone and the second
      // opens the name.
      if (end != std::u16string_view::npos && end > i + 1) {
        if (auto v = lookup(text.substr(i + 1, end - i - 1))) {
          out += *v;
          // Goes on after the closing '%', so the inserted value is not itself expanded.
          i = end + 1;
          continue;
        }
        // Unknown: keep the first '%' and go on from the closing one, which
        // may open the next name.
        out += text.substr(i, end - i);
        i = end;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

}  // namespace k72

extern "C" {

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto v = lookup(name);
  if (!v) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // Too small a buffer returns the size with the terminator, success the length without it: for
  // "C:" that is 3 against 2.
  if (!buffer || size < v->size() + 1) return static_cast<DWORD>(v->size() + 1);
  std::char_traits<char16_t>::copy(buffer, v->c_str(), v->size() + 1);
  // An empty value also returns 0, so the cleared error is what tells it from a missing variable.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(v->size());
}

DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto v = lookup(k72::to_utf16(name));
  if (!v) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // Sizes in this form count UTF-8 bytes, which can exceed the number of characters.
  std::string s = k72::to_utf8(*v);
  if (!buffer || size < s.size() + 1) return static_cast<DWORD>(s.size() + 1);
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(s.size());
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (!name || !*name || k72::to_utf8(name).find('=') != std::string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(overrides().mutex);
  // The folded key makes "Path" and "PATH" share one entry; the later call replaces the value and
  // the recorded spelling.
  Entry& e = overrides().entries[k72::fold_case(std::u16string_view(name))];
  e.name = name;
  // A null value is kept as a removal mark. Erasing the entry instead would let the root's or
  // host's value show again.
  e.value = value ? std::optional<std::u16string>(value) : std::nullopt;
  return TRUE;
}

DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR dst, DWORD size) {
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string s = k72::expand_environment(src);
  DWORD needed = static_cast<DWORD>(s.size() + 1);
  // A short buffer is left untouched; the caller detects this by a result larger than size.
  if (dst && size >= needed) std::char_traits<char16_t>::copy(dst, s.c_str(), needed);
  return needed;
}

DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR src, LPSTR dst, DWORD size) {
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string s = k72::to_utf8(k72::expand_environment(k72::to_utf16(src)));
  DWORD needed = static_cast<DWORD>(s.size() + 1);
  if (dst && size >= needed) std::memcpy(dst, s.c_str(), needed);
  return needed;
}

}  // extern "C"
