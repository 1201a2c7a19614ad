// The registry calls on UTF-16 names, shared by the wide and the 8-bit entry
// points; these do the buffer handling and conversions around them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "win/winreg.h"

namespace k72::reg {

struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct KeyInfo {
  DWORD subkeys = 0;
  DWORD max_subkey_name = 0;  // UTF-16 units
  DWORD values = 0;
  DWORD max_value_name = 0;   // UTF-16 units
  DWORD max_value_data = 0;   // bytes
  int64_t written = 0;        // FILETIME ticks
};

LONG open_key(HKEY base, std::u16string_view path, REGSAM desired, HKEY* result);
LONG create_key(HKEY base, std::u16string_view path, REGSAM desired, HKEY* result, DWORD* disposition);
LONG close_key(HKEY key);
LONG flush_key(HKEY key);
LONG query_value(HKEY key, std::u16string_view name, Value& value);
LONG set_value(HKEY key, std::u16string_view name, DWORD type, std::span<const BYTE> data);
LONG delete_value(HKEY key, std::u16string_view name);
LONG delete_key(HKEY base, std::u16string_view path);
// An empty path empties the key itself.
LONG delete_tree(HKEY base, std::u16string_view path);
LONG enum_key(HKEY key, DWORD index, std::u16string& name, int64_t& written);
LONG enum_value(HKEY key, DWORD index, std::u16string& name, Value& value);
LONG query_info(HKEY key, KeyInfo& info);

FILETIME to_filetime(int64_t ticks);

}  // namespace k72::reg
