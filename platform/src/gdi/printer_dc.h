// The device contexts of printers as the application side sees them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win/wingdi.h"
#include "win/winddi.h"

namespace k72::gdi {

using DocumentEventFn = INT(WINAPI*)(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID);

struct PrinterDC {
  bool info_only = false;
  std::u16string printer;
  HANDLE hprinter = nullptr;     // the application's own handle on the queue
  DocumentEventFn document_event = nullptr;  // of the driver's printer interface DLL
  std::vector<uint8_t> devmode;  // as given to the driver, recorded in the job
  GDIINFO gdiinfo{};
  DEVINFO devinfo{};
  bool in_doc = false, in_page = false;
  bool broken = false;  // a write into the job failed; the document can only end
  uint32_t job_id = 0;
  std::vector<std::vector<uint8_t>> pending;  // escape records made before StartDoc
  int stretch_mode = BLACKONWHITE;
  HGDIOBJ brush = nullptr;  // null: the white stock brush
  HGDIOBJ font = nullptr;   // null: the default font
  COLORREF text_color = RGB(0, 0, 0), bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  ~PrinterDC();
};

HDC add_dc(std::unique_ptr<PrinterDC> dc);
PrinterDC* find_dc(HDC hdc);  // null with ERROR_INVALID_HANDLE
bool delete_dc(HDC hdc);

// Brushes: the colour of a solid or stock brush; false for the null brush
// or an unknown handle.
bool brush_color(HGDIOBJ brush, COLORREF* color);
// The LOGFONTW of a font made by CreateFontIndirectW.
bool font_of(HGDIOBJ font, LOGFONTW* out);

}  // namespace k72::gdi
