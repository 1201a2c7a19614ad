// Document and printer events: before a document starts, note in the
// printer data whether it goes to a file or to the printer.
#include "document_output.h"
#include "k72b_ui.h"
#include "oplog.h"
#include "settings_store.h"
#include "von.h"

// 1 when the output names a file, 0 for the printer or a port.
static DWORD file_out_flag(const DOCINFOW* doc) { return doc ? output_is_file(doc->lpszOutput) : 0; }

K72_EXPORT INT WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC /*hdc*/, INT iEsc, ULONG cbIn, PVOID pvIn,
                                       ULONG /*cbOut*/, PVOID /*pvOut*/) {
  LPCWSTR key = printer_key_of_handle(hPrinter);
  if (iEsc != DOCUMENTEVENT_STARTDOCPRE) return DOCUMENTEVENT_SUCCESS;
  const DOCINFOW* doc = nullptr;
  if (pvIn && cbIn >= sizeof(void*)) doc = *static_cast<DOCINFOW* const*>(pvIn);
  DWORD flag = file_out_flag(doc);
  Uidata* p = key ? UID_GetNodeAddress(key) : nullptr;
  if (p == nullptr || p->name_at_size_query[0] == 0) {
    log_line(0, K72_LOG_TAG, u"FileOut not written: no printer name remembered");
    return DOCUMENTEVENT_SUCCESS;
  }
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(p->name_at_size_query, &printer, &defaults)) {
    log_line_d(0, K72_LOG_TAG, u"FileOut not written, open failed", static_cast<int>(GetLastError()));
    return DOCUMENTEVENT_SUCCESS;
  }
  DWORD rc = SetPrinterDataW(printer, const_cast<LPWSTR>(SV_FILE_OUT), REG_DWORD, reinterpret_cast<LPBYTE>(&flag),
                             sizeof(flag));
  if (rc != ERROR_SUCCESS) log_line_d(0, K72_LOG_TAG, u"FileOut not written", static_cast<int>(rc));
  ClosePrinter(printer);
  return DOCUMENTEVENT_SUCCESS;
}

K72_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD /*Flags*/, LPARAM /*lParam*/) {
  log_line_w(0, K72_LOG_TAG, u"DrvPrinterEvent", pPrinterName ? pPrinterName : u"");
  log_line_d(0, K72_LOG_TAG, u"DrvPrinterEvent event", DriverEvent);
  return TRUE;
}
