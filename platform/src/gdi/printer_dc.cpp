// Device-context, brush, font and stock-object handles of the application
// side.
#include "printer_dc.h"

#include <cstring>
#include <new>

#include "engine_objects.h"
#include "k72/gdi_render.h"
#include "win/winbase.h"
#include "win/winerror.h"
#include "win/winspool.h"

namespace k72::gdi {
namespace {

// A function-local static is built on first use, so the table is ready even if another file's
// static initialiser asks for it.
HandleTable<PrinterDC>& dcs() {
  static HandleTable<PrinterDC> t(0x7000);
  return t;
}

using ObjectTable = HandleTable<GdiObject, std::shared_ptr<GdiObject>>;

// Holds shared pointers, so an object that a call is working on, or a bitmap selected into a
// context, stays alive when its handle is deleted.
ObjectTable& objects() {
  static ObjectTable t(0x9000);
  return t;
}

// Stock objects are fixed small values; they are never deleted.
constexpr uintptr_t kStockBase = 0x100;
// In the order of the stock brush numbers, from WHITE_BRUSH at 0 to BLACK_BRUSH at 4, because
// brush_color uses the number as the index.
constexpr COLORREF kStockColors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                     RGB(0, 0, 0)};
// The bitmap a memory device context starts with (it draws nothing).
constexpr int kStockBitmap = 0x40;

// Tests the range only, 0x100 to 0x140, which also holds values that belong to no stock object.
// Callers that need a particular one compare further.
bool is_stock(HGDIOBJ h) {
  auto v = reinterpret_cast<uintptr_t>(h);
  return v >= kStockBase && v <= kStockBase + kStockBitmap;
}

// Turns a stock number into its handle: BLACK_PEN, 7, becomes 0x107.
HGDIOBJ stock(int i) { return reinterpret_cast<HGDIOBJ>(kStockBase + static_cast<uintptr_t>(i)); }

}  // namespace

// The context owns its printer handle and closes it when it is destroyed.
PrinterDC::~PrinterDC() {
  if (hprinter) ClosePrinter(hprinter);
}

HDC add_dc(std::unique_ptr<PrinterDC> dc) { return reinterpret_cast<HDC>(dcs().add(std::move(dc))); }

PrinterDC* find_dc(HDC hdc) {
  // The context still belongs to the table, so the pointer must not be kept past delete_dc. The
  // last error is set on failure, which lets callers simply return.
  PrinterDC* dc = dcs().find(reinterpret_cast<uintptr_t>(hdc));
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

bool delete_dc(HDC hdc) { return dcs().erase(reinterpret_cast<uintptr_t>(hdc)); }

bool brush_color(HGDIOBJ brush, COLORREF* color) {
  auto v = reinterpret_cast<uintptr_t>(brush);
  // Stock brushes are answered from the array: LTGRAY_BRUSH is 0x101, index 1, so RGB(192, 192,
  // 192). NULL_BRUSH, number 5, lies just past the array and gets no colour here.
  if (v >= kStockBase && v < kStockBase + std::size(kStockColors)) {
    *color = kStockColors[v - kStockBase];
    return true;
  }
  std::shared_ptr<GdiObject> o = objects().share(v);
  // A null brush gives the same answer as a wrong handle. No error is set, and *color is left
  // alone.
  if (!o || o->kind != GdiObject::kBrush || o->null) return false;
  *color = o->color;
  return true;
}

bool font_of(HGDIOBJ font, LOGFONTW* out) {
  std::shared_ptr<GdiObject> o = objects().share(reinterpret_cast<uintptr_t>(font));
  // Accepts font objects only; on false *out is unchanged and the caller has to supply a font.
  if (!o || o->kind != GdiObject::kFont) return false;
  *out = o->font;
  return true;
}

bool pen_of(HGDIOBJ pen, COLORREF* color, LONG* width) {
  // The two visible stock pens are not in the object table and are answered by value, with a width
  // of 1. NULL_PEN is not among them, so it does not get a colour here.
  if (pen == stock(WHITE_PEN) || pen == stock(BLACK_PEN)) {
    *color = pen == stock(WHITE_PEN) ? RGB(255, 255, 255) : RGB(0, 0, 0);
    *width = 1;
    return true;
  }
  std::shared_ptr<GdiObject> o = objects().share(reinterpret_cast<uintptr_t>(pen));
  if (!o || o->kind != GdiObject::kPen || o->null) return false;
  *color = o->color;
  *width = o->width;
  return true;
}

bool memory_surface(PrinterDC& dc, SURFOBJ* out) {
  // Returns before *out is written, so the caller's surface is only valid after true.
  if (!dc.memory || !dc.bitmap) return false;
  const GdiObject& b = *dc.bitmap;
  LONG height = b.header.biHeight < 0 ? -b.header.biHeight : b.header.biHeight;
  *out = SURFOBJ{};
  out->sizlBitmap = SIZEL{b.header.biWidth, height};
  out->cjBits = static_cast<ULONG>(b.stride * static_cast<size_t>(height));
  // The surface borrows the bits; the context's shared pointer to the bitmap is what keeps them
  // alive.
  out->pvBits = b.bits.get();
  bool bottom_up = b.header.biHeight > 0;
  // A positive height means that the bottom row is stored first. The top row is then the last one
  // in memory and the step is negative: with 3 rows and a stride of 12, pvScan0 is bits + 24 and
  // lDelta is -12, so walking down the picture visits 24, 12 and 0.
  out->pvScan0 = bottom_up ? b.bits.get() + b.stride * static_cast<size_t>(height - 1) : b.bits.get();
  out->lDelta = bottom_up ? -static_cast<LONG>(b.stride) : static_cast<LONG>(b.stride);
  // Can be fixed because CreateDIBSection accepts 24-bit bitmaps only.
  out->iBitmapFormat = BMF_24BPP;
  out->iType = STYPE_BITMAP;
  return true;
}

}  // namespace k72::gdi

using namespace k72::gdi;

extern "C" {

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto o = std::make_shared<GdiObject>();
  // The top byte of a COLORREF is not part of the colour and is dropped.
  o->color = color & 0x00FFFFFF;
  return reinterpret_cast<HBRUSH>(objects().add(std::move(o)));
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  int style = iStyle & PS_STYLE_MASK;
  // The mask removes the end-cap, join and type bits first, so only the line style counts. Dashed
  // and dotted pens are refused.
  if (style != PS_SOLID && style != PS_NULL && style != PS_INSIDEFRAME) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto o = std::make_shared<GdiObject>();
  o->kind = GdiObject::kPen;
  o->null = style == PS_NULL;
  o->color = color & 0x00FFFFFF;
  // Widths of 0 and below become 1, the thinnest line.
  o->width = cWidth > 1 ? cWidth : 1;
  return reinterpret_cast<HPEN>(objects().add(std::move(o)));
}

HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle) {
  DWORD style = iPenStyle & PS_STYLE_MASK;
  bool geometric = (iPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
  // A pen that is not geometric must have width 1, and custom dash arrays are not accepted. The
  // upper limit keeps the width positive when it is cast to LONG below.
  if (!plbrush || cStyle || pstyle || (!geometric && cWidth != 1) || cWidth > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if ((style != PS_SOLID && style != PS_NULL && style != PS_INSIDEFRAME) ||
      (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto o = std::make_shared<GdiObject>();
  o->kind = GdiObject::kPen;
  // Either a null style or a null brush makes a pen that draws nothing; pen_of then returns false
  // for it.
  o->null = style == PS_NULL || plbrush->lbStyle == BS_NULL;
  o->color = plbrush->lbColor & 0x00FFFFFF;
  o->width = cWidth > 1 ? static_cast<LONG>(cWidth) : 1;
  return reinterpret_cast<HPEN>(objects().add(std::move(o)));
}

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection, DWORD) {
  // Cleared before any check, so each failure below leaves the caller with a null pointer.
  if (ppvBits) *ppvBits = nullptr;
  if (!pbmi || hSection || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = pbmi->bmiHeader;
  // A larger biSize is let through because the longer header versions begin with the same fields.
  // Only that common part is used.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 24 || h.biCompression != BI_RGB || h.biPlanes != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  size_t stride = dib_stride(h);
  if (!stride) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Widened before the sign is changed, since the lowest 32-bit height has no positive 32-bit
  // counterpart.
  size_t rows = static_cast<size_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
  auto o = std::make_shared<GdiObject>();
  o->kind = GdiObject::kBitmap;
  o->header = h;
  // Only the basic header is kept, so its size field is set to match. The image size is worked out
  // afresh because callers may leave it at 0 for uncompressed bitmaps.
  o->header.biSize = sizeof(BITMAPINFOHEADER);
  o->header.biSizeImage = static_cast<DWORD>(stride * rows);
  o->stride = stride;
  // The trailing parentheses zero the memory, so a new bitmap is black. With nothrow a failed
  // allocation gives null and is reported as an error code, without an exception.
  o->bits.reset(new (std::nothrow) uint8_t[stride * rows]());
  if (!o->bits) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The caller draws through this pointer, but the memory belongs to the bitmap object and must
  // not be freed by the caller.
  if (ppvBits) *ppvBits = o->bits.get();
  return reinterpret_cast<HBITMAP>(objects().add(std::move(o)));
}

int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  std::shared_ptr<GdiObject> o = objects().share(reinterpret_cast<uintptr_t>(h));
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (o->kind == GdiObject::kFont) {
    // A null buffer asks for the size needed.
    if (!pv) return static_cast<int>(sizeof(LOGFONTW));
    if (c < static_cast<int>(sizeof(LOGFONTW))) return 0;
    std::memcpy(pv, &o->font, sizeof(LOGFONTW));
    return static_cast<int>(sizeof(LOGFONTW));
  }
  if (o->kind != GdiObject::kBitmap) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  DIBSECTION ds{};
  ds.dsBm.bmWidth = o->header.biWidth;
  // Reported as a positive number here, while the header copied below keeps the sign that tells
  // the row order.
  ds.dsBm.bmHeight = o->header.biHeight < 0 ? -o->header.biHeight : o->header.biHeight;
  ds.dsBm.bmWidthBytes = static_cast<LONG>(o->stride);
  ds.dsBm.bmPlanes = 1;
  ds.dsBm.bmBitsPixel = 24;
  ds.dsBm.bmBits = o->bits.get();
  ds.dsBmih = o->header;
  // BITMAP is the first member of DIBSECTION, so one filled structure serves both requests and the
  // size decides how much is copied. A buffer between the two sizes gets the BITMAP part only.
  int size = c >= static_cast<int>(sizeof(DIBSECTION)) ? static_cast<int>(sizeof(DIBSECTION))
                                                        : static_cast<int>(sizeof(BITMAP));
  if (!pv) return size;
  if (c < static_cast<int>(sizeof(BITMAP))) return 0;
  std::memcpy(pv, &ds, static_cast<size_t>(size));
  return size;
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_shared<GdiObject>();
  o->kind = GdiObject::kFont;
  o->font = *lplf;
  return reinterpret_cast<HFONT>(objects().add(std::move(o)));
}

HGDIOBJ WINAPI GetStockObject(int i) {
  // Numbers 0 to 8 are the stock brushes, 0 to 5, and the pens, 6 to 8. Of the others only
  // DEFAULT_GUI_FONT is offered.
  if ((i >= 0 && i <= NULL_PEN) || i == DEFAULT_GUI_FONT) return stock(i);
  return nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  // Stock objects are not in the table, so deleting one succeeds without doing anything.
  if (is_stock(ho)) return TRUE;
  return objects().erase(reinterpret_cast<uintptr_t>(ho)) ? TRUE : FALSE;
}

HDC WINAPI CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<PrinterDC>();
  dc->memory = true;
  // A memory context has no device to ask, so it takes the usual screen resolution of 96 dots per
  // inch.
  dc->gdiinfo.ulLogPixelsX = dc->gdiinfo.ulLogPixelsY = 96;
  dc->bk_mode = OPAQUE;
  return add_dc(std::move(dc));
}

// Selecting replaces the object of the same kind (font, pen, bitmap into a
// memory device context, brush); the old one (a stock object for the
// defaults) is returned.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return nullptr;
  // A slot holding its default is stored as null, yet the caller always gets a real handle back.
  // In a new context, selecting pen P returns the stock BLACK_PEN; selecting that one again
  // returns P and sets the slot back to null.
  auto swap = [](HGDIOBJ& slot, HGDIOBJ value, HGDIOBJ stock_default) {
    HGDIOBJ old = slot ? slot : stock_default;
    slot = value == stock_default ? nullptr : value;
    return old;
  };
  // The stock font and pens are matched by value first, because they have no entry in the object
  // table to tell their kind.
  if (h == stock(DEFAULT_GUI_FONT)) return swap(dc->font, h, stock(DEFAULT_GUI_FONT));
  if (h == stock(WHITE_PEN) || h == stock(BLACK_PEN) || h == stock(NULL_PEN)) return swap(dc->pen, h, stock(BLACK_PEN));
  if (h == stock(kStockBitmap) && dc->memory) {
    // The shared bitmap and its handle are reset together; otherwise memory_surface would go on
    // drawing into a bitmap that the context no longer reports.
    dc->bitmap.reset();
    return swap(dc->bitmap_handle, h, stock(kStockBitmap));
  }
  std::shared_ptr<GdiObject> o = is_stock(h) ? nullptr : objects().share(reinterpret_cast<uintptr_t>(h));
  // Without an object only the stock brushes, numbers 0 to NULL_BRUSH, may go on. The stock bitmap
  // ends up here as an error when the context is not a memory one.
  if (!o && !(is_stock(h) && reinterpret_cast<uintptr_t>(h) - kStockBase <= NULL_BRUSH)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!o) return swap(dc->brush, h, stock(WHITE_BRUSH));
  switch (o->kind) {
    case GdiObject::kFont: return swap(dc->font, h, stock(DEFAULT_GUI_FONT));
    case GdiObject::kPen: return swap(dc->pen, h, stock(BLACK_PEN));
    case GdiObject::kBrush: return swap(dc->brush, h, stock(WHITE_BRUSH));
    case GdiObject::kBitmap:
      if (!dc->memory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      // The shared pointer keeps the pixels alive while selected, even if the handle is deleted,
      // and the handle is what later calls give back.
      dc->bitmap = o;
      return swap(dc->bitmap_handle, h, stock(kStockBitmap));
  }
  return nullptr;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return nullptr;
  switch (type) {
    // Empty slots are reported as the same stock defaults that SelectObject returns, so the two
    // calls agree.
    case OBJ_PEN: return dc->pen ? dc->pen : stock(BLACK_PEN);
    case OBJ_BRUSH: return dc->brush ? dc->brush : stock(WHITE_BRUSH);
    case OBJ_FONT: return dc->font ? dc->font : stock(DEFAULT_GUI_FONT);
    case OBJ_BITMAP: return dc->bitmap_handle ? dc->bitmap_handle : stock(kStockBitmap);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

}  // extern "C"
