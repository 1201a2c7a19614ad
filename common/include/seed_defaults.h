// Seeding of a printer's settings at its first devmode conversion.
#pragma once

#include "win/windows.h"

// The user interface's current medium in whole millimetres.
struct MediaMM {
  LONG outsideDiameter;
  LONG outsideDiameter80;
  LONG insideDiameter;
  LONG diskWidth;
  LONG diskHeight;
};

// Opens the printer with full access (failure: returns 0, nothing seeded).
// When its data has no "OutsideDiameter" yet, *paper_x and *paper_y become
// cur_media's current outside diameter. Then reads with get_printer_dword,
// writing each absent value's default: "FileOut", the five lengths (each
// stored into cur_media converted to millimetres), "AdjustCyan",
// "AdjustMagenta", "AdjustYellow", "AdjustBlack", "ICMIntent", "NCopies".
// Returns 1.
int set_default_registry(LPCWSTR printerName, MediaMM* cur_media, LONG* paper_x, LONG* paper_y);
