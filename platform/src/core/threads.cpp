// Threads: CreateThread with a waitable handle that signals at thread exit.
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <thread>

#include "core_internal.h"
#include "win/winbase.h"

namespace k72 {
namespace {

// Runs each Win32 thread as a detached std::thread tied to a waitable object. CreateThread and the
// new thread first meet under start_mutex, which guards the id and the suspended flag; the start
// function then runs, and a guard records its exit code and wakes waiters. The exit state is
// guarded by wait_lock() instead. The running thread shares ownership of its object, so closing
// the handle early does not destroy it.
class Thread : public KernelObject {
 public:
  bool waitable() const override { return true; }
  // Nothing is consumed, so once the thread has finished, every later wait succeeds too.
  bool try_acquire(DWORD) override { return finished_; }

  void finish(DWORD code) {
    {
      std::lock_guard lock(wait_lock());
      exit_code_ = code;
      finished_ = true;
    }
    notify_waiters();
  }
  DWORD exit_code() {
    std::lock_guard lock(wait_lock());
    return finished_ ? exit_code_ : STILL_ACTIVE;
  }

  // Start handshake: the new thread reports its id and, when created
  // suspended, waits for ResumeThread.
  std::mutex start_mutex;
  std::condition_variable start_cv;
  DWORD id = 0;
  bool suspended = false;

 private:
  bool finished_ = false;
  DWORD exit_code_ = 0;
};

thread_local DWORD t_exit_code = 0;

// Marks the thread finished however its function ends (return or
// ExitThread, which unwinds the stack).
struct FinishGuard {
  Thread* thread;
  ~FinishGuard() { thread->finish(t_exit_code); }
};

}  // namespace
}  // namespace k72

using k72::Thread;

extern "C" {

DWORD WINAPI GetCurrentThreadId() {
  // Asks the kernel once per thread. A thread id is never 0, so CreateThread can use 0 for "not
  // reported yet".
  static thread_local DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
  return id;
}

DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
HANDLE WINAPI GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }
HANDLE WINAPI GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                           LPDWORD thread_id) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto obj = std::make_shared<Thread>();
  // Set before the thread exists, so no lock is needed here.
  obj->suspended = (flags & CREATE_SUSPENDED) != 0;
  HANDLE h = k72::insert_handle(obj);
  try {
    std::thread([obj, start, param] {
      {
        std::unique_lock lock(obj->start_mutex);
        obj->id = GetCurrentThreadId();
        obj->start_cv.notify_all();
        // Waiting releases start_mutex, which lets CreateThread read the id even while this thread
        // stays suspended.
        obj->start_cv.wait(lock, [&] { return !obj->suspended; });
      }
      // Made before start runs, so its destructor sees the code from either a return or
      // ExitThread.
      k72::FinishGuard guard{obj.get()};
      k72::t_exit_code = start(param);
    }).detach();
  } catch (const std::system_error&) {
    CloseHandle(h);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::unique_lock lock(obj->start_mutex);
  obj->start_cv.wait(lock, [&] { return obj->id != 0; });
  if (thread_id) *thread_id = obj->id;
  return h;
}

DWORD WINAPI ResumeThread(HANDLE h) {
  auto t = k72::find_handle_as<Thread>(h);
  if (!t) return static_cast<DWORD>(-1);
  std::lock_guard lock(t->start_mutex);
  // Suspension is a flag, not a count: the first resume of a suspended thread returns 1, the next
  // 0.
  DWORD previous = t->suspended ? 1 : 0;
  t->suspended = false;
  t->start_cv.notify_all();
  return previous;
}

BOOL WINAPI GetExitCodeThread(HANDLE h, LPDWORD code) {
  auto t = k72::find_handle_as<Thread>(h);
  if (!t) return FALSE;
  if (!code) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *code = t->exit_code();
  return TRUE;
}

// The code must be stored first, since pthread_exit does not return and its unwinding runs the
// guard that reads it.
void WINAPI ExitThread(DWORD code) {
  k72::t_exit_code = code;
  pthread_exit(nullptr);
}

// std::exit runs static destructors, including that of the worker pool if it was used, which joins
// its workers.
void WINAPI ExitProcess(UINT code) { std::exit(static_cast<int>(code)); }

}  // extern "C"
