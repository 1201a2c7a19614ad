/*
 * Formats a registry value by its type and size; what the dword and string branches do not accept,
 * such as a three-byte REG_DWORD, ends up as hex.
 */
#include "value_text.h"

#include <cstring>

#include "k72/strings.h"
#include "settings_store.h"

namespace k72ctl {

std::string value_text(const std::u16string& name, DWORD type, const std::vector<BYTE>& data, bool quote_strings) {
  if (type == REG_DWORD && data.size() == 4) {
    DWORD v;
    std::memcpy(&v, data.data(), 4);
    // Bytes ff ff ff ff print as -1 for a dword the store lists, otherwise as 4294967295.
    const StoreValue* entry = store_find(STORE_PRINTER_DATA, name.c_str());
    if (entry && entry->type == REG_DWORD) return std::to_string(static_cast<LONG>(v));
    return std::to_string(v);
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    // An odd last byte is dropped: five bytes give two units.
    std::u16string s(data.size() / 2, u'\0');
    std::memcpy(s.data(), data.data(), s.size() * 2);
    // The text ends at its first terminator (a fixed-size buffer may follow).
    s.resize(std::u16string_view(s.c_str()).size());
    std::string text = k72::to_utf8(s);
    return quote_strings ? "\"" + text + "\"" : text;
  }
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (BYTE b : data) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace k72ctl
