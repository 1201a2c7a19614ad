// The wide (UTF-16) registry calls.
#include "buffers.h"
#include "k72/strings.h"
#include "operations.h"

using namespace k72::reg;

namespace {

// The view borrows the caller's string without copying it, so it is good only for the length of
// the call; null gives an empty view.
std::u16string_view view(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

}  // namespace

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return open_key(hKey, view(lpSubKey), samDesired, phkResult);
}

// With no rights parameter to pass on, this asks for whatever the caller may have instead of a
// fixed set that could be refused.
LSTATUS WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  return open_key(hKey, view(lpSubKey), MAXIMUM_ALLOWED, phkResult);
}

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                               const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  return create_key(hKey, view(lpSubKey), samDesired, phkResult, lpdwDisposition);
}

// The null disposition means the caller is not told whether the key was created or already there.
LSTATUS WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  return create_key(hKey, view(lpSubKey), MAXIMUM_ALLOWED, phkResult, nullptr);
}

// Takes no text, so one function serves wide and 8-bit callers alike.
LSTATUS WINAPI RegCloseKey(HKEY hKey) { return close_key(hKey); }

LSTATUS WINAPI RegFlushKey(HKEY hKey) { return flush_key(hKey); }

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  Value value;
  if (LONG err = query_value(hKey, view(lpValueName), value); err != ERROR_SUCCESS) return err;
  // Set before the data is copied, so a caller that only asks for the size, or gets
  // ERROR_MORE_DATA, still learns the type.
  if (lpType) *lpType = value.type;
  // Sizes are in bytes, not characters, and the stored bytes go out as they are: "Hi" stored with
  // its terminator reports 6, and without one it reports 4 and none is added.
  return put_data(value.data, lpData, lpcbData);
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
  // Null with a count of 0 is allowed and sets empty data; null with any other count is an error.
  if (!lpData && cbData != 0) return ERROR_NOACCESS;
  return set_value(hKey, view(lpValueName), dwType, {lpData, lpData ? cbData : 0});
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) { return delete_value(hKey, view(lpValueName)); }

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  // This check must stay ahead of the call below, which builds a view straight from the pointer
  // and would read through null.
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return delete_key(hKey, lpSubKey);
}

LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) { return delete_tree(hKey, view(lpSubKey)); }

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                             LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  std::u16string name;
  int64_t written = 0;
  if (LONG err = enum_key(hKey, dwIndex, name, written); err != ERROR_SUCCESS) return err;
  // Lengths are in UTF-16 units: "Run" needs a buffer of 4 and reports 3. A short buffer returns
  // here, before class and time are written.
  if (LONG err = put_name<WCHAR>(name, lpName, lpcchName); err != ERROR_SUCCESS) return err;
  put_no_class(lpClass, lpcchClass);
  if (lpftLastWriteTime) *lpftLastWriteTime = to_filetime(written);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                             LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  // The name buffer and its length are required, while type and data are optional; a data buffer
  // without a size is refused before anything is looked up.
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  std::u16string name;
  Value value;
  if (LONG err = enum_value(hKey, dwIndex, name, value); err != ERROR_SUCCESS) return err;
  // Once this succeeds the name stays in the caller's buffer even if the data below turns out not
  // to fit.
  if (LONG err = put_name<WCHAR>(name, lpValueName, lpcchValueName); err != ERROR_SUCCESS) return err;
  if (lpType) *lpType = value.type;
  return put_data(value.data, lpData, lpcbData);
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                                LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  KeyInfo info;
  // On failure none of the outputs has been touched; after it, each output is optional and skipped
  // when null.
  if (LONG err = query_info(hKey, info); err != ERROR_SUCCESS) return err;
  put_no_class(lpClass, lpcchClass);
  if (lpcSubKeys) *lpcSubKeys = info.subkeys;
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = info.max_subkey_name;
  // Keys have no class, so the longest class name is 0, in line with put_no_class above.
  if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
  if (lpcValues) *lpcValues = info.values;
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = info.max_value_name;
  if (lpcbMaxValueLen) *lpcbMaxValueLen = info.max_value_data;
  // No security descriptor is reported, so its size is 0.
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = to_filetime(info.written);
  return ERROR_SUCCESS;
}
