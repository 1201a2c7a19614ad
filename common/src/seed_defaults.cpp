/*
 * Opens a printer and reads its settings through get_printer_dword, which writes the given default
 * wherever no usable value is stored, so a call whose result is dropped still seeds the printer's
 * data. The disk lengths are stored in dots and handed back through cur_media in millimetres.
 */
#include "seed_defaults.h"

#include <initializer_list>

#include "settings_readers.h"
#include "settings_store.h"
#include "units.h"

int set_default_registry(LPCWSTR printerName, MediaMM* cur_media, LONG* paper_x, LONG* paper_y) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults)) return 0;

  // This probe has to come before the loop below, which stores a missing outside diameter and
  // overwrites the one in cur_media. The paper size is thus the caller's own diameter, and stays
  // untouched when the probe succeeds.
  DWORD type = REG_NONE;
  DWORD needed = 0;
  DWORD value = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(SV_OUTSIDE_DIAMETER), &type, reinterpret_cast<LPBYTE>(&value),
                      sizeof(value), &needed) != ERROR_SUCCESS) {
    *paper_x = cur_media->outsideDiameter;
    *paper_y = cur_media->outsideDiameter;
  }

  get_printer_dword(printer, SV_FILE_OUT, 0);
  struct {
    LPCWSTR name;
    DWORD dots;
    LONG* mm;
  } lengths[] = {
      {SV_OUTSIDE_DIAMETER, SD_OUTSIDE_DIAMETER, &cur_media->outsideDiameter},
      {SV_OUTSIDE_DIAMETER80, SD_OUTSIDE_DIAMETER80, &cur_media->outsideDiameter80},
      {SV_INSIDE_DIAMETER, SD_INSIDE_DIAMETER, &cur_media->insideDiameter},
      {SV_DISK_WIDTH, SD_DISK_WIDTH, &cur_media->diskWidth},
      {SV_DISK_HEIGHT, SD_DISK_HEIGHT, &cur_media->diskHeight},
  };
  for (auto& l : lengths) *l.mm = dots_to_mm(static_cast<int>(get_printer_dword(printer, l.name, l.dots)));
  for (LPCWSTR adjust : {SV_ADJUST_CYAN, SV_ADJUST_MAGENTA, SV_ADJUST_YELLOW, SV_ADJUST_BLACK})
    get_printer_dword(printer, adjust, SD_ADJUST);
  get_printer_dword(printer, SV_ICM_INTENT, ICM_PERCEPTUAL);
  get_printer_dword(printer, SV_NCOPIES, SD_NCOPIES);
  ClosePrinter(printer);
  return 1;
}
