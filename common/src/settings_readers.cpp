/*
 * Reads settings from printer data, the machine registry and small text files, answering with a
 * default or zero instead of an error. Only get_printer_dword writes anything back. card_layout_on
 * asks the printer first and falls back to read_registry_dword, while read_switch_file passes the
 * bytes of a file to parse_switch_text.
 */
#include "settings_readers.h"

#include "k72/spooler.h"
#include "path_append.h"
#include "settings_store.h"
#include "textnum.h"
#include "von.h"

namespace {
constexpr DWORD kSwitchFileBytes = 104;
}

DWORD get_printer_dword(HANDLE hPrinter, LPCWSTR valueName, DWORD defaultValue) {
  DWORD type = REG_NONE;
  DWORD value = 0;
  DWORD needed = 0;
  DWORD rc = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(valueName), &type, reinterpret_cast<LPBYTE>(&value),
                             sizeof(value), &needed);
  // A stored value of another type or size counts as missing and is overwritten. The default is
  // returned even if that write fails.
  if (rc == ERROR_SUCCESS && type == REG_DWORD && needed == sizeof(value)) return value;
  SetPrinterDataExW(hPrinter, K72_PRINTER_DATA_KEY, valueName, REG_DWORD, reinterpret_cast<LPBYTE>(&defaultValue),
                    sizeof(defaultValue));
  return defaultValue;
}

int get_printer_package_name(HANDLE hPrinter, WCHAR out[16]) {
  // 32 bytes at most, read into a cleared buffer: the expandable form has
  // no terminator of its own.
  WCHAR name[17] = {};
  DWORD type = REG_NONE, needed = 0;
  out[0] = 0;
  if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(SV_COLOR_PACKAGE), &type, reinterpret_cast<LPBYTE>(name),
                      SD_COLOR_PACKAGE_BYTES, &needed) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return 0;
  // Copies at most 15 characters and a terminator, so a 16-character name loses its last one.
  lstrcpynW(out, name, 16);
  return 1;
}

DWORD read_registry_dword(LPCWSTR keyPath, LPCWSTR valueName, DWORD defaultValue) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return defaultValue;
  DWORD type = REG_NONE;
  DWORD value = 0;
  DWORD size = sizeof(value);
  LSTATUS rc = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return defaultValue;
  return value;
}

BOOL card_layout_on(HANDLE hPrinter) {
  // The condition asks whether the printer has a value, not what it is: a stored 0 switches the
  // layout off even when the registry says 1.
  if (hPrinter)
    if (auto value = k72::spooler::printer_data_dword(hPrinter, SV_DECA_CARD)) return *value != 0;
  return read_registry_dword(K72_REGKEY, SV_DECA_CARD, 0) != 0;
}

int parse_switch_text(const char* text, size_t length) {
  int32_t value = 0;
  // The text needs no terminator, as the length bounds the scan; a length of 200 is cut to 104.
  if (!k72text::scan_decimal(text, length < kSwitchFileBytes ? length : kSwitchFileBytes, &value)) return 0;
  return value;
}

int read_switch_file(LPCWSTR name) {
  WCHAR path[MAX_PATH];
  // logdir is empty until VON_Init has filled it.
  lstrcpynW(path, logdir, MAX_PATH);
  if (!path_append(path, name)) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  char text[kSwitchFileBytes];
  DWORD got = 0;
  BOOL ok = ReadFile(file, text, kSwitchFileBytes, &got, nullptr);
  CloseHandle(file);
  if (!ok) return 0;
  return parse_switch_text(text, got);
}
