// The setdata tool's dialog: the printer list, the setdata name, the two
// operation buttons, the list of results, the status line, the close
// question.
#include <atomic>
#include <initializer_list>

#include "k72setdata.h"
#include "local_printers.h"

#define SETDATA_COLUMN_ITEM_WIDTH 200
#define SETDATA_COLUMN_RESULT_WIDTH 100

namespace {

// An operation is running: the controls that start one are disabled, and
// so is closing, which would leave the queue in direct printing.
std::atomic<bool> g_sdBusy{false};

void add_column(HWND list, int index, LPCWSTR text, int width) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<LPWSTR>(text);
  column.cx = width;
  k72_lv_insert_column(list, index, &column);
}

void fill_printers(HWND dlg) {
  HWND combo = GetDlgItem(dlg, IDC_SD_PRINTER);
  DWORD count = 0;
  PRINTER_INFO_2W* printers = enum_local_printers(&count);
  for (DWORD i = 0; i < count; ++i)
    if (is_k72_queue_name(printers[i].pPrinterName))
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(printers[i].pPrinterName));
  if (printers != nullptr) LocalFree(printers);
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

void start_operation(HWND dlg, LPTHREAD_START_ROUTINE operation) {
  if (g_sdBusy) return;
  g_sdBusy = true;
  enable_setdata_controls(dlg, FALSE);
  HANDLE thread = CreateThread(nullptr, 0, operation, dlg, 0, nullptr);
  if (thread == nullptr) {
    g_sdBusy = false;
    enable_setdata_controls(dlg, TRUE);
    return;
  }
  CloseHandle(thread);
}

}  // namespace

void set_status(HWND dlg, LPCWSTR text) { SetDlgItemTextW(dlg, IDC_SD_STATUS, text); }

// Close is enabled last: once it is, the operation has ended.
void enable_setdata_controls(HWND dlg, BOOL enable) {
  if (enable) g_sdBusy = false;
  for (int id : {IDC_SD_LIST, IDC_SD_LOAD, IDC_SD_COMPARE, IDCANCEL}) EnableWindow(GetDlgItem(dlg, id), enable);
}

INT_PTR CALLBACK SetdataDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      g_sdBusy = false;
      HWND list = GetDlgItem(dlg, IDC_SD_LIST);
      k72_lv_set_ex_style(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
      add_column(list, 0, u"Item", SETDATA_COLUMN_ITEM_WIDTH);
      add_column(list, 1, u"Result", SETDATA_COLUMN_RESULT_WIDTH);
      fill_printers(dlg);
      WCHAR name[SETDATA_NAME_MAX + 1];
      if (find_setdata_name(SETDATA_FOLDER, name, SETDATA_NAME_MAX + 1)) SetDlgItemTextW(dlg, IDC_SD_NAME, name);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_SD_LOAD:
          start_operation(dlg, LoadSetdata);
          return TRUE;
        case IDC_SD_COMPARE:
          start_operation(dlg, CompareSetdata);
          return TRUE;
        case IDCANCEL:
          if (g_sdBusy) return TRUE;
          if (MessageBoxW(dlg, u"Are you sure?", u"This software is about to closing...", MB_YESNO) == IDYES)
            EndDialog(dlg, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

int setdata_main() {
  DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_SETDATA), nullptr, SetdataDlgProc, 0);
  return 0;
}
