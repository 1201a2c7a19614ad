// Printer interface DLLs in the application's process: document events
// around each device context's documents and pages, and the devmode
// requests of DocumentPropertiesW.
#include "printer_interface.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "win/winbase.h"
#include "win/winddiui.h"
#include "win/winerror.h"
#include "win/winspool.h"

namespace k72::gdi {

namespace {

using DocumentEventFn = INT(WINAPI*)(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID);

std::u16string config_file_of(HANDLE printer) {
  DWORD needed = 0;
  if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return {};
  std::vector<BYTE> buf(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buf.data(), needed, &needed)) return {};
  auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buf.data());
  return info->pConfigFile ? info->pConfigFile : u"";
}

}  // namespace

HMODULE printer_interface_of(HANDLE printer) {
  std::u16string path = config_file_of(printer);
  if (path.empty()) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }
  static std::mutex lock;
  static std::map<std::u16string, HMODULE> loaded;
  std::lock_guard<std::mutex> hold(lock);
  if (auto it = loaded.find(path); it != loaded.end()) return it->second;
  HMODULE module = LoadLibraryW(path.c_str());
  if (module) loaded.emplace(path, module);
  return module;
}

int document_event(PrinterDC& dc, HDC hdc, int event, ULONG cb_in, PVOID in) {
  if (!dc.ui_module) return DOCUMENTEVENT_SUCCESS;
  auto fn = reinterpret_cast<DocumentEventFn>(reinterpret_cast<void*>(GetProcAddress(dc.ui_module, "DrvDocumentEvent")));
  if (!fn) return DOCUMENTEVENT_SUCCESS;
  return fn(dc.hprinter, hdc, event, cb_in, in, 0, nullptr);
}

}  // namespace k72::gdi

extern "C" {

// The devmode requests of an application, answered by the printer interface
// DLL without a sheet: the size of its devmode (fMode 0), or its devmode
// (DM_OUT_BUFFER), merged with the caller's (DM_IN_BUFFER). A dialog
// (DM_IN_PROMPT) is the printing preferences' job (k72prefs).
LONG WINAPI DocumentPropertiesW(HWND, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                PDEVMODEW pDevModeInput, DWORD fMode) {
  if (!hPrinter) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  if (fMode & DM_IN_PROMPT) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  if ((fMode & DM_OUT_BUFFER) && !pDevModeOutput) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  HMODULE ui = k72::gdi::printer_interface_of(hPrinter);
  if (!ui) return -1;
  auto sheets = reinterpret_cast<PFNPROPSHEETUI>(reinterpret_cast<void*>(GetProcAddress(ui, "DrvDocumentPropertySheets")));
  if (!sheets) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return -1;
  }
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = hPrinter;
  header.pszPrinterName = pDeviceName;
  header.pdmIn = (fMode & DM_IN_BUFFER) ? pDevModeInput : nullptr;
  header.pdmOut = (fMode & DM_OUT_BUFFER) ? pDevModeOutput : nullptr;
  header.fMode = fMode;
  return sheets(nullptr, reinterpret_cast<LPARAM>(&header));
}

}  // extern "C"
