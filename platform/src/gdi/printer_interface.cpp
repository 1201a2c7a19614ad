// Printer interface DLLs in the application's process: document events
// around each device context's documents and pages, and the devmode
// requests of DocumentPropertiesW.
#include "printer_interface.h"

#include <map>
#include <mutex>
#include <string>

#include "driver_host.h"
#include "win/winbase.h"
#include "win/winddiui.h"
#include "win/winerror.h"
#include "win/winspool.h"

namespace k72::gdi {

HMODULE printer_interface_of(HANDLE printer) {
  std::u16string path;
  if (uint32_t err = config_path_of(printer, &path); err || path.empty()) {
    SetLastError(err ? err : ERROR_UNKNOWN_PRINTER_DRIVER);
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

DocumentEventFn document_events_of(HANDLE printer) {
  HMODULE ui = printer_interface_of(printer);
  return ui ? reinterpret_cast<DocumentEventFn>(reinterpret_cast<void*>(GetProcAddress(ui, "DrvDocumentEvent")))
            : nullptr;
}

int document_event(PrinterDC& dc, HDC hdc, int event, ULONG cb_in, PVOID in) {
  return dc.document_event ? dc.document_event(dc.hprinter, hdc, event, cb_in, in, 0, nullptr) : DOCUMENTEVENT_SUCCESS;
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
