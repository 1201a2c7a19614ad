// Device-context, brush and stock-object handles of the application side.
#include "printer_dc.h"

#include <map>
#include <mutex>

#include "win/winbase.h"
#include "win/winerror.h"
#include "win/winspool.h"

namespace k72::gdi {
namespace {

struct Tables {
  std::mutex lock;
  uintptr_t next = 0x7000;
  std::map<uintptr_t, std::unique_ptr<PrinterDC>> dcs;
  std::map<uintptr_t, COLORREF> brushes;
  std::map<uintptr_t, LOGFONTW> fonts;
};

Tables& tables() {
  static Tables t;
  return t;
}

// Stock brushes are fixed small values; they are never deleted.
constexpr uintptr_t kStockBase = 0x100;
constexpr COLORREF kStockColors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                     RGB(0, 0, 0)};

}  // namespace

PrinterDC::~PrinterDC() {
  if (hprinter) ClosePrinter(hprinter);
}

HDC add_dc(std::unique_ptr<PrinterDC> dc) {
  auto& t = tables();
  std::lock_guard guard(t.lock);
  uintptr_t id = t.next++;
  t.dcs[id] = std::move(dc);
  return reinterpret_cast<HDC>(id);
}

PrinterDC* find_dc(HDC hdc) {
  auto& t = tables();
  std::lock_guard guard(t.lock);
  auto it = t.dcs.find(reinterpret_cast<uintptr_t>(hdc));
  if (it == t.dcs.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

bool delete_dc(HDC hdc) {
  std::unique_ptr<PrinterDC> gone;
  auto& t = tables();
  std::lock_guard guard(t.lock);
  auto it = t.dcs.find(reinterpret_cast<uintptr_t>(hdc));
  if (it == t.dcs.end()) return false;
  gone = std::move(it->second);
  t.dcs.erase(it);
  return true;
}

bool brush_color(HGDIOBJ brush, COLORREF* color) {
  auto v = reinterpret_cast<uintptr_t>(brush);
  if (v >= kStockBase && v < kStockBase + std::size(kStockColors)) {
    *color = kStockColors[v - kStockBase];
    return true;
  }
  auto& t = tables();
  std::lock_guard guard(t.lock);
  auto it = t.brushes.find(v);
  if (it == t.brushes.end()) return false;
  *color = it->second;
  return true;
}

bool font_of(HGDIOBJ font, LOGFONTW* out) {
  auto& t = tables();
  std::lock_guard guard(t.lock);
  auto it = t.fonts.find(reinterpret_cast<uintptr_t>(font));
  if (it == t.fonts.end()) return false;
  *out = it->second;
  return true;
}

}  // namespace k72::gdi

using namespace k72::gdi;

extern "C" {

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto& t = tables();
  std::lock_guard guard(t.lock);
  uintptr_t id = t.next++;
  t.brushes[id] = color & 0x00FFFFFF;
  return reinterpret_cast<HBRUSH>(id);
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& t = tables();
  std::lock_guard guard(t.lock);
  uintptr_t id = t.next++;
  t.fonts[id] = *lplf;
  return reinterpret_cast<HFONT>(id);
}

HGDIOBJ WINAPI GetStockObject(int i) {
  if ((i >= 0 && i <= NULL_BRUSH) || i == DEFAULT_GUI_FONT) return reinterpret_cast<HGDIOBJ>(kStockBase + static_cast<uintptr_t>(i));
  return nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  auto v = reinterpret_cast<uintptr_t>(ho);
  if (v >= kStockBase && v <= kStockBase + DEFAULT_GUI_FONT) return TRUE;
  auto& t = tables();
  std::lock_guard guard(t.lock);
  return t.brushes.erase(v) || t.fonts.erase(v) ? TRUE : FALSE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return nullptr;
  LOGFONTW lf;
  if (font_of(h, &lf)) {
    HGDIOBJ old_font = dc->font;
    dc->font = h;
    return old_font ? old_font : reinterpret_cast<HGDIOBJ>(kStockBase + DEFAULT_GUI_FONT);
  }
  if (reinterpret_cast<uintptr_t>(h) == kStockBase + DEFAULT_GUI_FONT) {
    HGDIOBJ old_font = dc->font;
    dc->font = nullptr;
    return old_font ? old_font : h;
  }
  COLORREF c;
  bool null_brush = reinterpret_cast<uintptr_t>(h) == kStockBase + NULL_BRUSH;
  if (!null_brush && !brush_color(h, &c)) return nullptr;
  HGDIOBJ old = dc->brush ? dc->brush : GetStockObject(WHITE_BRUSH);
  dc->brush = h;
  return old;
}

}  // extern "C"
