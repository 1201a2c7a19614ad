// The kernel handle table, for areas that add their own kinds of handle
// (pipes, processes, ports). An object that is put in the table is reached
// by CloseHandle, DuplicateHandle, the waits, ReadFile, WriteFile,
// FlushFileBuffers and GetFileType through the virtual calls below.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "win/windef.h"

struct _OVERLAPPED;

namespace k72 {

class KernelObject {
 public:
  virtual ~KernelObject() = default;

  // Waiting. The calls run with wait_lock() held. try_acquire takes the
  // object for the waiting thread when it is signalled (an auto-reset event
  // resets, a semaphore counts down, a mutex becomes owned) and reports
  // whether it did; undo_acquire gives back a take that a wait-all could not
  // complete. Objects that are not waitable fail the wait with
  // ERROR_INVALID_HANDLE.
  virtual bool waitable() const { return false; }
  virtual bool try_acquire(DWORD /*thread_id*/) { return false; }
  virtual void undo_acquire(DWORD /*thread_id*/) {}
  // True when the object's state can change without notify_waiters (for
  // example through another process); waits then poll it every few
  // milliseconds.
  virtual bool needs_polling() const { return false; }

  // I/O. The defaults fail with ERROR_INVALID_HANDLE.
  virtual BOOL read(void* buffer, DWORD size, DWORD* done, _OVERLAPPED* overlapped);
  virtual BOOL write(const void* buffer, DWORD size, DWORD* done, _OVERLAPPED* overlapped);
  virtual BOOL flush();
  virtual DWORD file_type() const { return 0; /* FILE_TYPE_UNKNOWN */ }

  // Called when the last handle to the object is closed (before the object
  // is destroyed; later references may still hold it).
  virtual void on_last_close() {}
};

// Puts obj in the table and returns its new handle (never NULL or
// INVALID_HANDLE_VALUE).
HANDLE insert_handle(std::shared_ptr<KernelObject> obj);
// The object behind a handle, or nullptr with ERROR_INVALID_HANDLE set.
std::shared_ptr<KernelObject> find_handle(HANDLE handle);
template <class T>
std::shared_ptr<T> find_handle_as(HANDLE handle);

// The lock every waitable object's state is read and changed under, and
// the wake-up of all waiting threads after a change.
std::mutex& wait_lock();
void notify_waiters();

// Opener of "\\.\NAMESPACE\name" paths in CreateFileW (namespace folds
// case, e.g. u"pipe"). The opener gets the name after the namespace and
// CreateFileW's arguments, and returns a handle or INVALID_HANDLE_VALUE with
// the last error set.
using DeviceOpener = std::function<HANDLE(std::u16string_view name, DWORD access, DWORD share, DWORD disposition, DWORD flags)>;
void register_device_namespace(std::u16string_view name_space, DeviceOpener opener);

// Sets ERROR_INVALID_HANDLE; used by find_handle_as.
void set_invalid_handle_error();

template <class T>
std::shared_ptr<T> find_handle_as(HANDLE handle) {
  auto obj = find_handle(handle);
  if (!obj) return nullptr;
  auto typed = std::dynamic_pointer_cast<T>(obj);
  if (!typed) set_invalid_handle_error();
  return typed;
}

// Owns a handle of the table and closes it.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h) {}
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  ~UniqueHandle() { reset(); }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void reset(HANDLE h = nullptr);

 private:
  HANDLE h_ = nullptr;
};

}  // namespace k72
