// CreateFile and the calls on file handles.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "files_internal.h"
#include "k72/errors.h"
#include "k72/handles.h"
#include "k72/paths.h"
#include "k72/strings.h"
#include "win/winbase.h"

namespace k72 {
namespace {

// Implements Win32 file handles over POSIX descriptors, with the sharing rules that POSIX lacks.
// CreateFileW resolves a name to a serial device, a registered device namespace or a host path,
// and wraps an opened descriptor in a File behind a handle. A table of opens, keyed by device and
// inode, lets share_allows refuse conflicting opens; the File's destructor takes its record out
// again. ReadFile and WriteFile dispatch through KernelObject, while the position, size and time
// calls need a File.
constexpr DWORD kReadBit = GENERIC_READ;
constexpr DWORD kWriteBit = GENERIC_WRITE;

struct OpenRecord {
  DWORD access;
  DWORD share;
};
struct OpenFiles {
  std::mutex mutex;
  // One entry per registered File. The key is the inode, not the name, so two links to one file
  // share their limits, and equal opens may appear more than once.
  std::multimap<OpenFileKey, OpenRecord> opens;
};
OpenFiles& open_files() {
  // Never freed, so a File destroyed while the process exits can still lock the mutex and remove
  // its record.
  static auto* o = new OpenFiles;
  return *o;
}

// Tests one direction only: whether access_a asks for something share_b does not grant. Read and
// write access against FILE_SHARE_READ conflicts because of the write bit. The access must use the
// bits normalise_access produces; share_allows swaps the roles for the other direction.
bool conflicts(DWORD access_a, DWORD share_b) {
  return ((access_a & kReadBit) && !(share_b & FILE_SHARE_READ)) ||
         ((access_a & kWriteBit) && !(share_b & FILE_SHARE_WRITE)) ||
         ((access_a & DELETE) && !(share_b & FILE_SHARE_DELETE));
}

class File : public KernelObject {
 public:
  File(int fd, DWORD access, bool owns_fd) : fd_(fd), access_(access), owns_(owns_fd) {}
  ~File() override {
    if (registered_) {
      std::lock_guard lock(open_files().mutex);
      auto range = open_files().opens.equal_range(key_);
      for (auto it = range.first; it != range.second; ++it) {
        // Only one equal record goes: identical opens are interchangeable, and erasing them all
        // would lift the limits of handles still open.
        if (it->second.access == access_ && it->second.share == share_) {
          open_files().opens.erase(it);
          break;
        }
      }
    }
    if (!delete_path_.empty()) ::unlink(delete_path_.c_str());
    if (owns_ && fd_ >= 0) ::close(fd_);
  }

  // Only notes what the destructor must look up. The caller adds the record itself, with the same
  // key, access and share.
  void register_open(const OpenFileKey& key, DWORD share) {
    key_ = key;
    share_ = share;
    registered_ = true;
  }
  void delete_on_close(std::filesystem::path p) { delete_path_ = std::move(p); }
  int fd() const { return fd_; }
  DWORD access() const { return access_; }

  BOOL read(void* buffer, DWORD size, DWORD* done, _OVERLAPPED* ov) override {
    if (done) *done = 0;
    if (!(access_ & kReadBit)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    ssize_t n;
    do {
      // With an OVERLAPPED the offset comes from it and the file position stays put; otherwise the
      // read advances the position. End of file is success with a count of 0.
      n = ov ? ::pread(fd_, buffer, size, offset_of(ov)) : ::read(fd_, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      SetLastError(errno == EISDIR ? ERROR_INVALID_FUNCTION : win_error_from_errno(errno));
      return FALSE;
    }
    if (done) *done = static_cast<DWORD>(n);
    complete(ov, static_cast<DWORD>(n));
    return TRUE;
  }

  BOOL write(const void* buffer, DWORD size, DWORD* done, _OVERLAPPED* ov) override {
    if (done) *done = 0;
    if (!(access_ & kWriteBit)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    const char* p = static_cast<const char*>(buffer);
    DWORD total = 0;
    off_t at = ov ? offset_of(ov) : 0;
    // The host may take fewer bytes than asked, so the loop goes on. If an error follows the first
    // 60 of 100 bytes, the call fails with *done at 60.
    while (total < size) {
      ssize_t n = ov ? ::pwrite(fd_, p + total, size - total, at + total) : ::write(fd_, p + total, size - total);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (done) *done = total;
        SetLastError(n < 0 ? win_error_from_errno(errno) : ERROR_WRITE_FAULT);
        return FALSE;
      }
      total += static_cast<DWORD>(n);
    }
    if (done) *done = total;
    complete(ov, total);
    return TRUE;
  }

  BOOL flush() override {
    // fsync gives EINVAL for objects that cannot be synced, such as pipes, and EROFS on a
    // read-only file system; both count as success.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
      SetLastError(win_error_from_errno(errno));
      return FALSE;
    }
    return TRUE;
  }

  DWORD file_type() const override {
    struct stat st{};
    if (::fstat(fd_, &st) != 0) return FILE_TYPE_UNKNOWN;
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return FILE_TYPE_DISK;
    if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
  }

 private:
  static off_t offset_of(const _OVERLAPPED* ov) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // OffsetHigh 1 and Offset 0x10 give 0x100000010.
    return static_cast<off_t>((static_cast<uint64_t>(ov->u.s.OffsetHigh) << 32) | ov->u.s.Offset);
  }
  // The transfer is already finished when this runs, so the result is stored and the event set at
  // once. The count in InternalHigh is what GetOverlappedResult hands out.
  static void complete(_OVERLAPPED* ov, DWORD n) {
    if (!ov) return;
    ov->Internal = 0;
    ov->InternalHigh = n;
    if (ov->hEvent) SetEvent(ov->hEvent);
  }

  int fd_;
  DWORD access_;
  bool owns_;
  bool registered_ = false;
  OpenFileKey key_{};
  DWORD share_ = 0;
  std::filesystem::path delete_path_;
};

struct Devices {
  std::mutex mutex;
  std::map<std::u16string, DeviceOpener> openers;  // key: folded namespace
};
Devices& devices() {
  static auto* d = new Devices;
  return *d;
}

// Folds the generic and specific rights into read, write and DELETE, the bits that conflicts and
// File test. FILE_APPEND_DATA alone becomes the write bit, GENERIC_ALL becomes read and write, and
// a request with none of these rights becomes 0.
DWORD normalise_access(DWORD access) {
  DWORD out = access & DELETE;
  if (access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA)) out |= kReadBit;
  if (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) out |= kWriteBit;
  return out;
}

bool writable_by_owner(const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; }

// The caller has checked the four-character prefix. Only the first separator after it splits:
// "\\.\NS\a\b" gives the namespace "NS" and the name "a\b", and no separator gives an empty name.
HANDLE open_device(std::u16string_view path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  // "\\.\NAMESPACE\name"
  std::u16string_view rest = path.substr(4);
  auto sep = rest.find_first_of(u"\\/");
  std::u16string ns(rest.substr(0, sep));
  std::u16string_view name = sep == std::u16string_view::npos ? std::u16string_view() : rest.substr(sep + 1);
  DeviceOpener opener;
  {
    // The opener is copied under the lock and called after it is released, so it may itself
    // register a namespace or open a device without deadlock.
    std::lock_guard lock(devices().mutex);
    auto it = devices().openers.find(fold_case(ns));
    if (it != devices().openers.end()) opener = it->second;
  }
  if (!opener) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return opener(name, access, share, disposition, flags);
}

}  // namespace

void register_device_namespace(std::u16string_view name_space, DeviceOpener opener) {
  std::lock_guard lock(devices().mutex);
  devices().openers[fold_case(name_space)] = std::move(opener);
}

// Sharing must hold both ways: the new access against each earlier share, and each earlier access
// against the new share. A file open for reading with FILE_SHARE_READ refuses a writer, and also a
// reader that passes share 0. This only checks; CreateFileW does the recording.
bool share_allows(const OpenFileKey& key, DWORD access, DWORD share) {
  std::lock_guard lock(open_files().mutex);
  auto range = open_files().opens.equal_range(key);
  for (auto it = range.first; it != range.second; ++it)
    if (conflicts(access, it->second.share) || conflicts(it->second.access, share)) return false;
  return true;
}

// Grants all sharing itself, so only an existing open without FILE_SHARE_DELETE can refuse.
bool delete_allowed(const OpenFileKey& key) { return share_allows(key, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE); }

std::optional<std::filesystem::path> map_path(const char16_t* path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  uint32_t err = 0;
  auto host = to_host_path(std::u16string_view(path), &err);
  if (!host) SetLastError(err);
  return host;
}

// Win32 tells a missing file from a missing folder, which ENOENT does not. For /a/b/c.txt the
// answer is ERROR_FILE_NOT_FOUND if /a/b is a folder, else ERROR_PATH_NOT_FOUND.
uint32_t not_found_error(const std::filesystem::path& host) {
  std::error_code ec;
  auto parent = host.parent_path();
  return parent.empty() || std::filesystem::is_directory(parent, ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

uint32_t set_error_for(const std::filesystem::path& host, int err) {
  uint32_t e = err == ENOENT ? not_found_error(host) : win_error_from_errno(err);
  SetLastError(e);
  return e;
}

// The descriptor is borrowed: the File still holds it, so it is good only while the handle stays
// open.
int file_descriptor_of(HANDLE handle) {
  auto file = find_handle_as<File>(handle);
  return file ? file->fd() : -1;
}

}  // namespace k72

using namespace k72;

extern "C" {

HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flags,
                          HANDLE) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string_view wname(name);
  // A serial port opens the terminal device the root names for it; it must
  // exist, as on the desktop.
  std::u16string com_device;
  if (unsigned port = com_port_number(wname)) {
    if (disposition != OPEN_EXISTING) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
    }
    auto device = com_port_device(port);
    if (!device) return INVALID_HANDLE_VALUE;
    // Both views of the name now point into com_device, which is declared outside this block so
    // that it outlives it. From here a port is opened like any other path.
    com_device = to_utf16(device->string());
    name = com_device.c_str();
    wname = com_device;
  }
  if (wname.size() > 4 && (wname[0] == u'\\' || wname[0] == u'/') && (wname[1] == u'\\' || wname[1] == u'/') &&
      wname[2] == u'.' && (wname[3] == u'\\' || wname[3] == u'/'))
    return open_device(wname, access, share, disposition, flags);
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  DWORD acc = normalise_access(access);
  if (disposition == TRUNCATE_EXISTING && !(acc & kWriteBit)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::optional<std::filesystem::path> host;
  if (equal_nocase(wname, u"NUL")) host = "/dev/null";
  else host = map_path(name);
  if (!host) return INVALID_HANDLE_VALUE;

  struct stat st{};
  bool existed = ::stat(host->c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) {
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_NEW || disposition == CREATE_ALWAYS ||
        disposition == TRUNCATE_EXISTING) {
      SetLastError(disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    int fd = ::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      set_error_for(*host, errno);
      return INVALID_HANDLE_VALUE;
    }
    SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return insert_handle(std::make_shared<File>(fd, acc & ~kWriteBit, true));
  }
  if (existed && disposition == CREATE_NEW) {
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  if (!existed && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
    SetLastError(not_found_error(*host));
    return INVALID_HANDLE_VALUE;
  }
  // CREATE_ALWAYS counts as writing even without the write right, since it empties the file.
  if (existed && S_ISREG(st.st_mode) && (acc & kWriteBit || disposition == CREATE_ALWAYS) && !writable_by_owner(st)) {
    SetLastError(ERROR_ACCESS_DENIED);  // read-only file
    return INVALID_HANDLE_VALUE;
  }
  // This must come before open: O_TRUNC would empty the file before a refusal could be given.
  if (existed && !share_allows({st.st_dev, st.st_ino}, acc, share)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }

  // O_NOCTTY keeps a serial port from becoming the process's controlling terminal.
  int oflags = O_CLOEXEC | O_NOCTTY;
  if ((acc & kReadBit) && (acc & kWriteBit)) oflags |= O_RDWR;
  else if (acc & kWriteBit) oflags |= O_WRONLY;
  else oflags |= O_RDONLY;
  // Tested on the raw access, because normalise_access has merged appending with writing. Append
  // mode applies only when no wider write right was asked for.
  if ((access & FILE_APPEND_DATA) && !(access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA))) oflags |= O_APPEND;
  switch (disposition) {
    // O_EXCL catches a file that appeared after the stat above; open then fails with EEXIST.
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING: oflags |= O_TRUNC; break;
    default: break;
  }
  // Truncation needs a writable descriptor even when only read was asked.
  if ((oflags & O_TRUNC) && (oflags & O_ACCMODE) == O_RDONLY) oflags = (oflags & ~O_ACCMODE) | O_RDWR;
  mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = ::open(host->c_str(), oflags, mode);
  if (fd < 0) {
    if (errno == EEXIST) SetLastError(ERROR_FILE_EXISTS);
    else set_error_for(*host, errno);
    return INVALID_HANDLE_VALUE;
  }
  auto file = std::make_shared<File>(fd, acc, true);
  struct stat now{};
  // The key comes from the open descriptor, since a new file had no inode at the time of the first
  // stat. The record's acc and share must equal those in the File, or its destructor will not find
  // it.
  if (::fstat(fd, &now) == 0) {
    std::lock_guard lock(open_files().mutex);
    open_files().opens.emplace(OpenFileKey{now.st_dev, now.st_ino}, OpenRecord{acc, share});
    file->register_open({now.st_dev, now.st_ino}, share);
  }
  if (flags & FILE_FLAG_DELETE_ON_CLOSE) file->delete_on_close(*host);
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                        : ERROR_SUCCESS);
  return insert_handle(file);
}

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition, DWORD flags,
                          HANDLE tmpl) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(to_utf16(name).c_str(), access, share, sa, disposition, flags, tmpl);
}

}  // extern "C"

namespace {
// The object behind an I/O call's handle, after the checks both directions share.
std::shared_ptr<KernelObject> io_object(HANDLE h, const void* buffer, DWORD size, LPDWORD done) {
  if (done) *done = 0;
  auto obj = find_handle(h);
  if (obj && !buffer && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return obj;
}
}  // namespace

extern "C" {

BOOL WINAPI ReadFile(HANDLE h, LPVOID buffer, DWORD size, LPDWORD done, LPOVERLAPPED ov) {
  auto obj = io_object(h, buffer, size, done);
  return obj ? obj->read(buffer, size, done, ov) : FALSE;
}

BOOL WINAPI WriteFile(HANDLE h, LPCVOID buffer, DWORD size, LPDWORD done, LPOVERLAPPED ov) {
  auto obj = io_object(h, buffer, size, done);
  return obj ? obj->write(buffer, size, done, ov) : FALSE;
}

// Nothing is waited for, as a File's transfer is over when its call returns; complete has left the
// count in the OVERLAPPED.
BOOL WINAPI GetOverlappedResult(HANDLE h, LPOVERLAPPED ov, LPDWORD done, BOOL) {
  if (!find_handle(h)) return FALSE;
  if (!ov) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (done) *done = static_cast<DWORD>(ov->InternalHigh);
  return TRUE;
}

BOOL WINAPI CancelIo(HANDLE h) { return find_handle(h) ? TRUE : FALSE; }

BOOL WINAPI FlushFileBuffers(HANDLE h) {
  auto obj = find_handle(h);
  return obj ? obj->flush() : FALSE;
}

DWORD WINAPI GetFileType(HANDLE h) {
  auto obj = find_handle(h);
  if (!obj) return FILE_TYPE_UNKNOWN;
  SetLastError(ERROR_SUCCESS);
  return obj->file_type();
}

// Works out an absolute position before moving, so a target before the start is refused with the
// position unchanged. With a size of 100, FILE_END and -30 give 70, while -120 gives
// ERROR_NEGATIVE_SEEK.
BOOL WINAPI SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, PLARGE_INTEGER new_pos, DWORD method) {
  auto f = find_handle_as<File>(h);
  if (!f) return FALSE;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  off_t base = 0;
  if (whence == SEEK_CUR) base = ::lseek(f->fd(), 0, SEEK_CUR);
  if (whence == SEEK_END) {
    struct stat st{};
    base = ::fstat(f->fd(), &st) == 0 ? st.st_size : -1;
  }
  if (base < 0) {
    SetLastError(win_error_from_errno(errno));
    return FALSE;
  }
  if (distance.QuadPart < 0 && base + distance.QuadPart < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return FALSE;
  }
  off_t pos = ::lseek(f->fd(), base + distance.QuadPart, SEEK_SET);
  if (pos < 0) {
    SetLastError(win_error_from_errno(errno));
    return FALSE;
  }
  if (new_pos) new_pos->QuadPart = pos;
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE h, LONG low, PLONG high, DWORD method) {
  LARGE_INTEGER d;
  // With high, the halves form one 64-bit value, and low goes through uint32_t so that its sign
  // does not spill upwards: high 0 and low -1 mean 4294967295. Without high, low is signed and -1
  // means one byte back.
  d.QuadPart = high ? static_cast<LONGLONG>((static_cast<uint64_t>(static_cast<uint32_t>(*high)) << 32) | static_cast<uint32_t>(low))
                    : static_cast<LONGLONG>(low);
  LARGE_INTEGER pos;
  if (!SetFilePointerEx(h, d, &pos, method)) return INVALID_SET_FILE_POINTER;
  if (!high && pos.QuadPart > 0xFFFFFFFFLL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (high) *high = static_cast<LONG>(pos.QuadPart >> 32);
  // A low half of 0xFFFFFFFF looks like INVALID_SET_FILE_POINTER, so the last error is cleared to
  // mark success.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(pos.QuadPart & 0xFFFFFFFF);
}

BOOL WINAPI GetFileSizeEx(HANDLE h, PLARGE_INTEGER size) {
  auto f = find_handle_as<File>(h);
  if (!f) return FALSE;
  struct stat st{};
  if (::fstat(f->fd(), &st) != 0) {
    SetLastError(win_error_from_errno(errno));
    return FALSE;
  }
  if (size) size->QuadPart = st.st_size;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE h, LPDWORD high) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) return INVALID_FILE_SIZE;
  if (high) *high = static_cast<DWORD>(size.QuadPart >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFF);
}

// Cuts or extends the file at its current position: a 100-byte file with the position at 40 keeps
// 40 bytes, and at 150 it grows with zeros.
BOOL WINAPI SetEndOfFile(HANDLE h) {
  auto f = find_handle_as<File>(h);
  if (!f) return FALSE;
  if (!(f->access() & kWriteBit)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  off_t pos = ::lseek(f->fd(), 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(f->fd(), pos) != 0) {
    SetLastError(win_error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE h, LPFILETIME created, LPFILETIME accessed, LPFILETIME written) {
  auto f = find_handle_as<File>(h);
  if (!f) return FALSE;
  struct stat st{};
  if (::fstat(f->fd(), &st) != 0) {
    SetLastError(win_error_from_errno(errno));
    return FALSE;
  }
  // The write time stands in for the creation time, which struct stat does not carry.
  if (created) *created = filetime_of(st.st_mtim);
  if (accessed) *accessed = filetime_of(st.st_atim);
  if (written) *written = filetime_of(st.st_mtim);
  return TRUE;
}

HANDLE WINAPI GetStdHandle(DWORD which) {
  // Built once, on the first call. The objects do not own their descriptors, so destroying them
  // leaves 0, 1 and 2 open.
  static HANDLE handles[3] = {
      insert_handle(std::make_shared<File>(0, kReadBit, false)),
      insert_handle(std::make_shared<File>(1, kWriteBit, false)),
      insert_handle(std::make_shared<File>(2, kWriteBit, false)),
  };
  if (which == STD_INPUT_HANDLE) return handles[0];
  if (which == STD_OUTPUT_HANDLE) return handles[1];
  if (which == STD_ERROR_HANDLE) return handles[2];
  SetLastError(ERROR_INVALID_PARAMETER);
  return INVALID_HANDLE_VALUE;
}

}  // extern "C"
