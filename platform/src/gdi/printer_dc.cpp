// Device-context, brush, font and stock-object handles of the application
// side.
#include "printer_dc.h"

#include "engine_objects.h"
#include "win/winbase.h"
#include "win/winerror.h"
#include "win/winspool.h"

namespace k72::gdi {
namespace {

HandleTable<PrinterDC>& dcs() {
  static HandleTable<PrinterDC> t(0x7000);
  return t;
}

// A brush (its colour) or a font (its LOGFONTW).
struct GdiObject {
  bool is_font = false;
  COLORREF color = 0;
  LOGFONTW font{};
};

HandleTable<GdiObject>& objects() {
  static HandleTable<GdiObject> t(0x9000);
  return t;
}

// Stock objects are fixed small values; they are never deleted.
constexpr uintptr_t kStockBase = 0x100;
constexpr COLORREF kStockColors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                     RGB(0, 0, 0)};

bool is_stock(HGDIOBJ h) {
  auto v = reinterpret_cast<uintptr_t>(h);
  return v >= kStockBase && v <= kStockBase + DEFAULT_GUI_FONT;
}

HGDIOBJ stock(int i) { return reinterpret_cast<HGDIOBJ>(kStockBase + static_cast<uintptr_t>(i)); }

}  // namespace

PrinterDC::~PrinterDC() {
  if (hprinter) ClosePrinter(hprinter);
}

HDC add_dc(std::unique_ptr<PrinterDC> dc) { return reinterpret_cast<HDC>(dcs().add(std::move(dc))); }

PrinterDC* find_dc(HDC hdc) {
  PrinterDC* dc = dcs().find(reinterpret_cast<uintptr_t>(hdc));
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

bool delete_dc(HDC hdc) { return dcs().erase(reinterpret_cast<uintptr_t>(hdc)); }

bool brush_color(HGDIOBJ brush, COLORREF* color) {
  auto v = reinterpret_cast<uintptr_t>(brush);
  if (v >= kStockBase && v < kStockBase + std::size(kStockColors)) {
    *color = kStockColors[v - kStockBase];
    return true;
  }
  GdiObject* o = objects().find(v);
  if (!o || o->is_font) return false;
  *color = o->color;
  return true;
}

bool font_of(HGDIOBJ font, LOGFONTW* out) {
  GdiObject* o = objects().find(reinterpret_cast<uintptr_t>(font));
  if (!o || !o->is_font) return false;
  *out = o->font;
  return true;
}

}  // namespace k72::gdi

using namespace k72::gdi;

extern "C" {

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto o = std::make_unique<GdiObject>();
  o->color = color & 0x00FFFFFF;
  return reinterpret_cast<HBRUSH>(objects().add(std::move(o)));
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_unique<GdiObject>();
  o->is_font = true;
  o->font = *lplf;
  return reinterpret_cast<HFONT>(objects().add(std::move(o)));
}

HGDIOBJ WINAPI GetStockObject(int i) {
  if ((i >= 0 && i <= NULL_BRUSH) || i == DEFAULT_GUI_FONT) return stock(i);
  return nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  if (is_stock(ho)) return TRUE;
  return objects().erase(reinterpret_cast<uintptr_t>(ho)) ? TRUE : FALSE;
}

// Selecting a font replaces the font, anything else the brush; the old one
// (a stock object for the defaults) is returned.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return nullptr;
  LOGFONTW lf;
  bool default_font = h == stock(DEFAULT_GUI_FONT);
  if (default_font || font_of(h, &lf)) {
    HGDIOBJ old = dc->font ? dc->font : stock(DEFAULT_GUI_FONT);
    dc->font = default_font ? nullptr : h;
    return old;
  }
  COLORREF c;
  if (h != stock(NULL_BRUSH) && !brush_color(h, &c)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ old = dc->brush ? dc->brush : stock(WHITE_BRUSH);
  dc->brush = h;
  return old;
}

}  // extern "C"
