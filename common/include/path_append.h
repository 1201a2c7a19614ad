// Building paths in fixed MAX_PATH buffers: the one path join of the DLLs
// and the messenger.
#pragma once

#include "win/windows.h"

// Appends tail to path; false (path unchanged) when it would not fit.
inline bool path_append(WCHAR* path, LPCWSTR tail) {
  if (lstrlenW(path) + lstrlenW(tail) >= MAX_PATH) return false;
  lstrcatW(path, tail);
  return true;
}
