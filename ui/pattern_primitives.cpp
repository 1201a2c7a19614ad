// The drawing primitives of the test patterns. The pixel work goes
// straight to the bits of the DIB section selected into the context, in the
// context's logical coordinates (its viewport origin applied); pixels
// outside the bitmap are left alone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "pattern_image.h"

namespace {

// The selected 24-bit bitmap's rows as the context addresses them.
struct Pixels {
  // Stays null when the constructor returns early; width and height are then 0, so each clipped
  // span is empty and the drawing loops do nothing.
  BYTE* top = nullptr;  // device row 0
  LONG delta = 0;       // from one device row to the next
  int width = 0, height = 0;
  POINT origin{0, 0};
  explicit Pixels(HDC dc) {
    DIBSECTION ds{};
    HGDIOBJ bm = GetCurrentObject(dc, OBJ_BITMAP);
    // GetObject fills a whole DIBSECTION only for a bitmap made as a DIB section; a plain bitmap
    // gives a shorter result and is turned down here, because its bits can't be addressed
    // directly.
    if (!bm || GetObjectW(bm, sizeof ds, &ds) != static_cast<int>(sizeof ds) || ds.dsBm.bmBitsPixel != 24 ||
        !ds.dsBm.bmBits)
      return;
    width = ds.dsBm.bmWidth, height = ds.dsBm.bmHeight;
    BYTE* bits = static_cast<BYTE*>(ds.dsBm.bmBits);
    bool bottom_up = ds.dsBmih.biHeight > 0;
    // A bottom-up bitmap keeps its last row first in memory, so device row 0 lies at the end and
    // the step is negative: with 100 rows of 300 bytes, top is bits + 29700 and delta is -300.
    top = bottom_up ? bits + static_cast<ptrdiff_t>(height - 1) * ds.dsBm.bmWidthBytes : bits;
    delta = bottom_up ? -ds.dsBm.bmWidthBytes : ds.dsBm.bmWidthBytes;
    GetViewportOrgEx(dc, &origin);
  }
  // The pixel at a logical point, null outside the bitmap.
  BYTE* at(int x, int y) const {
    // Widened to 64 bits so that adding the viewport origin can't overflow.
    int64_t dx = int64_t{x} + origin.x, dy = int64_t{y} + origin.y;
    if (!top || dx < 0 || dy < 0 || dx >= width || dy >= height) return nullptr;
    return top + static_cast<ptrdiff_t>(dy) * delta + dx * 3;
  }
  // The logical span [lo, hi) clipped to the bitmap along one axis.
  std::pair<int64_t, int64_t> clip_x(int64_t lo, int64_t hi) const {
    // Device column 0 is logical -origin.x: with an origin of 500 and a width of 1000 the span is
    // cut to [-500, 500).
    return {std::max<int64_t>(lo, -int64_t{origin.x}), std::min<int64_t>(hi, int64_t{width} - origin.x)};
  }
  std::pair<int64_t, int64_t> clip_y(int64_t lo, int64_t hi) const {
    return {std::max<int64_t>(lo, -int64_t{origin.y}), std::min<int64_t>(hi, int64_t{height} - origin.y)};
  }
};

// A 24-bit DIB stores blue, green, red, the reverse of the byte order in a COLORREF.
void set_color(BYTE* px, COLORREF c) {
  px[0] = GetBValue(c), px[1] = GetGValue(c), px[2] = GetRValue(c);
}

// Every pixel of min x <= x < max x, min y <= y < max y through f.
template <class F>
void for_each_pixel(const Pixels& px, int64_t x1, int64_t y1, int64_t x2, int64_t y2, F f) {
  // Corners may come in either order; draw_aspect relies on this when it passes quarter-turned
  // rectangles with their edges swapped.
  auto [lx, hx] = px.clip_x(std::min(x1, x2), std::max(x1, x2));
  auto [ly, hy] = px.clip_y(std::min(y1, y2), std::max(y1, y2));
  for (int64_t y = ly; y < hy; ++y) {
    // The address is looked up once per row. After clipping, lx lies inside the bitmap whenever
    // the inner loop runs, so row is not null there.
    BYTE* row = px.at(static_cast<int>(lx), static_cast<int>(y));
    for (int64_t x = lx; x < hx; ++x, row += 3) f(row, y);
  }
}

}  // namespace

void fill_rect_pixels(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
  Pixels px(dc);
  for_each_pixel(px, x1, y1, x2, y2, [&](BYTE* p, int64_t) { set_color(p, color); });
}

void draw_ellipse(HDC dc, COLORREF color, const RECT& box, int penWidth, const COLORREF* fill) {
  LOGBRUSH lb{BS_SOLID, color, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, static_cast<DWORD>(penWidth), &lb, 0, nullptr);
  HBRUSH brush = fill ? CreateSolidBrush(*fill) : nullptr;
  if (!pen || (fill && !brush)) {
    if (pen) DeleteObject(pen);
    if (brush) DeleteObject(brush);
    return;
  }
  HGDIOBJ old_pen = SelectObject(dc, pen);
  // Without a fill colour the stock null brush leaves the inside of the ellipse as it was; it
  // belongs to the system and is not deleted below.
  HGDIOBJ old_brush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
  Ellipse(dc, box.left, box.top, box.right, box.bottom);
  // The old objects go back first, since GDI does not delete a pen or brush that is still selected
  // into a context.
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
  if (brush) DeleteObject(brush);
}

void draw_thick_segments(HDC dc, int thickness, int count, const POINT* points, COLORREF mask) {
  if (!points || count < 2) return;
  Pixels px(dc);
  int half = thickness / 2;
  const BYTE m[3] = {GetBValue(mask), GetGValue(mask), GetRValue(mask)};
  for (int i = 0; i + 1 < count; ++i) {
    const POINT& a = points[i];
    const POINT& b = points[i + 1];
    // Fills the bounding box of each pair of points, grown by half on all sides, so it gives a
    // line only for horizontal or vertical pairs. With thickness 2, (0,5)-(10,5) covers x -1 to 10
    // and y 4 to 5.
    for_each_pixel(px, int64_t{std::min(a.x, b.x)} - half, int64_t{std::min(a.y, b.y)} - half,
                   int64_t{std::max(a.x, b.x)} + half, int64_t{std::max(a.y, b.y)} + half, [&](BYTE* p, int64_t) {
                     // OR keeps the planes already set, so crossing lines of different inks carry
                     // both.
                     p[0] |= m[0], p[1] |= m[1], p[2] |= m[2];
                   });
  }
}

// Antialiased text leaves in-between values that would read as wrong ink planes; this gives each
// non-black pixel the exact mask. The box must hold nothing that has to keep another colour.
void recolor_nonzero(HDC dc, const RECT& box, COLORREF color) {
  Pixels px(dc);
  for_each_pixel(px, box.left, box.top, box.right, box.bottom, [&](BYTE* p, int64_t) {
    if (p[0] | p[1] | p[2]) set_color(p, color);
  });
}

void fill_disc_dot(HDC dc, int x, int y, int r, COLORREF color) {
  if (r < 0) return;
  Pixels px(dc);
  for (int k = -r; k <= r; ++k) {
    // Half the width of the row k away from the centre (x + r, y + r). With r = 2 the rows are 1,
    // 5, 5, 5 and 1 pixels wide.
    int h = static_cast<int>(std::lround(std::sqrt(static_cast<double>(r) * r - static_cast<double>(k) * k)));
    int64_t row = int64_t{y} + r + k;
    for_each_pixel(px, int64_t{x} + r - h, row, int64_t{x} + r + h + 1, row + 1,
                   [&](BYTE* p, int64_t) { set_color(p, color); });
  }
}

void fill_stripes(HDC dc, int x1, int x2, int y1, int y2, int m, int n, COLORREF a, COLORREF b) {
  if (n <= 0) return;
  Pixels px(dc);
  for_each_pixel(px, x1, y1, x2, y2, [&](BYTE* p, int64_t y) {
    int64_t r = y % n;
    // The remainder of a negative y is negative in C++; adding n keeps the stripes in step across
    // the origin: with n = 4, row -1 counts as 3.
    if (r < 0) r += n;
    set_color(p, r < m ? a : b);
  });
}

// The caller sets centred, top-aligned text and, for vertical labels, selects the turned font;
// this only places the text and its recolouring box.
void draw_scale_label(HDC dc, POINT at, int number, int vertical, COLORREF mask) {
  WCHAR text[16];
  char narrow[16];
  int length = std::snprintf(narrow, sizeof narrow, "%d", number);
  for (int i = 0; i <= length; ++i) text[i] = static_cast<WCHAR>(narrow[i]);
  RECT box;
  if (!vertical) {
    TextOutW(dc, at.x + PATTERN_LABEL_HALF, at.y - PATTERN_FONT_HEIGHT / 2, text, length);
    // The box grows with the number of characters: "-24" has three, so it runs from 15 left of the
    // point to four label halves right of it.
    box = RECT{at.x - 15, at.y - PATTERN_FONT_HEIGHT / 2, at.x + PATTERN_LABEL_HALF + PATTERN_LABEL_HALF * length,
               at.y + PATTERN_FONT_HEIGHT / 2};
  } else {
    TextOutW(dc, at.x - PATTERN_FONT_HEIGHT / 2, at.y - PATTERN_LABEL_HALF, text, length);
    box = RECT{at.x - PATTERN_FONT_HEIGHT / 2, at.y - 5 * PATTERN_LABEL_HALF, at.x + PATTERN_FONT_HEIGHT / 2,
               at.y - PATTERN_LABEL_HALF + PATTERN_LABEL_HALF * length};
  }
  recolor_nonzero(dc, box, mask);
}

void rotate_quarter_turn(HDC dc) {
  Pixels px(dc);
  if (!px.top || px.width != px.height) return;
  const int n = px.width;
  auto dev = [&](int x, int y) { return px.top + static_cast<ptrdiff_t>(y) * px.delta + x * 3; };
  // new (x, y) = old (y, n - 1 - x): four pixels per step round each ring.
  for (int i = 0; i < n / 2; ++i) {
    // Stops one short of the ring's end, because that corner already moves with the first step;
    // including it would turn the corners twice.
    for (int x = i; x < n - 1 - i; ++x) {
      BYTE* p0 = dev(x, i);
      BYTE* p1 = dev(i, n - 1 - x);
      BYTE* p2 = dev(n - 1 - x, n - 1 - i);
      BYTE* p3 = dev(n - 1 - i, x);
      for (int k = 0; k < 3; ++k) {
        BYTE t = p0[k];
        // The old top-left corner ends up top right, a clockwise turn. An odd n leaves the middle
        // pixel in place.
        p0[k] = p1[k], p1[k] = p2[k], p2[k] = p3[k], p3[k] = t;
      }
    }
  }
}
