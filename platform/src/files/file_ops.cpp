// Folder and file operations by name: create, remove, delete, copy, move,
// attributes, temporary file names.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files_internal.h"
#include "k72/clock.h"
#include "k72/errors.h"
#include "k72/paths.h"
#include "k72/strings.h"
#include "win/winbase.h"

namespace k72 {

// Carries out Win32 file and folder calls by name. Names are mapped to host paths, and where the
// host would allow what Win32 refuses, as in deleting a read-only or open file, the call checks
// first; errno from the host call then becomes the last error. Copies and moves between file
// systems share copy_contents, which relies on its caller to have checked the destination. The
// attribute calls treat the owner's write bit as the read-only flag, and GetTempFileNameW claims
// its name through CreateFileW.
DWORD attributes_of(const struct stat& st) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// Seconds and nanoseconds become 100-nanosecond units on top of kEpochDelta: 1 second and 500
// nanoseconds add 10000005. A time before 1970 works too, as the unsigned sum wraps back to the
// right value.
FILETIME filetime_of(const struct timespec& ts) {
  constexpr uint64_t kEpochDelta = 116444736000000000ULL;
  uint64_t v = kEpochDelta + static_cast<uint64_t>(ts.tv_sec) * 10000000ULL + static_cast<uint64_t>(ts.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

namespace {

// The destination is emptied as soon as it is opened, so callers must have ruled out copying a
// file onto itself. If the copy fails after that point, the destination is removed, even if it
// existed before.
BOOL copy_contents(const std::filesystem::path& from, const std::filesystem::path& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    set_error_for(from, errno);
    return FALSE;
  }
  struct stat st{};
  ::fstat(in, &st);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    set_error_for(to, errno);
    ::close(in);
    return FALSE;
  }
  char buf[65536];
  BOOL ok = TRUE;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      set_last_error_from_errno();
      ok = FALSE;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        set_last_error_from_errno();
        ok = FALSE;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  // The copy keeps the source's mode (read-only too) and write time.
  ::fchmod(out, st.st_mode & 07777);
  // Set after the last write, which would otherwise move the write time forward again.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out, times);
  // Some file systems report a failed write only at close; an error found earlier is kept in
  // preference.
  if (::close(out) != 0 && ok) {
    set_last_error_from_errno();
    ok = FALSE;
  }
  ::close(in);
  if (!ok) ::unlink(to.c_str());
  return ok;
}

}  // namespace
}  // namespace k72

using namespace k72;

extern "C" {

BOOL WINAPI CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES) {
  auto host = map_path(name);
  if (!host) return FALSE;
  if (::mkdir(host->c_str(), 0777) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) SetLastError(ERROR_PATH_NOT_FOUND);
    else set_error_for(*host, errno);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES sa) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return CreateDirectoryW(to_utf16(name).c_str(), sa);
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR name) {
  auto host = map_path(name);
  if (!host) return FALSE;
  if (::rmdir(host->c_str()) != 0) {
    if (errno == ENOTDIR) SetLastError(ERROR_DIRECTORY);
    else set_error_for(*host, errno);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR name) {
  auto host = map_path(name);
  if (!host) return FALSE;
  struct stat st{};
  // lstat looks at a link itself, which is also what unlink removes.
  if (::lstat(host->c_str(), &st) != 0) {
    set_error_for(*host, errno);
    return FALSE;
  }
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))) {
    SetLastError(ERROR_ACCESS_DENIED);  // a folder, or a read-only file
    return FALSE;
  }
  if (S_ISREG(st.st_mode) && is_loaded_image(st.st_dev, st.st_ino)) {
    SetLastError(ERROR_ACCESS_DENIED);  // an image in use
    return FALSE;
  }
  // The host would unlink an open file; here it is refused unless those who have it open share
  // deletion.
  if (!delete_allowed({st.st_dev, st.st_ino})) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (::unlink(host->c_str()) != 0) {
    set_error_for(*host, errno);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return DeleteFileW(to_utf16(name).c_str());
}

BOOL WINAPI CopyFileW(LPCWSTR from, LPCWSTR to, BOOL fail_if_exists) {
  auto src = map_path(from);
  if (!src) return FALSE;
  auto dst = map_path(to);
  if (!dst) return FALSE;
  struct stat s{}, d{};
  if (::stat(src->c_str(), &s) != 0) {
    set_error_for(*src, errno);
    return FALSE;
  }
  if (S_ISDIR(s.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::stat(dst->c_str(), &d) == 0) {
    if (fail_if_exists) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    // Copying a file onto itself would empty it before the first read, so an equal device and
    // inode are refused.
    if (S_ISDIR(d.st_mode) || !(d.st_mode & S_IWUSR) || (s.st_dev == d.st_dev && s.st_ino == d.st_ino)) {
      SetLastError(S_ISDIR(d.st_mode) || !(d.st_mode & S_IWUSR) ? ERROR_ACCESS_DENIED : ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    // Share 0 means that any registered open of the destination with read, write or delete access
    // stops the copy, whatever it shares.
    if (!share_allows({d.st_dev, d.st_ino}, GENERIC_WRITE, 0)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
  }
  if (!copy_contents(*src, *dst)) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  // Handed over before the destination is checked, so a null one gets through in this case.
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return record_pending_operation(from, to, flags);
  if (!to) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto src = map_path(from);
  if (!src) return FALSE;
  auto dst = map_path(to);
  if (!dst) return FALSE;
  struct stat s{}, d{};
  if (::lstat(src->c_str(), &s) != 0) {
    set_error_for(*src, errno);
    return FALSE;
  }
  bool dst_exists = ::lstat(dst->c_str(), &d) == 0;
  bool same = dst_exists && s.st_dev == d.st_dev && s.st_ino == d.st_ino;  // a rename of case only
  if (dst_exists && !same) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    if (S_ISDIR(d.st_mode) || !(d.st_mode & S_IWUSR)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  if (!delete_allowed({s.st_dev, s.st_ino})) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  // Without MOVEFILE_REPLACE_EXISTING the move never replaces a file that
  // appears meanwhile (another process creating the same name).
  if (!dst_exists && !(flags & MOVEFILE_REPLACE_EXISTING)) {
    if (::renameat2(AT_FDCWD, src->c_str(), AT_FDCWD, dst->c_str(), RENAME_NOREPLACE) == 0) return TRUE;
    if (errno == EEXIST) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    // A file system without the no-replace rename: the check above stands.
    if (errno == EINVAL && ::rename(src->c_str(), dst->c_str()) == 0) return TRUE;
  } else if (::rename(src->c_str(), dst->c_str()) == 0) {
    return TRUE;
  }
  // errno still holds the failure of whichever rename ran last. Between file systems only a
  // regular file is moved by copying; a folder or link ends with ERROR_NOT_SAME_DEVICE.
  if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(s.st_mode)) {
    if (!copy_contents(*src, *dst)) return FALSE;
    ::unlink(src->c_str());
    return TRUE;
  }
  // The source was found above, so ENOENT is put down to the destination's folder and the error is
  // worked out from that path.
  if (errno == EXDEV) SetLastError(ERROR_NOT_SAME_DEVICE);
  else set_error_for(errno == ENOENT ? *dst : *src, errno);
  return FALSE;
}

BOOL WINAPI MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, MOVEFILE_COPY_ALLOWED); }

DWORD WINAPI GetFileAttributesW(LPCWSTR name) {
  auto host = map_path(name);
  if (!host) return INVALID_FILE_ATTRIBUTES;
  struct stat st{};
  if (::stat(host->c_str(), &st) != 0) {
    set_error_for(*host, errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributes_of(st);
}

DWORD WINAPI GetFileAttributesA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(to_utf16(name).c_str());
}

BOOL WINAPI SetFileAttributesW(LPCWSTR name, DWORD attributes) {
  auto host = map_path(name);
  if (!host) return FALSE;
  struct stat st{};
  if (::stat(host->c_str(), &st) != 0) {
    set_error_for(*host, errno);
    return FALSE;
  }
  mode_t mode = st.st_mode & 07777;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    // Write is taken from everyone but given back only to the owner, so the two steps are not
    // symmetric: 0664 becomes 0444, then 0644. Other attribute bits are ignored.
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  // An unchanged mode skips chmod, which would fail for an ordinary user who does not own the
  // file.
  if (mode != (st.st_mode & 07777) && ::chmod(host->c_str(), mode) != 0) {
    set_error_for(*host, errno);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (level != GetFileExInfoStandard || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto host = map_path(name);
  if (!host) return FALSE;
  struct stat st{};
  if (::stat(host->c_str(), &st) != 0) {
    set_error_for(*host, errno);
    return FALSE;
  }
  auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
  out->dwFileAttributes = attributes_of(st);
  out->ftCreationTime = filetime_of(st.st_mtim);
  out->ftLastAccessTime = filetime_of(st.st_atim);
  out->ftLastWriteTime = filetime_of(st.st_mtim);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  out->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
  return TRUE;
}

BOOL WINAPI GetDiskFreeSpaceExW(LPCWSTR dir, PULARGE_INTEGER available, PULARGE_INTEGER total, PULARGE_INTEGER free) {
  auto host = map_path(dir ? dir : u"C:\\");
  if (!host) return FALSE;
  struct statvfs vfs{};
  if (::statvfs(host->c_str(), &vfs) != 0) {
    set_error_for(*host, errno);
    return FALSE;
  }
  // f_bavail is what an ordinary user may still use, while f_bfree also counts reserved blocks.
  // Both are in units of f_frsize: 1000 blocks of 4096 give 4096000 bytes.
  if (available) available->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * vfs.f_frsize;
  if (total) total->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize;
  if (free) free->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * vfs.f_frsize;
  return TRUE;
}

// A non-zero unique only forms a name and creates nothing; zero searches for a free number and
// leaves an empty file behind to hold the name. The out buffer must have room for MAX_PATH
// characters. With prefix "abcdef" and unique 0x1A2B the name ends in "abc1A2B.TMP".
UINT WINAPI GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR out) {
  if (!path || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto host = map_path(path);
  if (!host) return 0;
  std::error_code ec;
  if (!std::filesystem::is_directory(*host, ec)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  std::u16string base(path);
  // A path that starts with '/' is joined with '/', others with a backslash.
  if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += base[0] == u'/' ? u'/' : u'\\';
  std::u16string pre = prefix ? std::u16string(std::u16string_view(prefix).substr(0, 3)) : std::u16string();
  auto make_name = [&](UINT n) { return base + pre + k72::format16(u"%X.TMP", n); };
  if (unique != 0) {
    std::u16string name = make_name(unique & 0xFFFF);
    // The terminator needs one more place, so a length of MAX_PATH is already too long.
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    std::char_traits<char16_t>::copy(out, name.c_str(), name.size() + 1);
    return unique & 0xFFFF;
  }
  // Clock and process id vary the starting point, so that callers tend to begin at different
  // numbers. The search wraps: from 0xFFFF it goes on to 0, which is skipped because it is the
  // failure result, then to 1.
  UINT start = static_cast<UINT>((k72::platform_ms() ^ (static_cast<uint64_t>(::getpid()) << 4)) & 0xFFFF);
  for (UINT i = 0; i < 0x10000; ++i) {
    UINT n = (start + i) & 0xFFFF;
    if (n == 0) continue;
    std::u16string name = make_name(n);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    // CREATE_NEW tests and claims the name in one step, so two callers cannot both get it.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      std::char_traits<char16_t>::copy(out, name.c_str(), name.size() + 1);
      SetLastError(ERROR_SUCCESS);
      return n;
    }
    // Only a taken name is worth another try; an error such as a folder without write permission
    // would come back for the next number too.
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

}  // extern "C"
