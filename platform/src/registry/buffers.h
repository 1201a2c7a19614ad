// Handing names and data back through caller buffers, the same way for the
// wide and the 8-bit calls.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>

#include "win/winreg.h"

namespace k72::reg {

// Data: a null buffer asks for the size; a short one gives ERROR_MORE_DATA
// and the size needed, and is left untouched.
inline LONG put_data(std::span<const BYTE> data, LPBYTE buffer, LPDWORD size) {
  if (!size) return buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  const auto needed = static_cast<DWORD>(data.size());
  if (buffer && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (buffer) std::copy(data.begin(), data.end(), buffer);
  *size = needed;
  return ERROR_SUCCESS;
}

// A name and its terminator: on success *length is the name's length; a
// short buffer gives ERROR_MORE_DATA and the length that would fit.
template <class Char>
LONG put_name(std::basic_string_view<Char> name, Char* buffer, LPDWORD length) {
  if (!buffer || !length) return ERROR_INVALID_PARAMETER;
  const auto needed = static_cast<DWORD>(name.size() + 1);
  if (*length < needed) {
    *length = needed;
    return ERROR_MORE_DATA;
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = Char{};
  *length = needed - 1;
  return ERROR_SUCCESS;
}

// An optional class-name buffer: keys have none.
template <class Char>
void put_no_class(Char* buffer, LPDWORD length) {
  if (buffer && length && *length > 0) buffer[0] = Char{};
  if (length) *length = 0;
}

}  // namespace k72::reg
