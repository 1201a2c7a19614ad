// The older printer-properties entry point: the device sheet through the
// common property-sheet service. Kept apart from the devmode headers, whose
// record of printer-data properties has the same name.
#include "host/sheet_host.h"
#include "win/windows.h"
#include "win/winddiui.h"

extern "C" LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);

K72_EXPORT BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  DWORD needed = 0;
  GetPrinterW(hPrinter, 4, nullptr, 0, &needed);
  auto* info = needed ? static_cast<PRINTER_INFO_4W*>(LocalAlloc(LPTR, needed)) : nullptr;
  if (info && !GetPrinterW(hPrinter, 4, reinterpret_cast<LPBYTE>(info), needed, &needed)) {
    LocalFree(info);
    info = nullptr;
  }
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof(header);
  header.hPrinter = hPrinter;
  header.pszPrinterName = info ? info->pPrinterName : nullptr;
  DWORD result = CPSUI_CANCEL;
  k72::sheet::run(hWnd, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result);
  if (info) LocalFree(info);
  return result == CPSUI_OK;
}
