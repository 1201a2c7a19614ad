// Moves and deletes put off until the next start (MOVEFILE_DELAY_UNTIL_REBOOT).
// The list is a text file in the root, one operation a line:
//   D<TAB>path            delete the file or empty folder
//   M<TAB>from<TAB>to<TAB>flags   move, replacing when flags has 1
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "files_internal.h"
#include "k72/paths.h"
#include "k72/root.h"
#include "k72/strings.h"
#include "win/winbase.h"

namespace k72 {
namespace {

// Holds the list's flock while alive.
class ListLock {
 public:
  ListLock() {
    std::error_code ec;
    std::filesystem::create_directories(root_dir(), ec);
    fd_ = ::open(pending_file_operations_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~ListLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

bool line_safe(const std::string& s) { return s.find_first_of("\t\r\n") == std::string::npos && !s.empty(); }

// The full form of a name, so that a relative name means what it meant
// when it was recorded.
std::string full_name(LPCWSTR name) {
  WCHAR buf[32768];
  DWORD n = GetFullPathNameW(name, 32768, buf, nullptr);
  return n > 0 && n < 32768 ? to_utf8(std::u16string_view(buf, n)) : to_utf8(name);
}

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string part;
  while (std::getline(ss, part, '\t')) out.push_back(part);
  return out;
}

}  // namespace

std::filesystem::path pending_file_operations_path() { return root_dir() / "pending-file-operations"; }

BOOL record_pending_operation(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (!from || !*from) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string line;
  std::string src = full_name(from);
  if (!line_safe(src)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (to && *to) {
    std::string dst = full_name(to);
    if (!line_safe(dst)) {
      SetLastError(ERROR_INVALID_NAME);
      return FALSE;
    }
    line = "M\t" + src + "\t" + dst + "\t" + std::to_string(flags & MOVEFILE_REPLACE_EXISTING) + "\n";
  } else {
    line = "D\t" + src + "\n";
  }
  ListLock lock;
  if (lock.fd() < 0 || ::lseek(lock.fd(), 0, SEEK_END) < 0 ||
      ::write(lock.fd(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  ::fsync(lock.fd());
  return TRUE;
}

int run_pending_file_operations() {
  ListLock lock;
  if (lock.fd() < 0) return 0;
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(lock.fd(), buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  int failed = 0;
  std::stringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    auto f = split_tabs(line);
    if (f.empty()) continue;
    std::u16string src = f.size() > 1 ? to_utf16(f[1]) : u"";
    if (f[0] == "D" && f.size() == 2) {
      auto host = to_host_path(src);
      struct stat st{};
      if (!host || ::lstat(host->c_str(), &st) != 0) continue;  // already gone
      int rc = S_ISDIR(st.st_mode) ? ::rmdir(host->c_str()) : ::unlink(host->c_str());
      if (rc != 0) ++failed;
    } else if (f[0] == "M" && f.size() == 4) {
      auto from = to_host_path(src);
      auto to = to_host_path(to_utf16(f[2]));
      struct stat st{};
      if (!from || ::lstat(from->c_str(), &st) != 0) continue;
      bool replace = f[3] == "1";
      struct stat dst{};
      if (!to || (!replace && ::lstat(to->c_str(), &dst) == 0) || ::rename(from->c_str(), to->c_str()) != 0) ++failed;
    } else {
      ++failed;  // a damaged line is dropped and counted
    }
  }
  if (::ftruncate(lock.fd(), 0) != 0) ++failed;
  return failed;
}

}  // namespace k72
