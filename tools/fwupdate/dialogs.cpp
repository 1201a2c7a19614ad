// The updater's dialogs: the main dialog (route decision and firmware file
// at opening), the target printer dialog and the about box.
#include <cstring>
#include <vector>

#include "k72fwupdater.h"
#include "local_printers.h"
#include "tool_language.h"

#define FW_VERSION_REPLY 35
#define FW_REPLY_BUFFER 260

FwState g_fw;
FirmwareImage g_fwImage;

namespace {

// Combo-box position -> index in the printer enumeration.
std::vector<int> g_targetIndex;

INT_PTR CALLBACK TargetDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  HWND list = GetDlgItem(dlg, IDC_FW_TARGET_LIST);
  switch (msg) {
    case WM_INITDIALOG: {
      SendMessageW(list, CB_RESETCONTENT, 0, 0);
      g_targetIndex.clear();
      DWORD count = 0;
      PRINTER_INFO_2W* printers = enum_local_printers(&count);
      for (DWORD i = 0; i < count; ++i) {
        if (!is_k72_queue_name(printers[i].pPrinterName) || (printers[i].Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE))
          continue;
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(printers[i].pPrinterName));
        g_targetIndex.push_back(static_cast<int>(i));
      }
      if (printers != nullptr) LocalFree(printers);
      if (g_targetIndex.empty()) SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FW_NO_PRINTER));
      SendMessageW(list, CB_SETCURSEL, 0, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        int sel = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
        WCHAR text[256] = {};
        GetDlgItemTextW(dlg, IDC_FW_TARGET_LIST, text, 256);
        int index = -1;
        if (lstrcmpW(text, FW_NO_PRINTER) != 0 && sel >= 0 && sel < static_cast<int>(g_targetIndex.size()))
          index = g_targetIndex[static_cast<size_t>(sel)];
        EndDialog(dlg, index);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dlg, -1);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK AboutDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// The chosen printer's name and port by its enumeration index, the device
// context made for it. 0 when the printer is gone or has no context.
int take_printer(HWND dlg, int index, WCHAR* port, int cchPort) {
  DWORD count = 0;
  PRINTER_INFO_2W* printers = enum_local_printers(&count);
  int ok = 0;
  if (printers != nullptr && index >= 0 && static_cast<DWORD>(index) < count) {
    lstrcpynW(g_fw.printerName, printers[index].pPrinterName, 256);
    lstrcpynW(port, printers[index].pPortName ? printers[index].pPortName : u"", cchPort);
    g_fw.hdc = CreateDCW(nullptr, g_fw.printerName, nullptr, nullptr);
    ok = g_fw.hdc != nullptr;
  }
  if (printers != nullptr) LocalFree(printers);
  (void)dlg;
  return ok;
}

// The printer's version through the spooler; 1 when it answered.
int read_version(HWND dlg, const WCHAR* port) {
  BYTE reply[FW_REPLY_BUFFER] = {};
  if (!ExchangeWithPrinter(g_fw.printerName, reinterpret_cast<const BYTE*>("R010000"), 7, reply, FW_VERSION_REPLY,
                           nullptr))
    return 0;
  SetDlgItemTextW(dlg, IDC_FW_NAME, g_fw.printerName);
  SetDlgItemTextW(dlg, IDC_FW_PORT, port);
  WCHAR version[16];
  wsprintfW(version, u"%C%C.%C%C", reply[2], reply[3], reply[4], reply[5]);
  SetDlgItemTextW(dlg, IDC_FW_VERSION, version);
  return 1;
}

// The serial route when the user takes it; 0 quits.
int decide_serial(HWND dlg) {
  if (!OpenSerialPort(1)) {
    MessageBoxW(dlg, u"Not found K-72 Disc Label Printer!", FW_ERROR_CAPTION, MB_OK | MB_ICONERROR);
    return 0;
  }
  CloseSerialPort();
  if (MessageBoxW(dlg, fw_text(FWT_USE_COM), FW_INFO_CAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    MessageBoxW(dlg, u"Not found K-72 Disc Label Printer!", FW_ERROR_CAPTION, MB_OK | MB_ICONERROR);
    return 0;
  }
  SetDlgItemTextW(dlg, IDC_FW_NAME, u"K-72 Disc Label Printer");
  SetDlgItemTextW(dlg, IDC_FW_PORT, u"COM1");
  g_fw.route = FW_ROUTE_SERIAL;
  return 1;
}

// The first ".mot" file in the program's folder, loaded; OK is enabled
// only with a valid image.
void find_firmware(HWND dlg) {
  WCHAR folder[MAX_PATH];
  lstrcpynW(folder, g_fw.programPath, MAX_PATH);
  int cut = -1;
  for (int i = 0; folder[i]; ++i)
    if (folder[i] == u'\\' || folder[i] == u'/') cut = i;
  folder[cut + 1] = 0;  // drive and directory, with the separator
  WCHAR pattern[MAX_PATH];
  wsprintfW(pattern, u"%s*.mot", folder);
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) {
    EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
    MessageBoxW(dlg, u"Not found K-72 firmware File!", FW_ERROR_CAPTION, MB_OK | MB_ICONERROR);
    return;
  }
  FindClose(find);
  WCHAR path[MAX_PATH];
  wsprintfW(path, u"%s%s", folder, found.cFileName);
  if (LoadFirmwareImage(path, &g_fwImage) != 0) {
    g_fwImage.valid = 0;
    EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
    return;
  }
  g_fwImage.valid = 1;
  // The revision: characters 9-11 and 12-13 of the file name.
  WCHAR revision[8] = {};
  const WCHAR* name = found.cFileName;
  int n = lstrlenW(name);
  int r = 0;
  for (int i = 8; i < 13 && i < n; ++i) {
    if (i == 11) revision[r++] = u'.';
    revision[r++] = name[i];
  }
  WCHAR text[512];
  wsprintfW(text, fw_text(FWT_NEW_REVISION), revision,
            fw_text(g_fw.route == FW_ROUTE_PRINTER ? FWT_CLICK_OK : FWT_CLICK_OK_COM));
  SetDlgItemTextW(dlg, IDC_FW_MESSAGE, text);
  EnableWindow(GetDlgItem(dlg, IDOK), TRUE);
}

}  // namespace

int ChooseTargetPrinter(HWND owner) {
  return static_cast<int>(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_FW_TARGET), owner, TargetDlgProc, 0));
}

INT_PTR CALLBACK FwMainDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      g_fwJapanese = tool_language_is_japanese();
      if (HMENU menu = GetSystemMenu(dlg, FALSE)) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, IDM_FW_ABOUT, u"&About K72FWUpdater...");
      }
      g_fw.route = FW_ROUTE_PRINTER;
      g_fw.completed = 0;
      g_fw.printerIndex = ChooseTargetPrinter(dlg);
      WCHAR port[MAX_PATH] = {};
      int reached = g_fw.printerIndex >= 0 && take_printer(dlg, g_fw.printerIndex, port, MAX_PATH) &&
                    read_version(dlg, port);
      if (!reached && !decide_serial(dlg)) {
        EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
      find_firmware(dlg);
      if (g_fwJapanese) {
        SetDlgItemTextW(dlg, IDC_FW_NAME_LABEL, fw_text(FWT_LABEL_NAME));
        SetDlgItemTextW(dlg, IDC_FW_PORT_LABEL, fw_text(FWT_LABEL_PORT));
        SetDlgItemTextW(dlg, IDC_FW_VERSION_LABEL, fw_text(FWT_LABEL_VERSION));
      }
      SendDlgItemMessageW(dlg, IDC_FW_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
      SendDlgItemMessageW(dlg, IDC_FW_PROGRESS, PBM_SETPOS, 0, 0);
      return TRUE;
    }
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == IDM_FW_ABOUT) {
        DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_FW_ABOUT), dlg, AboutDlgProc, 0);
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          RunUpdate(dlg);
          return TRUE;
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

int fwupdater_main(LPCWSTR programPath) {
  std::memset(&g_fw, 0, sizeof(g_fw));
  lstrcpynW(g_fw.programPath, programPath, MAX_PATH);
  g_fw.printerIndex = -1;
  DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_FW_MAIN), nullptr, FwMainDlgProc, 0);
  if (g_fw.hdc != nullptr) DeleteDC(g_fw.hdc);
  g_fw.hdc = nullptr;
  return 0;
}
