// The device contexts of the application side: printers (drawing recorded
// into the job) and memory device contexts (drawing into a DIB section at
// once); and the objects selected into them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win/wingdi.h"
#include "win/winddi.h"

namespace k72::gdi {

using DocumentEventFn = INT(WINAPI*)(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID);

// A brush, pen, font or bitmap behind an HGDIOBJ.
struct GdiObject {
  enum Kind { kBrush, kPen, kFont, kBitmap } kind = kBrush;
  COLORREF color = 0;  // brush, pen
  bool null = false;   // a null brush or pen draws nothing
  LONG width = 1;      // pen width in pixels (cosmetic pens 1)
  LOGFONTW font{};
  // A DIB section: 24-bit rows of `stride` bytes, bottom-up when the
  // header's height is positive.
  BITMAPINFOHEADER header{};
  size_t stride = 0;
  std::unique_ptr<uint8_t[]> bits;
};

struct PrinterDC {
  bool info_only = false;
  bool memory = false;  // a memory device context: draws into `bitmap` at once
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
  HGDIOBJ pen = nullptr;    // null: the black stock pen
  HGDIOBJ bitmap_handle = nullptr;    // memory device contexts: the selected bitmap
  std::shared_ptr<GdiObject> bitmap;  // kept while selected, even when deleted meanwhile
  COLORREF text_color = RGB(0, 0, 0), bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  UINT text_align = TA_LEFT | TA_TOP;
  POINT origin{0, 0};  // viewport origin: device point of logical (0, 0)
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
// A pen's colour and width; false for the null pen or an unknown handle.
bool pen_of(HGDIOBJ pen, COLORREF* color, LONG* width);

// The surface of a memory device context's selected bitmap; false when
// none is selected.
bool memory_surface(PrinterDC& dc, SURFOBJ* out);

// TextOutW's work: the text at the logical point by the context's
// alignment, drawn at once (memory, clipped to `clip` in logical units when
// given) or recorded into the page (unclipped).
bool text_out(PrinterDC& dc, int x, int y, const std::u16string& text, const RECT* clip);
// The selected font with its height resolved (0: 12 points).
LOGFONTW resolved_font(const PrinterDC& dc);

}  // namespace k72::gdi
