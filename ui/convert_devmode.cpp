// Devmode conversion for the spooler; the first conversion of a process
// seeds the printer's settings.
#include "k72b_ui.h"
#include "seed_defaults.h"

// Seeds the printer's settings store and the record's current medium.
static int seed_printer(LPCWSTR printerName, Uidata* p) {
  // The call works on a copy of the medium, which goes back into the record only after success;
  // the paper size is handed over by pointer instead.
  MediaMM mm = {p->cur_media.outsideDiameter, p->cur_media.outsideDiameter80, p->cur_media.insideDiameter,
                p->cur_media.diskWidth, p->cur_media.diskHeight};
  if (!set_default_registry(printerName, &mm, &p->paper_x, &p->paper_y)) return 0;
  p->cur_media.outsideDiameter = mm.outsideDiameter;
  p->cur_media.outsideDiameter80 = mm.outsideDiameter80;
  p->cur_media.insideDiameter = mm.insideDiameter;
  p->cur_media.diskWidth = mm.diskWidth;
  p->cur_media.diskHeight = mm.diskHeight;
  return 1;
}

K72_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                         DWORD fMode) {
  Uidata* p = UID_GetNodeAddress(pPrinterName);
  // The flag is set only when seeding worked, so a failed attempt is repeated at the next
  // conversion. After one success no other printer is seeded in this process.
  if (p && !f_defaults_seeded && seed_printer(pPrinterName, p)) f_defaults_seeded = 1;

  DWORD result = ConvertDevmodeRequest(pdmIn, pdmOut, pcbNeeded, fMode);
  if (result != CDM_RESULT_NOT_HANDLED) return result == CDM_RESULT_TRUE;
  // Only a request for the driver's defaults goes on from here, as it needs the device description
  // to fill the devmode.
  if (fMode != CDM_DRIVER_DEFAULT) return FALSE;

  HANDLE printer = nullptr;
  if (!OpenPrinterW(pPrinterName, &printer, nullptr)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  PDEVICEDESCRIPTION pDD = GetPrinterDeviceDescription(printer, nullptr);
  ClosePrinter(printer);
  if (pDD == nullptr) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  FormInfo form;
  SetDefaultDevmode(pPrinterName, pDD, reinterpret_cast<PPRINTERDEVMODE>(pdmOut), &form);
  // The description comes from a cache and is given back only after SetDefaultDevmode has read it.
  ReleaseCachedDeviceDescription(pDD);
  *pcbNeeded = sizeof(PrinterDevmode);
  return TRUE;
}
