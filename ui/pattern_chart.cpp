// The colour adjusting chart: per ink a High and a Low reference patch of
// stripes, with dot series around the levels of the colour package's memo
// record, so the user can read the correction that matches the patch.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pattern_image.h"

namespace {

constexpr int kDotRadius = 39;
constexpr int kLabelDrop = 16;  // percentage labels sit this far below their disc's top

// Hundredths of a millimetre to pixels (origin at the top left, y down).
LONG dots(LONG mm100) { return mm100_to_dots(mm100); }

struct Ink {
  LONG x, y, w, h;  // the High patch, mm x 100
  LONG low_x;       // the Low patch's left edge, mm x 100
  const WCHAR* label;
  COLORREF stripe_a, stripe_b;
};

// Cyan, magenta, yellow, black (the memo's ink order).
const Ink kInks[4] = {
    {2500, 4000, 1500, 4000, 1000, u"C Ref.", 0xFFFF00, 0xFFFFFF},
    {6000, 8000, 1500, 4000, 4500, u"M Ref.", 0xFF00FF, 0xFFFFFF},
    {9500, 4000, 1500, 4000, 8000, u"Y Ref.", 0x00FF80, 0xFFFF80},
    {6000, 0, 1500, 4000, 4500, u"K Ref.", 0x000000, 0xFFFFFF},
};
constexpr int kBlack = 3;

// The dot colour of ink k at level n (0..255).
COLORREF dot_colour(int k, int n) {
  switch (k) {
    case 0: return RGB(255 - n, 255, 255);
    case 1: return RGB(255, 255 - n, 255);
    case 2: return RGB(128, 255, 255 - n);
    default: return RGB(255 - n, 255 - n, 255 - n);
  }
}

// The level of a step: correction (percent) / 100 + step, limited to
// -1..1, plus the base, limited to 0..1; as 0..255.
int dot_level(BYTE base, signed char correction, double step) {
  double level = std::clamp(correction / 100.0 + step, -1.0, 1.0) + base / 255.0;
  return static_cast<int>(std::lround(std::clamp(level, 0.0, 1.0) * 255));
}

void text_at(HDC dc, LONG x, LONG y, const WCHAR* text) {
  int n = 0;
  while (text[n]) ++n;
  TextOutW(dc, x, y, text, n);
}

}  // namespace

int draw_color_chart(HDC dc, HFONT flat, int ribbonCode, const Uidata* p) {
  if (ribbonCode < RIBBON_PHOTO || ribbonCode > RIBBON_COLOR_P) return 0;
  COLORREF line = (ribbonCode == RIBBON_PHOTO || ribbonCode == RIBBON_COLOR_P) ? 0x000102 : 0x000000;
  SelectObject(dc, flat);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, line);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  fill_rect_pixels(dc, 0, 0, PATTERN_SIZE, PATTERN_SIZE, 0xFFFFFF);

  // Outline: the disc, the hole, the inner ring, the centre cross.
  const RECT circles[3] = {{dots(0), dots(0), dots(12000), dots(12000)},
                           {dots(4950), dots(7050), dots(7050), dots(4950)},
                           {dots(5250), dots(6750), dots(6750), dots(5250)}};
  for (const RECT& c : circles) {
    RECT box{std::min(c.left, c.right), std::min(c.top, c.bottom), std::max(c.left, c.right),
             std::max(c.top, c.bottom)};
    draw_ellipse(dc, line, box, 3, nullptr);
  }
  POINT cross[4] = {{dots(5600), dots(6000)}, {dots(6400), dots(6000)}, {dots(6000), dots(6400)}, {dots(6000), dots(5600)}};
  draw_thick_segments(dc, 2, 2, &cross[0], line);
  draw_thick_segments(dc, 2, 2, &cross[2], line);

  // Reference patches: High patches first, then Low; one row of colour A
  // in every n.
  int high_n = ribbonCode == RIBBON_PHOTO ? 2 : 3, low_n = ribbonCode == RIBBON_PHOTO ? 3 : 4;
  for (int pass = 0; pass < 2; ++pass)
    for (const Ink& ink : kInks) {
      LONG x1 = dots(pass == 0 ? ink.x : ink.low_x), y1 = dots(ink.y);
      fill_stripes(dc, x1, x1 + dots(ink.w), y1, y1 + dots(ink.h), 1, pass == 0 ? high_n : low_n, ink.stripe_a,
                   ink.stripe_b);
    }

  // The memo record the Color Adjust page edits.
  const BYTE* rec = nullptr;
  if (const colorini* ci = CI_FindPackage(p->colour_package)) {
    int sector = GetSectorNumber(opmemo_rovu_id(ci, ribbonCode), ribbonCode);
    if (sector >= 0 && sector < OPMEMO_USER_RECORDS) rec = reinterpret_cast<const BYTE*>(&p->user_area[sector]);
  }
  static const BYTE kBlankRecord[OPMEMO_SIZE] = {};
  if (!rec) rec = kBlankRecord;

  static const double kSteps[7] = {-0.04, -0.02, -0.01, 0, 0.01, 0.02, 0.04};
  for (int k = 0; k < 4; ++k) {
    const Ink& ink = kInks[k];
    BYTE base_low = rec[36 + 2 * k], base_high = rec[37 + 2 * k];
    auto corr_low = static_cast<signed char>(rec[68 + 2 * k]), corr_high = static_cast<signed char>(rec[69 + 2 * k]);

    LONG label_y = k == kBlack ? ink.y + ink.h + 390 : ink.y - 520;
    LONG level_y = k == kBlack ? ink.y + ink.h + 90 : ink.y - 320;
    text_at(dc, dots(ink.x - 190), dots(label_y), ink.label);
    text_at(dc, dots(ink.low_x + 170) + 63, dots(level_y), u"Low");
    text_at(dc, dots(ink.x + 920) - 48, dots(level_y), u"High");

    for (int i = -3; i <= 3; ++i) {
      double s = kSteps[i + 3];
      int low = dot_level(base_low, corr_low, s), high = dot_level(base_high, corr_high, s);
      LONG down = ink.y + 35 + (i + 3) * ink.h / 7, up = ink.y + 35 + (3 - i) * ink.h / 7;
      fill_disc_dot(dc, dots(ink.low_x + 170), dots(down), kDotRadius, dot_colour(k, low));
      fill_disc_dot(dc, dots(ink.low_x + 920), dots(up), kDotRadius, dot_colour(k, low));
      fill_disc_dot(dc, dots(ink.x + 170), dots(down), kDotRadius, dot_colour(k, high));
      fill_disc_dot(dc, dots(ink.x + 920), dots(up), kDotRadius, dot_colour(k, high));

      WCHAR text[8];
      char narrow[8];
      int percent = static_cast<int>(std::lround(s * 100));
      int n = std::snprintf(narrow, sizeof narrow, percent >= 0 ? "+%d%%" : "%d%%", percent);
      for (int c = 0; c <= n; ++c) text[c] = static_cast<WCHAR>(narrow[c]);
      text_at(dc, dots(ink.low_x - 550), dots(down) + kLabelDrop, text);
      text_at(dc, dots(ink.x + ink.w + 100), dots(up) + kLabelDrop, text);
    }
  }
  rotate_quarter_turn(dc);
  return 1;
}

int draw_color_adjust_image(int ribbonCode, Uidata* p, LPCWSTR printerName) {
  if (ribbonCode < RIBBON_PHOTO || ribbonCode > RIBBON_COLOR_P || !p) return 0;
  if (!pattern_busy_take()) return 0;
  int printed = 0;
  HDC dc = g_pattern.bitmap ? CreateCompatibleDC(nullptr) : nullptr;
  HFONT flat = nullptr, turned = nullptr;
  if (dc && create_pattern_fonts(&flat, &turned)) {
    HGDIOBJ old_bitmap = SelectObject(dc, g_pattern.bitmap);
    HGDIOBJ old_font = SelectObject(dc, flat);
    if (draw_color_chart(dc, flat, ribbonCode, p))
      printed = print_pattern_image(printerName, p, NCA_BD_COLOR_ADJUST, u"K-72 Color Adjusting Image");
    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
    DeleteObject(flat);
    DeleteObject(turned);
  }
  if (dc) DeleteDC(dc);
  pattern_busy_release();
  return printed;
}
