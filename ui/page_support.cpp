// What the pages share: the printer name kept in each page's hidden edit,
// the sheet's change mark, control helpers, the printer opened with full
// access, and the ribbon and package rules of the pages.
#include <cstdio>
#include <cstdlib>

#include "oplog.h"
#include "opmemo.h"
#include "pages.h"
#include "settings_store.h"
#include "von.h"

void page_keep_name(HWND hDlg, int id, LPCWSTR name) {
  char digits[24];
  std::snprintf(digits, sizeof(digits), "%llu", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(name)));
  WCHAR text[24];
  int i = 0;
  for (; digits[i]; ++i) text[i] = static_cast<WCHAR>(digits[i]);
  text[i] = 0;
  HWND hidden = GetDlgItem(hDlg, id);
  SetWindowTextW(hidden, text);
  ShowWindow(hidden, SW_HIDE);
}

LPCWSTR page_name(HWND hDlg, int id) {
  WCHAR text[24] = {};
  if (GetDlgItemTextW(hDlg, id, text, 24) <= 0) return nullptr;
  char digits[24];
  int i = 0;
  for (; text[i] >= u'0' && text[i] <= u'9' && i < 23; ++i) digits[i] = static_cast<char>(text[i]);
  digits[i] = 0;
  if (i == 0) return nullptr;
  return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(std::strtoull(digits, nullptr, 10)));
}

Uidata* page_record(HWND hDlg, int id) {
  LPCWSTR name = page_name(hDlg, id);
  Uidata* p = name ? UID_GetNodeAddress(name) : nullptr;
  if (p == nullptr) log_line_d(0, K72_LOG_TAG, u"page without printer name", id);
  return p;
}

void page_changed(HWND hDlg) { PropSheet_Changed(GetParent(hDlg), hDlg); }

void show_item(HWND hDlg, int id, BOOL show) { ShowWindow(GetDlgItem(hDlg, id), show ? SW_SHOW : SW_HIDE); }

void enable_item(HWND hDlg, int id, BOOL enable) { EnableWindow(GetDlgItem(hDlg, id), enable); }

int combo_selection(HWND hDlg, int id) { return static_cast<int>(SendDlgItemMessageW(hDlg, id, CB_GETCURSEL, 0, 0)); }

void combo_add(HWND hDlg, int id, LPCWSTR text) {
  SendDlgItemMessageW(hDlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

int open_printer_full(LPCWSTR name, HANDLE* phPrinter, BOOL show) {
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  *phPrinter = nullptr;
  if (name && OpenPrinterW(const_cast<LPWSTR>(name), phPrinter, &all)) return 1;
  *phPrinter = nullptr;
  log_line_d(0, K72_LOG_TAG, u"printer not opened with full access", static_cast<int>(GetLastError()));
  if (show) MessageBoxW(nullptr, u"Cannot Open Printer Handle.", u"Error", MB_OK);
  return 0;
}

void set_printer_dword(HANDLE hPrinter, LPCWSTR valueName, DWORD value) {
  DWORD rc = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(valueName), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                             sizeof(value));
  if (rc != ERROR_SUCCESS) log_line_w(0, K72_LOG_TAG, u"printer data not written", valueName);
}

UINT ribbon_name_id(int code) {
  switch (code) {
    case RIBBON_PHOTO:
      return IDS_PHOTO;
    case RIBBON_COLOR:
      return IDS_COLOR;
    case RIBBON_MONO:
      return IDS_MONOCHROME;
    case RIBBON_COLOR_P:
      return IDS_COLORP;
    case RIBBON_NONE:
      return IDS_NO_CARTRIDGE;
    default:
      return 0;
  }
}

int package_slot(const colorini* ci, int ribbonCode) {
  return ribbonCode == RIBBON_PHOTO ? ci->rovuIdPhoto : (ci->rovuIdOther & 0x7F);
}

int colour_adjust_record(LPCWSTR package, int ribbonCode) {
  const colorini* ci = CI_FindPackage(package);
  if (ci == nullptr || ribbonCode < RIBBON_PHOTO || ribbonCode > RIBBON_COLOR_P) return -1;
  int group = ribbonCode > RIBBON_COLOR ? ribbonCode - 1 : ribbonCode;
  int record = (package_slot(ci, ribbonCode) & 0x7F) + OPMEMO_GROUP_RECORDS * group;
  return record < OPMEMO_USER_RECORDS ? record : -1;
}
