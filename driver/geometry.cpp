// The disc geometry from the printer data: the page is the outer diameter
// square.
#include <vector>

#include "k72b_dr.h"
#include "settings_readers.h"
#include "trace.h"

namespace {
constexpr DWORD kDefaultOutsideDiameter = 1890;
constexpr DWORD kDefaultInsideDiameter = 331;
constexpr DWORD kDefaultOutsideDiameter80 = 1260;

// Level-2 printer information of a handle, or an empty buffer.
std::vector<BYTE> printer_info_2(HANDLE hPrinter) {
  DWORD needed = 0;
  GetPrinterW(hPrinter, 2, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buf(needed);
  if (!GetPrinterW(hPrinter, 2, buf.data(), needed, &needed)) return {};
  return buf;
}
}  // namespace

void get_register_standard_data(PPDEV pPDev) {
  EngAcquireSemaphore(PrinterDataSemaphore);
  std::vector<BYTE> info = printer_info_2(pPDev->hPrinter);
  if (!info.empty()) {
    auto* pi2 = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE hData = nullptr;
    // A user without administrative rights still reads the geometry; only
    // the seeding of missing values needs full access.
    if (OpenPrinterW(pi2->pPrinterName, &hData, &defaults) || OpenPrinterW(pi2->pPrinterName, &hData, nullptr)) {
      pPDev->OutsideDiameter = get_printer_dword(hData, u"OutsideDiameter", kDefaultOutsideDiameter);
      pPDev->InsideDiameter = get_printer_dword(hData, u"InsideDiameter", kDefaultInsideDiameter);
      pPDev->OutsideDiameter80 = get_printer_dword(hData, u"OutsideDiameter80", kDefaultOutsideDiameter80);
      ClosePrinter(hData);
    } else {
      trace_text("get_register_standard_data: OpenPrinter failed");
    }
  } else {
    trace_text("get_register_standard_data: GetPrinter failed");
  }
  EngReleaseSemaphore(PrinterDataSemaphore);
}
