// The 8-bit registry calls: names are UTF-8, and string data converts
// between UTF-8 and the stored UTF-16LE.

#include "buffers.h"
#include "k72/strings.h"
#include "operations.h"

using namespace k72::reg;

namespace {

// A null pointer becomes an empty name, so past this point the two cannot be told apart; a call
// that has to refuse null must check before converting.
std::u16string wide(LPCSTR s) { return s ? k72::to_utf16(std::string_view(s)) : std::u16string(); }

// Only these types hold text and get converted; data of other types passes through byte for byte,
// as converting it would corrupt binary values.
bool is_string_type(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Stored UTF-16LE to UTF-8; an odd last byte is not part of any character.
std::vector<BYTE> narrow_data(const std::vector<BYTE>& data) {
  // The division rounds down: 5 stored bytes give 2 units and the fifth is dropped.
  std::u16string text(data.size() / 2, u'\0');
  // Units are put together low byte first, so the result depends on neither the host's byte order
  // nor the buffer's alignment: AC 20 becomes 0x20AC.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  std::string utf8 = k72::to_utf8(text);
  return {utf8.begin(), utf8.end()};
}

// The view is built from the byte count, not up to the first NUL, so it also covers the separators
// inside a REG_MULTI_SZ.
std::vector<BYTE> wide_data(std::span<const BYTE> data) {
  std::u16string text = k72::to_utf16(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  std::vector<BYTE> out(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    // Low byte first, the order narrow_data reads back.
    out[2 * i] = static_cast<BYTE>(text[i] & 0xff);
    out[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
  return out;
}

}  // namespace

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return open_key(hKey, wide(lpSubKey), samDesired, phkResult);
}

LSTATUS WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return open_key(hKey, wide(lpSubKey), MAXIMUM_ALLOWED, phkResult);
}

// The class, options and security attributes are accepted but ignored.
LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired,
                               const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  return create_key(hKey, wide(lpSubKey), samDesired, phkResult, lpdwDisposition);
}

LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return create_key(hKey, wide(lpSubKey), MAXIMUM_ALLOWED, phkResult, nullptr);
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  // Checked before the query so that this misuse fails without *lpType having been written.
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  Value value;
  if (LONG err = query_value(hKey, wide(lpValueName), value); err != ERROR_SUCCESS) return err;
  if (lpType) *lpType = value.type;
  // Conversion has to come before put_data, so that the size reported is that of the UTF-8 bytes:
  // "Hi" with its terminator is 6 bytes stored but 3 here.
  if (is_string_type(value.type)) value.data = narrow_data(value.data);
  return put_data(value.data, lpData, lpcbData);
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
  if (!lpData && cbData != 0) return ERROR_NOACCESS;
  std::span<const BYTE> data(lpData, lpData ? cbData : 0);
  if (!is_string_type(dwType)) return set_value(hKey, wide(lpValueName), dwType, data);
  // The converted vector is a temporary that lives until set_value returns, so the span made from
  // it must not be kept longer.
  return set_value(hKey, wide(lpValueName), dwType, wide_data(data));
}

LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) { return delete_value(hKey, wide(lpValueName)); }

LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  // Refused here because wide() would turn null into an empty name.
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return delete_key(hKey, wide(lpSubKey));
}

LSTATUS WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) { return delete_tree(hKey, wide(lpSubKey)); }

LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                             LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  std::u16string name;
  int64_t written = 0;
  if (LONG err = enum_key(hKey, dwIndex, name, written); err != ERROR_SUCCESS) return err;
  // The length counts UTF-8 bytes, not characters: a name of one "é" needs a buffer of 3 and
  // reports 2. The explicit template argument lets the std::string convert to a view.
  if (LONG err = put_name<char>(k72::to_utf8(name), lpName, lpcchName); err != ERROR_SUCCESS) return err;
  put_no_class(lpClass, lpcchClass);
  if (lpftLastWriteTime) *lpftLastWriteTime = to_filetime(written);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                             LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  std::u16string name;
  Value value;
  if (LONG err = enum_value(hKey, dwIndex, name, value); err != ERROR_SUCCESS) return err;
  // The name is delivered first: if its buffer is short, type and data stay unwritten, but if only
  // the data buffer is short, name and type have already been filled in.
  if (LONG err = put_name<char>(k72::to_utf8(name), lpValueName, lpcchValueName); err != ERROR_SUCCESS) return err;
  if (lpType) *lpType = value.type;
  if (is_string_type(value.type)) value.data = narrow_data(value.data);
  return put_data(value.data, lpData, lpcbData);
}
