// Printing a pattern image: the printer data marked for the driver's
// test-pattern mode, the bitmap sent as one page, and the wait until the
// job is in the queue.
#include "k72/clock.h"
#include "pages.h"
#include "pattern_image.h"
#include "printer_exchange.h"
#include "settings_readers.h"

namespace {

constexpr DWORD kQueuePollMs = 2000;

void set_dword(HANDLE printer, LPCWSTR name, DWORD value) {
  SetPrinterDataExW(printer, K72_PRINTER_DATA_KEY, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value);
}

// True while the job of that id is still known to the queue.
bool job_exists(HANDLE printer, DWORD id) {
  DWORD needed = 0;
  GetJobW(printer, id, 1, nullptr, 0, &needed);
  return needed != 0;
}

}  // namespace

int print_pattern_image(LPCWSTR printerName, const Uidata* p, DWORD ncaBd, LPCWSTR docName) {
  if (!g_pattern.bits || !printerName || !p) return 0;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &all)) {
    MessageBoxW(nullptr, u"Can not Open Printer", u"Error", MB_OK);
    return 0;
  }
  PRINTER_INFO_2W* info = read_printer_info2(printer);
  if (!info) {
    MessageBoxW(nullptr, u"MALLOC ERROR", u"Error", MB_OK);
    ClosePrinter(printer);
    return 0;
  }
  // The driver prints this job in test-pattern mode, for the whole disc.
  set_dword(printer, SV_NCA_BD, ncaBd);
  set_dword(printer, SV_OUTSIDE_DIAMETER, PATTERN_SIZE);
  set_dword(printer, SV_INSIDE_DIAMETER, PATTERN_INSIDE_DIAMETER);
  WCHAR package[SD_COLOR_PACKAGE_BYTES / sizeof(WCHAR)] = {};
  lstrcpynW(package, p->colour_package, SD_COLOR_PACKAGE_BYTES / sizeof(WCHAR));
  SetPrinterDataExW(printer, K72_PRINTER_DATA_KEY, SV_COLOR_PACKAGE, REG_EXPAND_SZ, reinterpret_cast<LPBYTE>(package),
                    SD_COLOR_PACKAGE_BYTES);

  int printed = 0;
  DWORD job = 0;
  if (HDC dc = CreateDCW(info->pDriverName, info->pPrinterName, info->pPortName, nullptr)) {
    DOCINFOW doc{sizeof(DOCINFOW), docName, nullptr, nullptr, 0};
    int id = StartDocW(dc, &doc);
    if (id > 0) {
      job = static_cast<DWORD>(id);
      bool ok = StartPage(dc) > 0 &&
                StretchDIBits(dc, 0, 0, PATTERN_SIZE, PATTERN_SIZE, 0, 0, PATTERN_SIZE, PATTERN_SIZE, g_pattern.bits,
                              &g_pattern.info, DIB_RGB_COLORS, SRCCOPY) > 0;
      ok = EndPage(dc) > 0 && ok;
      printed = EndDoc(dc) > 0 && ok;
    }
    DeleteDC(dc);
  }
  LocalFree(info);
  // Until the job has reached the queue; a job already gone ends the wait.
  while (printed) {
    PRINTER_INFO_2W* now = read_printer_info2(printer);
    DWORD jobs = now ? now->cJobs : 0;
    if (now) LocalFree(now);
    if (jobs != 0 || !job_exists(printer, job)) break;
    Sleep(k72::poll_period_ms(kQueuePollMs));
  }
  ClosePrinter(printer);
  return printed;
}

int print_colour_adjust_chart(Uidata* p, int ribbonCode) {
  return p ? draw_color_adjust_image(ribbonCode, p, p->devName) : 0;
}
