// Standard cursors and the process's current cursor.
#include <atomic>

#include "win/winbase.h"
#include "win/winuser.h"

namespace {
std::atomic<HCURSOR> current{nullptr};
}

extern "C" {

HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  auto id = reinterpret_cast<ULONG_PTR>(lpCursorName);
  // Only the system's shapes exist (by id, without a module).
  if (hInstance || (id != 32512 && id != 32649)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HCURSOR>(id);
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) { return current.exchange(hCursor); }

HCURSOR WINAPI GetCursor() { return current.load(); }

}  // extern "C"
