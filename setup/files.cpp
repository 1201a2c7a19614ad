// Listing, copying and deleting files and folders for setup and uninstall.
// Deletions stay inside the platform root whatever a path says.
#include <filesystem>
#include <mutex>

#include "k72/paths.h"
#include "k72/root.h"
#include "k72/strings.h"
#include "k72_setup.h"

namespace {

// Lists, copies and deletes with FindFirstFileW loops that skip the "." and ".." entries and call
// themselves for subfolders. Before a file is deleted or a folder is entered for deletion,
// refuse_outside asks inside_root and notes a refused path in a list kept under a mutex; a refusal
// does not stop the run. CopyFolder and DeleteMatching stop at the first error and return its
// code, or 0 for success, while FindEntries returns full paths, and none for a folder it cannot
// open.
std::u16string lower(std::u16string s) {
  CharLowerW(s.data());
  return s;
}

std::u16string with_separator(const std::u16string& folder) {
  if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') return path_join(folder, u"");
  return folder;
}

std::mutex refusals_lock;
std::vector<std::u16string> refusals;

// True when the path lies inside the platform root: its own place, and with
// follow also what a link there names (a folder to walk). Deleting a link
// only takes the link.
bool inside_root(const std::u16string& path, bool follow = true) {
  auto host = k72::to_host_path(path);
  // A path without a host counterpart counts as outside, and so does any error below: in doubt
  // nothing is deleted.
  if (!host) return false;
  std::error_code ec;
  auto root = std::filesystem::weakly_canonical(k72::root_dir(), ec);
  if (ec) return false;
  // The entry itself may be a link: its own place must be in the root, and
  // so must what it names.
  auto parent = std::filesystem::weakly_canonical(host->parent_path(), ec);
  if (ec) return false;
  auto target = std::filesystem::weakly_canonical(*host, ec);
  if (ec) return false;
  auto within = [&](const std::filesystem::path& p) {
    // With root /r, the path /r/a/b gives "a/b" and is inside; /x gives "../x" and is outside. The
    // root itself gives "." and counts as inside.
    auto rel = p.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
  };
  // Only the parent is resolved in the second test, so a link is judged by where it lies, not by
  // what it names.
  return within(parent) && within(parent / host->filename()) && (!follow || within(target));
}

bool refuse_outside(const std::u16string& path, bool follow) {
  if (inside_root(path, follow)) return false;
  std::lock_guard guard(refusals_lock);
  refusals.push_back(path);
  std::fprintf(stderr, "k72_uninstall: %s is outside the platform root; passed over\n", k72::to_utf8(path).c_str());
  return true;
}

bool is_dot(const WIN32_FIND_DATAW& d) {
  return (d.cFileName[0] == u'.' && d.cFileName[1] == 0) ||
         (d.cFileName[0] == u'.' && d.cFileName[1] == u'.' && d.cFileName[2] == 0);
}

}  // namespace

std::u16string path_join(const std::u16string& folder, const std::u16string& name) {
  // A host path (the medium outside the root) takes the host's separator.
  bool host = !folder.empty() && folder.front() == u'/';
  return folder + (host ? u"/" : u"\\") + name;
}

std::u16string windows_folder() { return k72::windows_dir(); }
std::u16string system_folder() { return k72::system_dir(); }
std::u16string program_files_folder() { return k72::program_files_dir(); }
std::u16string common_appdata_folder() { return k72::program_data_dir(); }

std::vector<std::u16string> deletion_refusals() {
  std::lock_guard guard(refusals_lock);
  return refusals;
}

void clear_deletion_refusals() {
  std::lock_guard guard(refusals_lock);
  refusals.clear();
}

std::vector<std::u16string> FindEntries(const std::u16string& folder, const std::u16string& name_part, bool recurse,
                                        bool no_folders, bool no_files) {
  std::vector<std::u16string> out;
  // Without this the pattern would be a bare "*", which searches the current directory.
  if (folder.empty()) return out;
  std::u16string base = with_separator(folder);
  std::u16string part = lower(name_part);
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((base + u"*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (is_dot(d)) continue;
    std::u16string full = base + d.cFileName;
    // Only the entry's own name is compared, and an empty part matches every name.
    bool matches = lower(d.cFileName).find(part) != std::u16string::npos;
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A folder comes before its contents, and one that does not match is still searched when
      // recurse is set.
      if (matches && !no_folders) out.push_back(full);
      // A folder that leads out of the root is not walked.
      if (recurse && inside_root(full))
        for (auto& p : FindEntries(full, name_part, recurse, no_folders, no_files)) out.push_back(std::move(p));
    } else if (matches && !no_files) {
      out.push_back(full);
    }
  } while (FindNextFileW(h, &d));
  FindClose(h);
  return out;
}

// The destination folder itself must exist already; only its subfolders are created here.
DWORD CopyFolder(const std::u16string& source, const std::u16string& destination, bool recurse) {
  if (source.empty() || destination.empty()) return ERROR_PATH_NOT_FOUND;
  std::u16string from = with_separator(source), to = with_separator(destination);
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((from + u"*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD result = 0;
  do {
    if (is_dot(d)) continue;
    std::u16string src = from + d.cFileName, dst = to + d.cFileName;
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!recurse) continue;
      if (!CreateDirectoryW(dst.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        result = GetLastError();
        break;
      }
      if ((result = CopyFolder(src, dst, true))) break;
    } else {
      // CopyFileW cannot overwrite a read-only file, so the attribute has to go first.
      DWORD attrs = GetFileAttributesW(dst.c_str());
      if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(dst.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!CopyFileW(src.c_str(), dst.c_str(), FALSE)) {
        result = GetLastError();
        break;
      }
    }
  } while (FindNextFileW(h, &d));
  FindClose(h);
  return result;
}

DWORD DeleteFileOrSchedule(const std::u16string& path) {
  // A link is judged by its own place, since deleting it leaves its target alone. A refusal
  // returns 0 so that the caller goes on.
  if (refuse_outside(path, false)) return 0;
  DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return 0;  // already gone
  if (attrs & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
  if (DeleteFileW(path.c_str())) return 0;
  DWORD err = GetLastError();
  // The file may have vanished since its attributes were read.
  if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return 0;
  if (err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION) {
    // In use: deleted at the next restart.
    if (MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return 0;
    return GetLastError();
  }
  return err;
}

// A null name_part matches everything. The given folder itself is not removed, only what lies in
// it.
DWORD DeleteMatching(const std::u16string& folder, const std::u16string* name_part, bool recurse) {
  std::u16string base = with_separator(folder);
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((base + u"*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? 0 : err;
  }
  std::u16string part = name_part ? lower(*name_part) : u"";
  DWORD result = 0;
  do {
    if (is_dot(d)) continue;
    std::u16string full = base + d.cFileName;
    // Unlike FindEntries this searches the full path, so a match in a folder's name takes in
    // everything below it: with "k72", C:\Vorn\k72b\a.txt matches although a.txt alone does not.
    bool matches = !name_part || lower(full).find(part) != std::u16string::npos;
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!recurse) continue;
      // follow is true because the walk would enter the target of a link.
      if (refuse_outside(full, true)) continue;
      // The contents go first, as RemoveDirectoryW takes only an empty folder. A folder that still
      // holds something, such as a file waiting for the restart, stays without an error.
      if ((result = DeleteMatching(full, name_part, recurse))) break;
      if (matches) RemoveDirectoryW(full.c_str());  // only when empty
    } else if (matches) {
      if ((result = DeleteFileOrSchedule(full))) break;
    }
  } while (FindNextFileW(h, &d));
  FindClose(h);
  return result;
}
