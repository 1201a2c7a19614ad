// Drawing calls that memory device contexts answer (shapes, pixels), the
// drawing origin, text alignment and metrics, and DrawTextW's lines.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "k72/gdi_render.h"
#include "k72/gdi_text.h"
#include "printer_dc.h"
#include "win/winbase.h"
#include "win/winerror.h"

using namespace k72::gdi;

namespace {

// A memory context with a bitmap selected; shapes on printers are refused.
PrinterDC* shape_dc(HDC hdc, SURFOBJ* so, bool* has_bitmap) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return nullptr;
  // Only memory contexts pass. A null return always comes with the last error already set, here or
  // by find_dc, so callers can return at once.
  if (!dc->memory) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  *has_bitmap = memory_surface(*dc, so);
  // The context also comes back when no bitmap is selected. In that case *has_bitmap is false and
  // memory_surface has not written *so, so callers must test the flag before they touch the
  // surface.
  return dc;
}

// Moves a logical box by the viewport origin. With the origin at (10, 20), the box 0, 0, 50, 30
// becomes 10, 20, 60, 50.
RECTL device_box(const PrinterDC& dc, int left, int top, int right, int bottom) {
  return RECTL{left + dc.origin.x, top + dc.origin.y, right + dc.origin.x, bottom + dc.origin.y};
}

using Shape = uint32_t (*)(SURFOBJ*, RECTL, const ShapePaint&);

// Shared body of Ellipse and Rectangle: finds the surface, resolves pen and brush to plain
// colours, and leaves the drawing to the shape function, whose error code becomes the last error.
BOOL draw_shape(HDC hdc, int left, int top, int right, int bottom, Shape shape) {
  SURFOBJ so;
  bool has = false;
  PrinterDC* dc = shape_dc(hdc, &so, &has);
  if (!dc) return FALSE;
  // A memory context without a bitmap succeeds and draws nothing.
  if (!has) return TRUE;
  COLORREF pen = 0, brush = 0;
  LONG width = 1;
  ShapePaint paint;
  // A null slot in the context stands for the default object, so the stock one is put in its
  // place. When pen_of or brush_color returns false, as for a null pen, the pointer in paint stays
  // as it was. The pointers refer to locals, which live until the shape function has returned.
  if (pen_of(dc->pen ? dc->pen : GetStockObject(BLACK_PEN), &pen, &width)) paint.pen = &pen, paint.pen_width = width;
  if (brush_color(dc->brush ? dc->brush : GetStockObject(WHITE_BRUSH), &brush)) paint.brush = &brush;
  uint32_t err = shape(&so, device_box(*dc, left, top, right, bottom), paint);
  if (err) SetLastError(err);
  return err ? FALSE : TRUE;
}

uint8_t* pixel_at(SURFOBJ& so, const PrinterDC& dc, int x, int y) {
  // The sums are made in 64 bits, so a coordinate near the int limit plus an origin cannot wrap
  // round into the bitmap.
  int64_t dx = int64_t{x} + dc.origin.x, dy = int64_t{y} + dc.origin.y;
  if (dx < 0 || dy < 0 || dx >= so.sizlBitmap.cx || dy >= so.sizlBitmap.cy) return nullptr;
  // pvScan0 is the top row and lDelta may be negative, so y counts downwards for both row orders.
  // For a bottom-up bitmap of 3 rows with a stride of 12, y = 1 gives bits + 24 - 12, the middle
  // row. The factor 3 relies on memory_surface giving out 24-bit surfaces only.
  return static_cast<uint8_t*>(so.pvScan0) + static_cast<ptrdiff_t>(dy) * so.lDelta + dx * 3;
}

// The lines of DrawTextW: split at "\n" ("\r" before it dropped), and with
// word breaks at spaces where a line would pass the width.
std::vector<std::u16string> text_lines(const LOGFONTW& font, std::u16string_view text, UINT format, LONG width) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  // The comparison includes the end of the text, so empty text gives one empty line and "a\n"
  // gives "a" and an empty line.
  while (start <= text.size()) {
    // With DT_SINGLELINE the search is skipped and the whole text becomes one line, newlines
    // included.
    size_t end = (format & DT_SINGLELINE) ? std::u16string_view::npos : text.find(u'\n', start);
    std::u16string line(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      // Greedy: as many words as fit, at least one.
      while (text_extent(font, line).cx > width) {
        size_t cut = std::u16string::npos;
        // Looks for the last space whose preceding text still fits. If seven characters fit, "aaa
        // bbb ccc" has spaces at 3 and 7, both prefixes pass, and the cut is at 7, leaving "ccc"
        // for the next round.
        for (size_t i = line.find(u' '); i != std::u16string::npos; i = line.find(u' ', i + 1)) {
          if (text_extent(font, line.substr(0, i)).cx > width) break;
          cut = i;
        }
        if (cut == std::u16string::npos) break;
        lines.push_back(line.substr(0, cut));
        // The space at the cut is dropped with the text before it. The line gets shorter on each
        // pass, so the loop ends.
        line.erase(0, cut + 1);
      }
    }
    lines.push_back(std::move(line));
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" {

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return draw_shape(hdc, left, top, right, bottom, draw_ellipse);
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return draw_shape(hdc, left, top, right, bottom, draw_rectangle);
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  SURFOBJ so;
  bool has = false;
  PrinterDC* dc = shape_dc(hdc, &so, &has);
  // A bad handle, a context that is not a memory one, a missing bitmap and a point outside the
  // bitmap all end in a null pointer and so in CLR_INVALID.
  uint8_t* p = dc && has ? pixel_at(so, *dc, x, y) : nullptr;
  if (!p) return CLR_INVALID;
  // Pixels are stored blue, green, red, while a COLORREF has red in its lowest byte: RGB(1, 2, 3)
  // is written as the bytes 3, 2, 1. GetPixel reverses this.
  p[0] = GetBValue(color), p[1] = GetGValue(color), p[2] = GetRValue(color);
  return color & 0x00FFFFFF;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  SURFOBJ so;
  bool has = false;
  PrinterDC* dc = shape_dc(hdc, &so, &has);
  const uint8_t* p = dc && has ? pixel_at(so, *dc, x, y) : nullptr;
  if (!p) return CLR_INVALID;
  return RGB(p[2], p[1], p[0]);
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return FALSE;
  if (lppt) *lppt = dc->origin;
  // device_box and pixel_at add the origin at the time of each call, so a change affects later
  // drawing and not what is already in the bitmap.
  dc->origin = POINT{x, y};
  return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppt) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc || !lppt) return FALSE;
  *lppt = dc->origin;
  return TRUE;
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return GDI_ERROR;
  // The test comes before the field is written, so a refused call leaves the earlier alignment in
  // force.
  if (align & TA_UPDATECP) {  // the current position is not kept here
    SetLastError(ERROR_NOT_SUPPORTED);
    return GDI_ERROR;
  }
  UINT old = dc->text_align;
  dc->text_align = align;
  return old;
}

UINT WINAPI GetTextAlign(HDC hdc) {
  PrinterDC* dc = find_dc(hdc);
  return dc ? dc->text_align : GDI_ERROR;
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc || !lptm) return FALSE;
  LOGFONTW lf = resolved_font(*dc);
  FontMetrics m = font_metrics(lf);
  *lptm = TEXTMETRICW{};
  lptm->tmHeight = m.height;
  lptm->tmAscent = m.ascent;
  lptm->tmDescent = m.descent;
  lptm->tmAveCharWidth = m.average_width;
  lptm->tmMaxCharWidth = text_extent(lf, u"W").cx;
  // A weight of 0 in a LOGFONTW means "don't care" and is reported as the normal weight.
  lptm->tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  lptm->tmItalic = lf.lfItalic;
  lptm->tmCharSet = lf.lfCharSet;
  lptm->tmFirstChar = 0x20, lptm->tmLastChar = 0xFFFC, lptm->tmDefaultChar = u'?', lptm->tmBreakChar = u' ';
  return TRUE;
}

int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return 0;
  // A null text is accepted only with a count of 0. A negative count would make the code below
  // read the string up to its terminator.
  if (!lprc || (!lpchText && cchText != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string text;
  if (cchText < 0) text = lpchText;
  else if (cchText > 0) text.assign(lpchText, lpchText + cchText);
  LOGFONTW lf = resolved_font(*dc);
  LONG line_height = font_metrics(lf).height;
  std::vector<std::u16string> lines = text_lines(lf, text, format, lprc->right - lprc->left);
  LONG total = line_height * static_cast<LONG>(lines.size());
  // Measuring only: nothing is drawn, and the bottom edge is set from the number of lines, so
  // three lines of height 20 put it 60 below the top.
  if (format & DT_CALCRECT) {
    LONG widest = 0;
    for (const auto& line : lines) widest = std::max(widest, text_extent(lf, line).cx);
    lprc->right = std::max(lprc->right, lprc->left + widest);
    lprc->bottom = lprc->top + total;
    return total;
  }
  LONG top = lprc->top;
  // Vertical placement applies to single-line text only. In a box from 0 to 100 with a line height
  // of 20, DT_VCENTER starts the line at 40 and DT_BOTTOM at 80.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = lprc->top + (lprc->bottom - lprc->top - line_height) / 2;
    else if (format & DT_BOTTOM) top = lprc->bottom - line_height;
  }
  // Lines are placed here and drawn top-left aligned, whatever the
  // context's own alignment says.
  UINT align = std::exchange(dc->text_align, static_cast<UINT>(TA_LEFT | TA_TOP));
  bool ok = true;
  for (size_t i = 0; i < lines.size() && ok; ++i) {
    LONG width = text_extent(lf, lines[i]).cx;
    LONG x = lprc->left;
    if (format & DT_CENTER) x = lprc->left + (lprc->right - lprc->left - width) / 2;
    else if (format & DT_RIGHT) x = lprc->right - width;
    // An empty line is not sent to text_out but still takes up its height, because the vertical
    // position comes from the index.
    ok = lines[i].empty() || text_out(*dc, x, top + line_height * static_cast<LONG>(i), lines[i],
                                      (format & DT_NOCLIP) ? nullptr : lprc);
  }
  // The loop stops through ok and not through a return, so the context's alignment is put back
  // after a failed line too.
  dc->text_align = align;
  return ok ? total : 0;
}

}  // extern "C"
