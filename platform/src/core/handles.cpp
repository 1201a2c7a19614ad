// The kernel handle table, CloseHandle, DuplicateHandle and the waits.
#include "k72/handles.h"

#include <algorithm>
#include <condition_variable>
#include <unordered_map>
#include <vector>

#include "core_internal.h"
#include "k72/clock.h"
#include "win/winbase.h"

namespace k72 {
namespace {

// Handle values count up and are never reused within a process, so a stale
// handle cannot reach a newer object.
constexpr uintptr_t kFirstHandle = 0x1000;
constexpr uintptr_t kHandleStep = 4;

// Maps open handle values to shared objects. handle_counts holds the number of handles per object,
// because the shared_ptr count also includes waits and other holders. The mutex guards all
// members, and both maps must change together.
struct Table {
  std::mutex mutex;
  uintptr_t next = kFirstHandle;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  std::unordered_map<const KernelObject*, int> handle_counts;
};

Table& table() {
  static auto* t = new Table;  // lives until exit; threads may still close handles then
  return *t;
}

std::condition_variable& wait_cv() {
  static auto* cv = new std::condition_variable;
  return *cv;
}

bool is_pseudo_handle(HANDLE h) { return h == GetCurrentThread() || h == GetCurrentProcess(); }

// Objects without the mixin fail the cast and count as not abandoned.
bool took_abandoned(const std::shared_ptr<KernelObject>& obj) {
  auto* a = dynamic_cast<AbandonableObject*>(obj.get());
  return a && a->take_abandoned();
}

}  // namespace

BOOL KernelObject::read(void*, DWORD, DWORD*, _OVERLAPPED*) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
BOOL KernelObject::write(const void*, DWORD, DWORD*, _OVERLAPPED*) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
BOOL KernelObject::flush() {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

HANDLE insert_handle(std::shared_ptr<KernelObject> obj) {
  if (!obj) return nullptr;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  uintptr_t value = t.next;
  t.next += kHandleStep;
  if (t.next < kFirstHandle) t.next = kFirstHandle;  // wrapped after 2^62 handles
  // Must precede the move on the next line, which leaves obj empty.
  ++t.handle_counts[obj.get()];
  t.objects.emplace(value, std::move(obj));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> find_handle(HANDLE handle) {
  Table& t = table();
  {
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    // Returns a shared copy made under the lock, so the object outlives a CloseHandle on another
    // thread.
    if (it != t.objects.end()) return it->second;
  }
  set_invalid_handle_error();
  return nullptr;
}

void set_invalid_handle_error() { SetLastError(ERROR_INVALID_HANDLE); }

std::mutex& wait_lock() {
  static auto* m = new std::mutex;
  return *m;
}

// All waits share one condition variable, so each waiting thread wakes and tries its own objects
// again.
void notify_waiters() { wait_cv().notify_all(); }

// Closes the handle held so far, unless it is null or INVALID_HANDLE_VALUE, and takes over h.
void UniqueHandle::reset(HANDLE h) {
  if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  h_ = h;
}

// Waits for one (wait_all false) or all of objs; the objects stay alive in
// objs while the wait runs, even when their handles are closed meanwhile.
DWORD wait_for_objects(const std::vector<std::shared_ptr<KernelObject>>& objs, bool wait_all, DWORD timeout_ms) {
  const DWORD tid = GetCurrentThreadId();
  // One object that needs polling puts the whole wait on the short interval, as a notification
  // alone is not relied on for it.
  const bool polling = std::any_of(objs.begin(), objs.end(), [](const auto& o) { return o->needs_polling(); });
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + real_duration(timeout_ms);
  constexpr auto kPollInterval = std::chrono::milliseconds(2);

  // Held through each attempt and released only while sleeping, so a change made under this lock
  // cannot fall between the test and the sleep.
  std::unique_lock lock(wait_lock());
  for (;;) {
    if (wait_all) {
      // Takes the objects in order and gives back those taken if one is busy, so the thread never
      // sleeps holding part of the set. With the third of three busy, got is 2 and objects 1 and 0
      // are undone.
      size_t got = 0;
      while (got < objs.size() && objs[got]->try_acquire(tid)) ++got;
      if (got == objs.size()) {
        DWORD result = WAIT_OBJECT_0;
        // Asks every object, from last to first, so the lowest abandoned index is reported: 1 if
        // objects 1 and 2 are abandoned.
        for (size_t i = objs.size(); i-- > 0;)
          if (took_abandoned(objs[i])) result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
        return result;
      }
      while (got > 0) objs[--got]->undo_acquire(tid);
    } else {
      for (size_t i = 0; i < objs.size(); ++i)
        if (objs[i]->try_acquire(tid))
          return (took_abandoned(objs[i]) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
    }
    const auto now = std::chrono::steady_clock::now();
    // Comes after the attempt, so a zero timeout still tries once.
    if (timeout_ms == 0 || (timeout_ms != INFINITE && now >= deadline)) return WAIT_TIMEOUT;
    if (polling) {
      auto wake = now + kPollInterval;
      if (timeout_ms != INFINITE) wake = std::min(wake, deadline);
      wait_cv().wait_until(lock, wake);
    } else if (timeout_ms == INFINITE) {
      wait_cv().wait(lock);
    } else {
      wait_cv().wait_until(lock, deadline);
    }
  }
}

}  // namespace k72

extern "C" {

BOOL WINAPI CloseHandle(HANDLE h) {
  if (h == GetCurrentThread()) return TRUE;
  auto& t = k72::table();
  std::shared_ptr<k72::KernelObject> obj;
  bool last = false;
  {
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
    if (it == t.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Keeps the object alive past the erase and the end of the lock, for the call below.
    obj = std::move(it->second);
    t.objects.erase(it);
    auto c = t.handle_counts.find(obj.get());
    if (--c->second == 0) {
      t.handle_counts.erase(c);
      last = true;
    }
  }
  // Runs outside the table lock, so the object's close code may use the handle table without
  // deadlock. A running wait can still hold the object.
  if (last) obj->on_last_close();
  return TRUE;
}

BOOL WINAPI DuplicateHandle(HANDLE source_process, HANDLE source, HANDLE target_process, LPHANDLE target, DWORD, BOOL,
                            DWORD options) {
  if (source_process != GetCurrentProcess() || target_process != GetCurrentProcess() || !target) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto obj = k72::find_handle(source);
  if (!obj) return FALSE;
  *target = k72::insert_handle(obj);
  // The new handle is already counted, so closing the source does not trigger on_last_close.
  if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(source);
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE h, DWORD ms) { return WaitForMultipleObjects(1, &h, FALSE, ms); }

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<k72::KernelObject>> objs;
  objs.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    // Pseudo handles are refused here and not looked up in the table.
    auto obj = k72::is_pseudo_handle(handles[i]) ? nullptr : k72::find_handle(handles[i]);
    if (!obj || !obj->waitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Compares objects, not handle values, so two duplicated handles to one object are caught.
    // Waiting for any one of them allows such repeats.
    if (wait_all && std::find(objs.begin(), objs.end(), obj) != objs.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    objs.push_back(std::move(obj));
  }
  return k72::wait_for_objects(objs, wait_all != FALSE, ms);
}

}  // extern "C"
