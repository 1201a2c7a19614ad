// The Status page (what the printer reported when the sheet opened) and the
// Version page (the installed driver version).
#include <cstdio>

#include "k72b_ui.h"
#include "oplog.h"
#include "settings_readers.h"
#include "settings_store.h"
#include "von.h"

static void set_ascii(HWND hWnd, const char* text) {
  WCHAR w[32];
  int i = 0;
  for (; text[i] && i < 31; ++i) w[i] = static_cast<WCHAR>(text[i]);
  w[i] = 0;
  SetWindowTextW(hWnd, w);
}

static void set_number(HWND hDlg, int id, long long value) {
  char text[24];
  std::snprintf(text, sizeof(text), "%lld", value);
  set_ascii(GetDlgItem(hDlg, id), text);
}

static void set_version(HWND hDlg, int id, const char* digits) {
  int v = version_number(digits);
  char text[24];
  std::snprintf(text, sizeof(text), "%d.%02d", v / 100, v % 100);
  set_ascii(GetDlgItem(hDlg, id), text);
}

static UINT cartridge_string(int ribbon_type, int ribbon_kind) {
  switch (ribbon_type) {
    case 1:
      return ribbon_kind == 0 ? IDS_PHOTO : IDS_COLOR;
    case 2:
      return IDS_MONOCHROME;
    case 3:
      return IDS_COLORP;
    default:
      return IDS_NO_CARTRIDGE;
  }
}

void fill_status_page(HWND hDlg, const Uidata* p) {
  UINT ribbon = p->ribbon_type == 0 ? IDS_NO_CARTRIDGE : p->ribbon_kind != 0 ? IDS_COLOR_SERIES : IDS_PHOTO;
  SetDlgItemTextW(hDlg, IDC_STATUS_RIBBON, ui_string(ribbon));
  SetDlgItemTextW(hDlg, IDC_STATUS_CARTRIDGE, ui_string(cartridge_string(p->ribbon_type, p->ribbon_kind)));
  SetDlgItemTextW(hDlg, IDC_STATUS_TFR, ui_string(p->film_kind == 0 ? IDS_PHOTO : IDS_COLOR));
  set_number(hDlg, IDC_STATUS_RIBBON_REMAIN, p->ribbon_remain);
  set_number(hDlg, IDC_STATUS_TFR_REMAIN, p->film_remain);
  set_version(hDlg, IDC_STATUS_FIRMWARE, p->fw_version);
  set_version(hDlg, IDC_STATUS_FPGA, p->fpga_version);
  set_version(hDlg, IDC_STATUS_HCT, p->hct_version);
  set_number(hDlg, IDC_STATUS_LIFE, p->life_count);
  set_number(hDlg, IDC_STATUS_HEAD_COUNTER, p->counterTPH);
  set_number(hDlg, IDC_STATUS_PLATEN_COUNTER, p->counterPLATEN);
  int counters = p->fw_number >= UI_FW_COUNTERS ? SW_SHOW : SW_HIDE;
  ShowWindow(GetDlgItem(hDlg, IDC_STATUS_HEAD_COUNTER), counters);
  ShowWindow(GetDlgItem(hDlg, IDC_STATUS_PLATEN_COUNTER), counters);
}

INT_PTR CALLBACK StatusPageProc(HWND hDlg, UINT msg, WPARAM /*wParam*/, LPARAM lParam) {
  if (msg != WM_INITDIALOG) return FALSE;
  auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
  LPCWSTR name = psp ? reinterpret_cast<LPCWSTR>(psp->lParam) : nullptr;
  char pointer[24];
  std::snprintf(pointer, sizeof(pointer), "%llu", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(name)));
  HWND hidden = GetDlgItem(hDlg, IDC_STATUS_NAME);
  set_ascii(hidden, pointer);
  EnableWindow(hidden, FALSE);
  ShowWindow(hidden, SW_HIDE);
  Uidata* p = UID_GetNodeAddress(name);
  if (p == nullptr) {
    log_line(0, K72_LOG_TAG, u"Status page: no printer name");
    return TRUE;
  }
  fill_status_page(hDlg, p);
  return TRUE;
}

INT_PTR CALLBACK VersionPageProc(HWND hDlg, UINT msg, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  if (msg != WM_INITDIALOG) return FALSE;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, K72_REGKEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    WCHAR version[129] = {};
    DWORD type = 0, cb = 256;
    if (RegQueryValueExW(key, SV_DRIVER_VERSION, nullptr, &type, reinterpret_cast<LPBYTE>(version), &cb) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
      version[0] = 0;
    version[128] = 0;
    RegCloseKey(key);
    WCHAR line[160];
    wsprintfW(line, u"Version %s", version);
    SetDlgItemTextW(hDlg, 1041, line);
  }
  return TRUE;
}
