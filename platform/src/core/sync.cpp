// Critical sections, events, semaphores and mutexes. Named mutexes hold a
// lock file in the root's run folder, so they work across processes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <thread>

#include "core_internal.h"
#include "k72/root.h"
#include "k72/strings.h"
#include "win/winbase.h"

// ------------------------------------------------------- critical sections

extern "C" {

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&cs->Mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  cs->OwningThread = 0;
  cs->RecursionCount = 0;
  cs->Initialized = 1;
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD) {
  InitializeCriticalSection(cs);
  return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  pthread_mutex_lock(&cs->Mutex);
  cs->OwningThread = GetCurrentThreadId();
  ++cs->RecursionCount;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (pthread_mutex_trylock(&cs->Mutex) != 0) return FALSE;
  cs->OwningThread = GetCurrentThreadId();
  ++cs->RecursionCount;
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs->OwningThread != GetCurrentThreadId() || cs->RecursionCount <= 0) return;  // not the owner
  if (--cs->RecursionCount == 0) cs->OwningThread = 0;
  pthread_mutex_unlock(&cs->Mutex);
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs->Initialized) pthread_mutex_destroy(&cs->Mutex);
  cs->Initialized = 0;
}

}  // extern "C"

// ------------------------------------------------------- waitable objects

namespace k72 {
namespace {

class Event : public KernelObject {
 public:
  Event(bool manual, bool initial) : manual_(manual), signaled_(initial) {}
  bool waitable() const override { return true; }
  bool try_acquire(DWORD) override {
    if (!signaled_) return false;
    if (!manual_) signaled_ = false;
    return true;
  }
  void undo_acquire(DWORD) override {
    if (!manual_) signaled_ = true;
  }
  void set(bool on) {
    {
      std::lock_guard lock(wait_lock());
      signaled_ = on;
    }
    if (on) notify_waiters();
  }

 private:
  const bool manual_;
  bool signaled_;
};

class Semaphore : public KernelObject {
 public:
  Semaphore(LONG initial, LONG maximum) : count_(initial), max_(maximum) {}
  bool waitable() const override { return true; }
  bool try_acquire(DWORD) override {
    if (count_ <= 0) return false;
    --count_;
    return true;
  }
  void undo_acquire(DWORD) override { ++count_; }
  BOOL release(LONG n, LPLONG previous) {
    {
      std::lock_guard lock(wait_lock());
      if (n <= 0 || count_ > max_ - n) {
        SetLastError(n <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
        return FALSE;
      }
      if (previous) *previous = count_;
      count_ += n;
    }
    notify_waiters();
    return TRUE;
  }

 private:
  LONG count_;
  const LONG max_;
};

// A recursive mutex owned by one thread; with a lock file descriptor it is
// also held against other processes (flock on the file). A mutex whose
// owner thread ends without releasing it is abandoned: the next wait takes
// it and reports WAIT_ABANDONED.
class Mutex : public KernelObject, public AbandonableObject, public std::enable_shared_from_this<Mutex> {
 public:
  Mutex(int lock_fd, int ref_fd) : lock_fd_(lock_fd), ref_fd_(ref_fd) {}
  ~Mutex() override {
    if (lock_fd_ >= 0) ::close(lock_fd_);
    if (ref_fd_ >= 0) ::close(ref_fd_);
  }
  bool waitable() const override { return true; }
  bool needs_polling() const override { return lock_fd_ >= 0; }
  bool try_acquire(DWORD tid) override {
    if (owner_ == tid) {
      ++count_;
      return true;
    }
    if (owner_ != 0) return false;
    if (lock_fd_ >= 0 && ::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) return false;
    owner_ = tid;
    count_ = 1;
    took_abandoned_ = abandoned_;
    abandoned_ = false;
    remember_owned(weak_from_this());
    return true;
  }
  void undo_acquire(DWORD) override {
    if (--count_ == 0) {
      owner_ = 0;
      abandoned_ = took_abandoned_;
      took_abandoned_ = false;
      if (lock_fd_ >= 0) ::flock(lock_fd_, LOCK_UN);
    }
  }
  bool take_abandoned() override {
    bool was = took_abandoned_;
    took_abandoned_ = false;
    return was;
  }
  BOOL release() {
    {
      std::lock_guard lock(wait_lock());
      if (owner_ != GetCurrentThreadId() || count_ == 0) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
      }
      took_abandoned_ = false;
      undo_acquire(owner_);
    }
    notify_waiters();
    return TRUE;
  }
  // Called with wait_lock() held when thread tid ends.
  void abandon_if_owned_by(DWORD tid) {
    if (owner_ != tid) return;
    owner_ = 0;
    count_ = 0;
    abandoned_ = true;
    took_abandoned_ = false;
    if (lock_fd_ >= 0) ::flock(lock_fd_, LOCK_UN);
  }

 private:
  static void remember_owned(std::weak_ptr<Mutex> m);

  int lock_fd_;
  int ref_fd_;
  DWORD owner_ = 0;
  LONG count_ = 0;
  bool abandoned_ = false;
  bool took_abandoned_ = false;
};

// The mutexes a thread has taken; at thread exit those it still owns are
// abandoned.
struct OwnedMutexes {
  std::vector<std::weak_ptr<Mutex>> list;
  ~OwnedMutexes() {
    const DWORD tid = GetCurrentThreadId();
    bool any = false;
    {
      std::lock_guard lock(wait_lock());
      for (auto& w : list) {
        if (auto m = w.lock()) {
          m->abandon_if_owned_by(tid);
          any = true;
        }
      }
    }
    if (any) notify_waiters();
  }
};
thread_local OwnedMutexes t_owned;

void Mutex::remember_owned(std::weak_ptr<Mutex> m) {
  auto& list = t_owned.list;
  // Drop entries of mutexes that are gone before adding.
  std::erase_if(list, [](const std::weak_ptr<Mutex>& w) { return w.expired(); });
  for (const auto& w : list)
    if (!w.owner_before(m) && !m.owner_before(w)) return;
  list.push_back(std::move(m));
}

// Objects with a name, shared by name within the process.
std::mutex& names_mutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<std::u16string, std::weak_ptr<KernelObject>>& names() {
  static auto* n = new std::map<std::u16string, std::weak_ptr<KernelObject>>;
  return *n;
}

// Returns a handle to the named object of type T, making it with make() when
// the name is new in this process. *existed reports a name already known.
template <class T, class Make>
HANDLE create_named(LPCWSTR name, Make make, bool* existed) {
  *existed = false;
  if (!name || !*name) {
    auto obj = make(existed);
    return obj ? insert_handle(obj) : nullptr;
  }
  std::lock_guard lock(names_mutex());
  auto& slot = names()[std::u16string(name)];
  if (auto old = slot.lock()) {
    auto typed = std::dynamic_pointer_cast<T>(old);
    if (!typed) {
      SetLastError(ERROR_INVALID_HANDLE);  // the name belongs to another kind of object
      return nullptr;
    }
    *existed = true;
    return insert_handle(typed);
  }
  auto obj = make(existed);
  if (!obj) return nullptr;
  slot = obj;
  return insert_handle(obj);
}

template <class T>
HANDLE open_named(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard lock(names_mutex());
  auto it = names().find(std::u16string(name));
  auto obj = it == names().end() ? nullptr : std::dynamic_pointer_cast<T>(it->second.lock());
  if (!obj) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return insert_handle(obj);
}

// File-name-safe form of an object name.
std::string escape_name(LPCWSTR name) {
  std::string out;
  for (unsigned char c : to_utf8(name)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      static const char* hex = "0123456789ABCDEF";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Opens the two files of a named mutex: the lock file held by its owner and
// the reference file every process with a handle holds shared, so that an
// exclusive try tells whether another process has the mutex open.
std::shared_ptr<Mutex> open_named_mutex(LPCWSTR name, bool* existed) {
  std::error_code ec;
  auto dir = run_dir() / "mutex";
  std::filesystem::create_directories(dir, ec);
  std::string base = (dir / escape_name(name)).string();
  int lock_fd = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  int ref_fd = lock_fd < 0 ? -1 : ::open((base + ".ref").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  int tried = ref_fd < 0 ? -1 : ::flock(ref_fd, LOCK_EX | LOCK_NB);
  if (tried != 0 && !(ref_fd >= 0 && errno == EWOULDBLOCK)) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    if (lock_fd >= 0) ::close(lock_fd);
    if (ref_fd >= 0) ::close(ref_fd);
    return nullptr;
  }
  *existed = tried != 0;
  while (::flock(ref_fd, LOCK_SH) != 0 && errno == EINTR) {
  }
  return std::make_shared<Mutex>(lock_fd, ref_fd);
}

// Finishes a create: the last error tells whether the name existed.
HANDLE finish_create(HANDLE h, bool existed) {
  if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

}  // namespace
}  // namespace k72

using k72::Event;
using k72::Mutex;
using k72::Semaphore;

extern "C" {

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manual, BOOL initial, LPCWSTR name) {
  bool existed = false;
  HANDLE h = k72::create_named<Event>(
      name, [&](bool*) { return std::make_shared<Event>(manual != FALSE, initial != FALSE); }, &existed);
  return k72::finish_create(h, existed);
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES sa, BOOL manual, BOOL initial, LPCSTR name) {
  if (!name) return CreateEventW(sa, manual, initial, nullptr);
  return CreateEventW(sa, manual, initial, k72::to_utf16(name).c_str());
}

HANDLE WINAPI OpenEventW(DWORD, BOOL, LPCWSTR name) { return k72::open_named<Event>(name); }

BOOL WINAPI SetEvent(HANDLE h) {
  auto e = k72::find_handle_as<Event>(h);
  if (!e) return FALSE;
  e->set(true);
  return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE h) {
  auto e = k72::find_handle_as<Event>(h);
  if (!e) return FALSE;
  e->set(false);
  return TRUE;
}

BOOL WINAPI PulseEvent(HANDLE h) {
  // Wakes the threads waiting now; those that miss the moment see the event
  // reset, as Windows allows.
  auto e = k72::find_handle_as<Event>(h);
  if (!e) return FALSE;
  e->set(true);
  std::this_thread::yield();
  e->set(false);
  return TRUE;
}

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initial, LONG maximum, LPCWSTR name) {
  if (maximum <= 0 || initial < 0 || initial > maximum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  HANDLE h = k72::create_named<Semaphore>(
      name, [&](bool*) { return std::make_shared<Semaphore>(initial, maximum); }, &existed);
  return k72::finish_create(h, existed);
}

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES sa, LONG initial, LONG maximum, LPCSTR name) {
  if (!name) return CreateSemaphoreW(sa, initial, maximum, nullptr);
  return CreateSemaphoreW(sa, initial, maximum, k72::to_utf16(name).c_str());
}

HANDLE WINAPI OpenSemaphoreW(DWORD, BOOL, LPCWSTR name) { return k72::open_named<Semaphore>(name); }

BOOL WINAPI ReleaseSemaphore(HANDLE h, LONG n, LPLONG previous) {
  auto s = k72::find_handle_as<Semaphore>(h);
  return s ? s->release(n, previous) : FALSE;
}

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCWSTR name) {
  bool existed = false;
  const bool named = name && *name;
  HANDLE h = k72::create_named<Mutex>(
      name,
      [&](bool* file_existed) -> std::shared_ptr<Mutex> {
        if (!named) return std::make_shared<Mutex>(-1, -1);
        return k72::open_named_mutex(name, file_existed);
      },
      &existed);
  if (!h) return nullptr;
  if (initial_owner && !existed) WaitForSingleObject(h, INFINITE);
  return k72::finish_create(h, existed);
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL initial_owner, LPCSTR name) {
  if (!name) return CreateMutexW(sa, initial_owner, nullptr);
  return CreateMutexW(sa, initial_owner, k72::to_utf16(name).c_str());
}

HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  if (HANDLE h = k72::open_named<Mutex>(name)) return h;
  if (!name || !*name) return nullptr;
  // Not open in this process: open it when another process has it.
  bool existed = false;
  HANDLE h = CreateMutexW(nullptr, FALSE, name);
  existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (h && !existed) {
    CloseHandle(h);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL WINAPI ReleaseMutex(HANDLE h) {
  auto m = k72::find_handle_as<Mutex>(h);
  return m ? m->release() : FALSE;
}

}  // extern "C"
