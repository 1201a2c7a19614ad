// The three maintenance patterns: positioning verniers, CMYK registration
// ladders and the aspect-ratio / print-length ticks. Every pixel is a mask
// of ink planes (the driver's test-pattern mode 2 reads it so).
#include <cstring>
#include <initializer_list>

#include "pattern_image.h"

namespace {

constexpr int kTick = 2;                          // thickness of every tick and line
constexpr int kCirclePen = 3;
constexpr LONG kLabelUnit = 2 * PATTERN_LABEL_HALF;  // 70: the label box unit
constexpr LONG kCmykShift = 63;                   // the coloured ladder starts this far right of the black one
constexpr LONG kAspectStep = 6;                   // one unit of the page's print length

COLORREF line_colour(int ribbonCode) {
  return ribbonCode == RIBBON_COLOR_P ? MASK_COLOR(MASK_CYAN) : MASK_COLOR(MASK_BLACK);
}

void segment(HDC dc, LONG x1, LONG y1, LONG x2, LONG y2, COLORREF mask) {
  POINT pts[2] = {{x1, y1}, {x2, y2}};
  draw_thick_segments(dc, kTick, 2, pts, mask);
}

void draw_text_area(HDC dc, UINT textId, RECT area, UINT format, COLORREF line) {
  LPCWSTR text = ui_string(textId);
  DrawTextW(dc, text, -1, &area, format | DT_NOPREFIX);
  recolor_nonzero(dc, area, line);
}

// One vernier scale: ticks across [lo, hi] at base + pitch * i, labels
// factor * i at `label` across the scale.
struct Scale {
  bool ticks_horizontal;  // the ticks of the Vertical value's scales are horizontal segments
  LONG lo, hi;            // the tick's extent across the scale
  LONG base, pitch;
  LONG label;
  int factor;
  int first, last;
};

void draw_positioning(HDC dc, HFONT flat, HFONT turned, COLORREF line) {
  const PatternGeometry& g = g_pattern.geo;
  draw_thick_segments(dc, g.figure_thickness, 3, g.figure, line);
  POINT mirrored[3];
  for (int i = 0; i < 3; ++i) mirrored[i] = POINT{g.figure[i].x, -g.figure[i].y};
  draw_thick_segments(dc, g.figure_thickness, 3, mirrored, line);
  draw_thick_segments(dc, g.figure_thickness, 2, g.bar, line);
  fill_rect_pixels(dc, g.block_left.left, g.block_left.top, g.block_left.right, g.block_left.bottom, line);
  fill_rect_pixels(dc, g.block_right.left, g.block_right.top, g.block_right.right, g.block_right.bottom, line);
  draw_text_area(dc, IDS_PATTERN_POSITION_TEXT, g.text_position, DT_LEFT, line);

  const LONG P = PATTERN_FONT_HEIGHT, A = g.anchor_40, T8 = g.tick_8, T5 = g.tick_5, T1 = g.tick_1;
  const Scale scales[] = {
      {true, -T8, 0, -A, -(P - 1), -(T8 + 2 * kLabelUnit), -4, -9, 6},   // vertical fine, upper
      {true, T1, T5, A, P + 1, T8, -4, -9, 6},                          // vertical fine, lower
      {true, 0, T8, -A, -(P - 6), T8 + kLabelUnit, -24, -7, 5},          // vertical coarse, upper
      {true, -T5, -T1, A, P + 6, -(T8 + kLabelUnit), -24, -7, 5},        // vertical coarse, lower
      {false, 0, T8, -A, -(P + 1), T8 + 2 * kLabelUnit, -1, -9, 6},      // horizontal fine, left
      {false, -T5, -T1, A, P - 1, -T8, -1, -9, 6},                       // horizontal fine, right
      {false, -T8, 0, -A, -(P + 6), -(T8 + kLabelUnit), -6, -7, 5},      // horizontal coarse, left
      {false, T1, T5, A, P - 6, T8 + kLabelUnit, -6, -7, 5},             // horizontal coarse, right
  };
  SetTextAlign(dc, TA_CENTER | TA_TOP);
  for (const Scale& s : scales) {
    // The Vertical value's labels read flat, the Horizontal value's turned.
    SelectObject(dc, s.ticks_horizontal ? flat : turned);
    for (int i = s.first; i <= s.last; ++i) {
      LONG at = s.base + s.pitch * i;
      if (s.ticks_horizontal) {
        segment(dc, s.lo, at, s.hi, at, line);
        draw_scale_label(dc, POINT{s.label, at}, s.factor * i, 0, line);
      } else {
        segment(dc, at, s.lo, at, s.hi, line);
        draw_scale_label(dc, POINT{at, s.label}, s.factor * i, 1, line);
      }
    }
  }
  SelectObject(dc, flat);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  recolor_nonzero(dc, g.square, line);
}

void draw_cmyk(HDC dc, COLORREF line) {
  const PatternGeometry& g = g_pattern.geo;
  draw_text_area(dc, IDS_PATTERN_CMYK_TEXT, g.text_cmyk, DT_CENTER, line);
  static const BYTE masks[3] = {MASK_CYAN, MASK_MAGENTA, MASK_YELLOW};
  const LONG P = PATTERN_FONT_HEIGHT, L = g.cmyk_tick;
  SetTextAlign(dc, TA_CENTER | TA_TOP);
  for (int k = 0; k < 3; ++k) {
    LONG x0 = g.cmyk_anchor[k].x, y0 = g.cmyk_anchor[k].y;
    COLORREF ink = MASK_COLOR(masks[k]);
    SetTextColor(dc, line);
    for (int i = -8; i <= 8; ++i) {
      LONG y = y0 - P * i;
      segment(dc, x0, y, x0 + L, y, line);
      draw_scale_label(dc, POINT{x0 - kLabelUnit, y}, -4 * i, 0, line);
    }
    SetTextColor(dc, ink);
    for (int i = -8; i <= 8; ++i) {
      LONG y = y0 - (P + 1) * i;
      segment(dc, x0 + kCmykShift, y, x0 + kCmykShift + L, y, ink);
      draw_scale_label(dc, POINT{x0 + kCmykShift + L, y}, -4 * i, 0, ink);
    }
  }
  SetTextColor(dc, line);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
}

void draw_aspect(HDC dc, COLORREF line) {
  const PatternGeometry& g = g_pattern.geo;
  segment(dc, g.aspect_top[0].x, g.aspect_top[0].y, g.aspect_top[1].x, g.aspect_top[1].y, line);
  segment(dc, g.aspect_bottom[0].x, g.aspect_bottom[0].y, g.aspect_bottom[1].x, g.aspect_bottom[1].y, line);
  // The positioning blocks a quarter turn on: (x, y) becomes (-y, x).
  for (const RECT& b : {g.block_left, g.block_right}) fill_rect_pixels(dc, -b.top, b.left, -b.bottom, b.right, line);
  // The text is drawn whole, also where a line passes the area.
  draw_text_area(dc, IDS_PATTERN_ASPECT_TEXT, g.text_aspect, DT_LEFT | DT_NOCLIP, line);
  const LONG edge = g.aspect_top[1].x, longest = g.tick_5, tick = g.tick_5 / 2;
  SetTextAlign(dc, TA_CENTER | TA_TOP);
  for (int n = -10; n <= 10; ++n) {
    LONG h = n == 0 ? longest : tick;
    LONG left = -edge + kAspectStep * n, right = edge - kAspectStep * n;
    segment(dc, left, -h, left, h, line);
    segment(dc, right, -h, right, h, line);
    if (n == 0) {
      TextOutW(dc, -edge, longest, u"- 0 +", 5);
      TextOutW(dc, edge, longest, u"+ 0 -", 5);
    }
  }
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  recolor_nonzero(dc, g.square, line);
}

}  // namespace

int create_pattern_fonts(HFONT* flat, HFONT* turned) {
  LOGFONTW lf{};
  lf.lfHeight = PATTERN_FONT_HEIGHT;
  lf.lfWidth = PATTERN_FONT_WIDTH;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfClipPrecision = CLIP_CHARACTER_PRECIS;
  lf.lfQuality = ANTIALIASED_QUALITY;
  std::memcpy(lf.lfFaceName, u"Tahoma", sizeof u"Tahoma");
  *flat = CreateFontIndirectW(&lf);
  lf.lfEscapement = lf.lfOrientation = 900;
  *turned = CreateFontIndirectW(&lf);
  if (*flat && *turned) return 1;
  if (*flat) DeleteObject(*flat);
  if (*turned) DeleteObject(*turned);
  *flat = *turned = nullptr;
  return 0;
}

int draw_maintenance_pattern(HDC dc, HFONT flat, HFONT turned, int pattern, int ribbonCode) {
  if (ribbonCode < RIBBON_PHOTO || ribbonCode > RIBBON_COLOR_P) return 0;
  if (pattern < PATTERN_POSITIONING || pattern > PATTERN_ASPECT) return 0;
  const PatternGeometry& g = g_pattern.geo;
  COLORREF line = line_colour(ribbonCode);
  SelectObject(dc, flat);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, line);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SetViewportOrgEx(dc, PATTERN_CENTRE, PATTERN_CENTRE, nullptr);
  fill_rect_pixels(dc, g.square.left, g.square.top, g.square.right, g.square.bottom, 0);
  draw_thick_segments(dc, kTick, 2, &g.cross[0], line);
  draw_thick_segments(dc, kTick, 2, &g.cross[2], line);
  for (const RECT& c : {g.square, g.circle21, g.circle15}) draw_ellipse(dc, line, c, kCirclePen, nullptr);
  switch (pattern) {
    case PATTERN_POSITIONING: draw_positioning(dc, flat, turned, line); break;
    case PATTERN_CMYK: draw_cmyk(dc, line); break;
    case PATTERN_ASPECT: draw_aspect(dc, line); break;
  }
  return 1;
}

void draw_image(int pattern, int ribbonCode, Uidata* p, LPCWSTR printerName) {
  if (ribbonCode < RIBBON_PHOTO || ribbonCode > RIBBON_COLOR_P || !g_pattern.bitmap) return;
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT flat = nullptr, turned = nullptr;
  if (!dc || !create_pattern_fonts(&flat, &turned)) {
    if (dc) DeleteDC(dc);
    return;
  }
  HGDIOBJ old_bitmap = SelectObject(dc, g_pattern.bitmap);
  HGDIOBJ old_font = SelectObject(dc, flat);
  if (draw_maintenance_pattern(dc, flat, turned, pattern, ribbonCode))
    print_pattern_image(printerName, p, NCA_BD_MAINTENANCE, u"K-72 Adjusting Image");
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(flat);
  DeleteObject(turned);
  DeleteDC(dc);
}
