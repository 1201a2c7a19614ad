// Ellipses and rectangles drawn pixel by pixel, without antialiasing: every
// pixel is the pen's or the brush's colour or left alone, and the result is
// the same on every machine.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "k72/gdi_render.h"
#include "win/winerror.h"

namespace k72::gdi {
namespace {

bool is_bgr_surface(const SURFOBJ* so) {
  return so && so->iBitmapFormat == BMF_24BPP && so->pvScan0 && so->sizlBitmap.cx > 0 && so->sizlBitmap.cy > 0;
}

// Clips each pixel itself, so callers may pass coordinates off the surface. COLORREF keeps red in
// its low byte while the surface stores blue first: RGB(255, 0, 0) is written as 0, 0, 255.
void put(SURFOBJ* so, int64_t x, int64_t y, COLORREF color) {
  if (x < 0 || y < 0 || x >= so->sizlBitmap.cx || y >= so->sizlBitmap.cy) return;
  uint8_t* p = static_cast<uint8_t*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta + x * 3;
  p[0] = static_cast<uint8_t>((color >> 16) & 0xFF);
  p[1] = static_cast<uint8_t>((color >> 8) & 0xFF);
  p[2] = static_cast<uint8_t>(color & 0xFF);
}

// (dx/a)^2 + (dy/b)^2 compared with 1; a or b not positive: only the axis
// itself is inside (closed) and nothing strictly.
bool within(double dx, double dy, double a, double b, bool strict) {
  // Reached when the pen is at least as thick as the shape, or when a box one pixel wide or high
  // has a zero radius. The strict test then finds no interior, and the closed one still draws the
  // line.
  if (a <= 0 || b <= 0) {
    if (strict) return false;
    return (a <= 0 ? dx == 0 : std::abs(dx) <= a) && (b <= 0 ? dy == 0 : std::abs(dy) <= b);
  }
  double v = (dx / a) * (dx / a) + (dy / b) * (dy / b);
  return strict ? v < 1.0 : v <= 1.0;
}

}  // namespace

uint32_t draw_ellipse(SURFOBJ* target, RECTL box, const ShapePaint& paint) {
  if (!is_bgr_surface(target)) return ERROR_INVALID_PARAMETER;
  if (box.left > box.right) std::swap(box.left, box.right);
  if (box.top > box.bottom) std::swap(box.top, box.bottom);
  if (box.right - box.left < 1 || box.bottom - box.top < 1) return ERROR_SUCCESS;
  // Right and bottom are exclusive, and centre and radii count in pixel indices: left 0 and right
  // 10 give centre 4.5 and radius 4.5, so the curve reaches pixels 0 and 9.
  double cx = (static_cast<double>(box.left) + box.right - 1) / 2, cy = (static_cast<double>(box.top) + box.bottom - 1) / 2;
  double a = (static_cast<double>(box.right) - box.left - 1) / 2, b = (static_cast<double>(box.bottom) - box.top - 1) / 2;
  // The pen straddles the outline, half its width on each side; a width of 0 counts as 1.
  double half = paint.pen ? std::max<LONG>(paint.pen_width, 1) / 2.0 : 0.0;
  int64_t x0 = std::max<int64_t>(static_cast<int64_t>(std::floor(cx - a - half)), 0);
  int64_t x1 = std::min<int64_t>(static_cast<int64_t>(std::ceil(cx + a + half)), target->sizlBitmap.cx - 1);
  int64_t y0 = std::max<int64_t>(static_cast<int64_t>(std::floor(cy - b - half)), 0);
  int64_t y1 = std::min<int64_t>(static_cast<int64_t>(std::ceil(cy + b + half)), target->sizlBitmap.cy - 1);
  for (int64_t y = y0; y <= y1; ++y) {
    double dy = static_cast<double>(y) - cy;
    for (int64_t x = x0; x <= x1; ++x) {
      double dx = static_cast<double>(x) - cx;
      // With a pen the inner test is strict, so pixels exactly on the inner edge go to the pen;
      // without one the brush takes the boundary too.
      bool inner = paint.pen ? within(dx, dy, a - half, b - half, true) : within(dx, dy, a, b, false);
      if (inner) {
        // With no brush, interior pixels keep what the surface already holds.
        if (paint.brush) put(target, x, y, *paint.brush);
      } else if (paint.pen && within(dx, dy, a + half, b + half, false)) {
        put(target, x, y, *paint.pen);
      }
    }
  }
  return ERROR_SUCCESS;
}

uint32_t draw_rectangle(SURFOBJ* target, RECTL box, const ShapePaint& paint) {
  if (!is_bgr_surface(target)) return ERROR_INVALID_PARAMETER;
  if (box.left > box.right) std::swap(box.left, box.right);
  if (box.top > box.bottom) std::swap(box.top, box.bottom);
  if (box.right - box.left < 1 || box.bottom - box.top < 1) return ERROR_SUCCESS;
  int64_t w = paint.pen ? std::max<LONG>(paint.pen_width, 1) : 0;
  // An odd width puts its extra pixel inside: width 3 gives out 1 and in 2, so the left edge
  // covers l - 1, l and l + 1.
  int64_t out = w / 2, in = w - w / 2;  // pixels outside and inside each edge
  int64_t l = box.left, t = box.top, r = box.right - 1, bt = box.bottom - 1;
  // Outer band limits and the inside that the brush fills.
  int64_t ol = l - out, ot = t - out, orr = r + out, ob = bt + out;
  // These limits are inclusive. When the bands of opposite edges meet, il passes ir or it passes
  // ib, no pixel counts as inside, and the pen fills the whole shape.
  int64_t il = paint.pen ? l + in : l, it = paint.pen ? t + in : t;
  int64_t ir = paint.pen ? r - in : r, ib = paint.pen ? bt - in : bt;
  for (int64_t y = std::max<int64_t>(ot, 0); y <= std::min<int64_t>(ob, target->sizlBitmap.cy - 1); ++y) {
    for (int64_t x = std::max<int64_t>(ol, 0); x <= std::min<int64_t>(orr, target->sizlBitmap.cx - 1); ++x) {
      bool inside = x >= il && x <= ir && y >= it && y <= ib;
      if (inside) {
        if (paint.brush) put(target, x, y, *paint.brush);
      } else if (paint.pen) {
        put(target, x, y, *paint.pen);
      }
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace k72::gdi
