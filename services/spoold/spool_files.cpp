/*
 * Makes, checks, replaces and reads files and folders with POSIX calls, reporting failure as a
 * reason string, errno or an empty optional. A replacement is written to a temporary file and
 * renamed over the target, so a reader finds either the old text or the new one whole. Reading
 * goes through open_spool_file, which tests the open descriptor and not the path, so the file
 * tested is the file read. Nothing is kept between calls, and a returned descriptor is the
 * caller's to close.
 */
#include "spool_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace k72::spoold {
namespace {

// Read, as much as one job file holds at most.
constexpr size_t kMaxOwnFile = 1u << 20;

// A write may take less than it was given, so the view shrinks by what went: 10 bytes with 4 taken
// leaves 6 for the next round.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Mode 0644 passes, 0620 fails on its group write bit; a second hard link fails too.
bool own_regular(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

}  // namespace

std::string foreign_root_reason(const std::filesystem::path& root) {
  struct stat st {};
  if (::lstat(root.c_str(), &st) != 0) return "cannot look at " + root.string() + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return root.string() + " is not a folder";
  if (st.st_uid != ::geteuid())
    return root.string() + " belongs to uid " + std::to_string(st.st_uid) + ", not to this service's user (uid " +
           std::to_string(::geteuid()) + ")";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return root.string() + " may be written by other users";
  return "";
}

std::string own_folder(const std::filesystem::path& dir, mode_t mode) {
  // EEXIST is no failure here: the checks below decide whether what stands there will do.
  if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) return "cannot make " + dir.string() + ": " + std::strerror(errno);
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return "cannot look at " + dir.string() + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return dir.string() + " is not a folder (a link or a file stands there)";
  if (st.st_uid != ::geteuid()) return dir.string() + " belongs to uid " + std::to_string(st.st_uid);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // The umask may have cut the mode given to mkdir, and an existing folder has its own; fchmod
  // sets it exactly, on the folder just opened.
  if (fd < 0 || ::fchmod(fd, mode) != 0) {
    std::string why = "cannot set the mode of " + dir.string() + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return why;
  }
  ::close(fd);
  return "";
}

bool replace_file(const std::filesystem::path& dir, const std::string& name, std::string_view text, bool durable) {
  // Both names lie in one folder because rename cannot cross file systems.
  const std::filesystem::path target = dir / name, tmp = dir / (name + ".tmp");
  ::unlink(tmp.c_str());  // a leftover of a run that died, or something planted there
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write_all(fd, text) && (!durable || ::fsync(fd) == 0);
  // The close and unlink below may overwrite errno, so the first failure's value is held for the
  // caller.
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = saved;
    return false;
  }
  // The rename itself reaches the disk with the folder.
  if (!durable) return true;
  if (int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  return true;
}

int create_spool_file(const std::filesystem::path& path) {
  ::unlink(path.c_str());
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int open_spool_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);  // a planted FIFO must not block
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !own_regular(st))) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

std::optional<std::string> read_own_file(const std::filesystem::path& path) {
  int fd = open_spool_file(path);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Exactly 1048576 bytes still pass; one more gives nothing rather than a cut text.
    if (n < 0 || text.size() + static_cast<size_t>(n) > kMaxOwnFile) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace k72::spoold
