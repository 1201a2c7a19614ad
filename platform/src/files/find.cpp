// FindFirstFile / FindNextFile / FindClose with case-insensitive wildcards.
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "files_internal.h"
#include "k72/handles.h"
#include "k72/paths.h"
#include "k72/root.h"
#include "k72/strings.h"
#include "win/winbase.h"

namespace k72 {
namespace {

// Runs a directory search as a snapshot. FindFirstFileW splits the spec into folder and last
// component, maps the folder to the host, collects the matching entries into a Find object and
// hands out the first one with a handle. FindNextFileW walks that stored list without reading the
// disk again, so files added or removed later do not change a running search. The ANSI calls run
// the wide ones and convert each result to UTF-8 through narrow.
class Find : public KernelObject {
 public:
  std::vector<WIN32_FIND_DATAW> entries;
  // Index of the entry FindNextFileW hands out next; FindFirstFileW delivers entry 0 itself and
  // sets this to 1.
  size_t next = 0;
};

// '*' matches any run, '?' one character; both sides folded.
bool match(std::u16string_view pat, std::u16string_view name) {
  // star remembers the latest '*' and mark where in name its run currently ends. On a mismatch the
  // run grows by one character and the rest is tried again. Pattern "a*bc" on "abbc": the first
  // try fails at the second b, mark goes from 1 to 2, and "bc" then matches.
  size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == u'?' || fold_case(pat[p]) == fold_case(name[n]))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == u'*') {
      star = p++;
      mark = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == u'*') ++p;
  return p == pat.size();
}

// Windows' rules on top: "*.*" is everything, and "name.*" also matches a
// name without an extension.
bool windows_match(std::u16string_view pat, std::u16string_view name) {
  if (pat == u"*.*" || pat == u"*") return true;
  if (match(pat, name)) return true;
  // For "setup.*" and "setup", match fails for want of a dot, so the last two characters are cut
  // and "setup" is compared. The size test keeps a bare ".*" from becoming an empty pattern.
  if (pat.size() > 2 && pat.substr(pat.size() - 2) == u".*" && name.find(u'.') == std::u16string_view::npos)
    return match(pat.substr(0, pat.size() - 2), name);
  return false;
}

bool fill(const std::filesystem::path& path, std::u16string_view name, WIN32_FIND_DATAW* out) {
  struct stat st{};
  // stat follows a link, so a link to a folder is listed as a folder; lstat is the fallback that
  // keeps a dangling link in the list.
  if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) return false;
  // cFileName has MAX_PATH characters including the terminator. A longer name drops the entry,
  // since a cut name would not open the file.
  if (name.size() >= MAX_PATH) return false;
  *out = WIN32_FIND_DATAW{};
  out->dwFileAttributes = attributes_of(st);
  out->ftCreationTime = filetime_of(st.st_mtim);
  out->ftLastAccessTime = filetime_of(st.st_atim);
  out->ftLastWriteTime = filetime_of(st.st_mtim);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  // A size of 5 GiB, 0x140000000, becomes high 1 and low 0x40000000.
  out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  out->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
  std::char_traits<char16_t>::copy(out->cFileName, name.data(), name.size());
  out->cFileName[name.size()] = 0;
  return true;
}

// Tells whether dir is a drive's own folder directly below the root; such a top gets no "." and
// ".." entries.
bool is_drive_top(const std::filesystem::path& dir) {
  std::error_code ec;
  auto parent = std::filesystem::weakly_canonical(dir, ec).parent_path();
  return std::filesystem::equivalent(parent, root_dir(), ec);
}

}  // namespace
}  // namespace k72

using namespace k72;

extern "C" {

HANDLE WINAPI FindFirstFileW(LPCWSTR spec, LPWIN32_FIND_DATAW data) {
  if (!spec || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string_view s(spec);
  auto sep = s.find_last_of(u"\\/");
  std::u16string dir_part(sep == std::u16string_view::npos ? u"" : s.substr(0, sep + 1));
  std::u16string pattern(sep == std::u16string_view::npos ? s : s.substr(sep + 1));
  if (dir_part.empty() && pattern.size() >= 2 && pattern[1] == u':') {  // "C:*.txt"
    dir_part = pattern.substr(0, 2) + u"\\";
    pattern = pattern.substr(2);
  }
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::filesystem::path dir;
  if (dir_part.empty()) {
    std::error_code ec;
    dir = std::filesystem::current_path(ec);
  } else {
    auto mapped = map_path(dir_part.c_str());
    if (!mapped) return INVALID_HANDLE_VALUE;
    dir = *mapped;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<Find>();
  WIN32_FIND_DATAW entry;
  bool wild = pattern.find_first_of(u"*?") != std::u16string::npos;
  // Without wildcards one lookup is enough, and the result carries the spelling on disk, not the
  // caller's.
  if (!wild) {
    if (auto found = resolve_component(dir, pattern))
      if (fill(*found, to_utf16(found->filename().string()), &entry)) find->entries.push_back(entry);
  } else {
    if (!is_drive_top(dir)) {
      for (const char16_t* dots : {u".", u".."})
        if (windows_match(pattern, dots) && fill(dir / to_utf8(dots), dots, &entry)) find->entries.push_back(entry);
    }
    std::vector<std::u16string> names;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
      std::u16string name = to_utf16(it->path().filename().string());
      if (windows_match(pattern, name)) names.push_back(std::move(name));
    }
    // Host directories come in no fixed order; sorting gives callers a stable, case-blind one.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return compare_nocase(a, b) < 0; });
    for (const auto& name : names)
      if (fill(dir / to_utf8(name), name, &entry)) find->entries.push_back(entry);
  }
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = find->entries[0];
  find->next = 1;
  SetLastError(ERROR_SUCCESS);
  return insert_handle(find);
}

BOOL WINAPI FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) {
  auto find = find_handle_as<Find>(h);
  if (!find) return FALSE;
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = find->entries[find->next++];
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE h) {
  // CloseHandle takes other kinds of handle too, so the type is checked first.
  if (!find_handle_as<Find>(h)) return FALSE;
  return CloseHandle(h);
}

}  // extern "C"

namespace {
void narrow(const WIN32_FIND_DATAW& w, WIN32_FIND_DATAA* a) {
  a->dwFileAttributes = w.dwFileAttributes;
  a->ftCreationTime = w.ftCreationTime;
  a->ftLastAccessTime = w.ftLastAccessTime;
  a->ftLastWriteTime = w.ftLastWriteTime;
  a->nFileSizeHigh = w.nFileSizeHigh;
  a->nFileSizeLow = w.nFileSizeLow;
  a->dwReserved0 = a->dwReserved1 = 0;
  std::string name = k72::to_utf8(w.cFileName);
  if (name.size() >= MAX_PATH) name.resize(MAX_PATH - 1);
  std::memcpy(a->cFileName, name.c_str(), name.size() + 1);
  a->cAlternateFileName[0] = 0;
}
}  // namespace

extern "C" {

HANDLE WINAPI FindFirstFileA(LPCSTR spec, LPWIN32_FIND_DATAA data) {
  if (!spec || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  WIN32_FIND_DATAW w;
  HANDLE h = FindFirstFileW(k72::to_utf16(spec).c_str(), &w);
  if (h != INVALID_HANDLE_VALUE) narrow(w, data);
  return h;
}

BOOL WINAPI FindNextFileA(HANDLE h, LPWIN32_FIND_DATAA data) {
  WIN32_FIND_DATAW w;
  // Checked before the wide call, which would otherwise step past an entry the caller never gets.
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!FindNextFileW(h, &w)) return FALSE;
  narrow(w, data);
  return TRUE;
}

}  // extern "C"
