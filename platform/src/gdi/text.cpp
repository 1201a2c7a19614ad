// Text: fonts matched through fontconfig, glyphs rendered by cairo into an
// alpha mask that is laid onto the BGR surface in the text colour.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>

#include "k72/gdi_fonts.h"
#include "k72/gdi_text.h"
#include "k72/strings.h"
#include "win/winerror.h"

namespace k72::gdi {
namespace {

struct FontDeleter {
  void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  void operator()(cairo_t* c) const { cairo_destroy(c); }
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Face = std::unique_ptr<cairo_font_face_t, FontDeleter>;
using Image = std::unique_ptr<cairo_surface_t, FontDeleter>;
using Context = std::unique_ptr<cairo_t, FontDeleter>;
using Pattern = std::unique_ptr<FcPattern, FontDeleter>;

std::string face_name(const LOGFONTW& font) {
  std::u16string name;
  for (WCHAR c : font.lfFaceName) {
    if (!c) break;
    name += c;
  }
  return installed_family(name);
}

// The font's own average character width at the context's size: the
// OS/2 table's figure, as Windows takes it, else the mean advance of the
// Latin letters.
double natural_average_width(cairo_t* cr) {
  double size = 0;
  cairo_matrix_t m;
  cairo_get_font_matrix(cr, &m);
  size = m.yy;
  cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
  if (FT_Face face = cairo_ft_scaled_font_lock_face(scaled)) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    double width = 0;
    if (os2 && os2->xAvgCharWidth > 0 && face->units_per_EM > 0)
      width = size * os2->xAvgCharWidth / face->units_per_EM;
    cairo_ft_scaled_font_unlock_face(scaled);
    if (width > 0) return width;
  }
  cairo_text_extents_t te;
  cairo_text_extents(cr, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", &te);
  return te.x_advance / 52;
}

// The installed font closest to the request; outline tells its kind. A
// face that lacks characters of the text gives way to one that has them
// (fontconfig ranks coverage above the family), as Windows links fonts
// for scripts a face does not cover.
Face match_font(const LOGFONTW& font, std::u16string_view text, bool* outline) {
  Pattern want(FcPatternCreate());
  if (!want) return nullptr;
  std::string family = face_name(font);
  FcPatternAddString(want.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  bool beyond_ascii = false;
  for (char16_t c : text) beyond_ascii = beyond_ascii || c > 0x7E;
  if (beyond_ascii) {
    FcCharSet* chars = FcCharSetCreate();
    for (size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
      if (c > 0x20) FcCharSetAddChar(chars, c);
    }
    FcPatternAddCharSet(want.get(), FC_CHARSET, chars);
    FcCharSetDestroy(chars);
  }
  FcPatternAddInteger(want.get(), FC_WEIGHT, font.lfWeight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(want.get(), FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, want.get(), FcMatchPattern);
  FcDefaultSubstitute(want.get());
  FcResult result = FcResultNoMatch;
  Pattern found(FcFontMatch(nullptr, want.get(), &result));
  if (!found) return nullptr;
  FcBool is_outline = FcTrue;
  FcPatternGetBool(found.get(), FC_OUTLINE, 0, &is_outline);
  if (outline) *outline = is_outline != FcFalse;
  Face face(cairo_ft_font_face_create_for_pattern(found.get()));
  if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return face;
}

// Cairo's FreeType fonts fail beyond 65535 pixels per em, and cairo then
// loses the scaled font it was making: a font matrix larger than this (a
// width three times the em at the largest size) is refused before any
// scaled font is made for it.
constexpr double kMaxGlyphScale = 3.0 * kMaxFontHeight;

// The escapement in radians, counter-clockwise; any recorded value, also the
// most negative one, is an angle.
double escapement_radians(const LOGFONTW& font) {
  return static_cast<double>(font.lfEscapement) * std::numbers::pi / 1800.0;
}

bool scale_supported(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_font_matrix(cr, &m);
  for (double v : {m.xx, m.xy, m.yx, m.yy})
    if (!(std::abs(v) <= kMaxGlyphScale)) return false;
  return true;
}

// Sets the font on a context at the size the request means; false for a
// size beyond the limits or a font that cannot be had.
bool set_font(cairo_t* cr, const LOGFONTW& font, bool antialias, std::u16string_view text = {}) {
  if (!font_size_supported(font)) return false;
  Face face = match_font(font, text, nullptr);
  if (!face) return false;
  cairo_set_font_face(cr, face.get());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  double height = font.lfHeight == 0 ? 16.0 : std::abs(static_cast<double>(font.lfHeight));
  cairo_set_font_size(cr, height);
  if (font.lfHeight > 0) {  // a cell height: scale so ascent + descent match it
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    if (fe.ascent + fe.descent > 0) cairo_set_font_size(cr, height * height / (fe.ascent + fe.descent));
    if (!scale_supported(cr)) return false;
  }
  if (font.lfWidth > 0) {  // an average character width: narrow or widen the glyphs to it
    // The requested face's own width sets the scale, also for characters
    // drawn from another face.
    double natural = natural_average_width(cr);
    if (!text.empty()) {
      Image scratch(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
      Context base(cairo_create(scratch.get()));
      LOGFONTW plain = font;
      plain.lfWidth = 0;
      if (set_font(base.get(), plain, antialias)) natural = natural_average_width(base.get());
    }
    cairo_matrix_t m;
    cairo_get_font_matrix(cr, &m);
    if (natural > 0) {
      m.xx *= font.lfWidth / natural;
      cairo_set_font_matrix(cr, &m);
      if (!scale_supported(cr)) return false;
    }
  }
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

// Lays colour onto the surface through an A8 mask whose pixel (0, 0) lies
// on the surface's pixel `at`, within `area` (device pixels, already
// inside the surface).
void composite(SURFOBJ* target, cairo_surface_t* mask, POINTL at, const RECTL& area, COLORREF color) {
  cairo_surface_flush(mask);
  const uint8_t* alpha = cairo_image_surface_get_data(mask);
  int stride = cairo_image_surface_get_stride(mask);
  const int c[3] = {static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                    static_cast<int>(color & 0xFF)};
  for (LONG y = area.top; y < area.bottom; ++y) {
    const uint8_t* a = alpha + static_cast<ptrdiff_t>(y - at.y) * stride - at.x;
    uint8_t* out = static_cast<uint8_t*>(target->pvScan0) + static_cast<ptrdiff_t>(y) * target->lDelta;
    for (LONG x = area.left; x < area.right; ++x) {
      int v = a[x];
      if (!v) continue;
      for (int k = 0; k < 3; ++k)
        out[3 * x + k] = static_cast<uint8_t>((c[k] * v + out[3 * x + k] * (255 - v) + 127) / 255);
    }
  }
}

// The device pixels the run may touch: its cell and ink, turned, with a
// margin; null when the font cannot be had.
bool run_bounds(const TextRun& run, const std::string& utf8, RECTL* out) {
  Image scratch(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
  Context cr(cairo_create(scratch.get()));
  if (!set_font(cr.get(), run.font, true, run.text)) return false;
  cairo_font_extents_t fe;
  cairo_font_extents(cr.get(), &fe);
  cairo_text_extents_t te;
  cairo_text_extents(cr.get(), utf8.c_str(), &te);
  double x0 = std::min(0.0, te.x_bearing), x1 = std::max(te.x_advance, te.x_bearing + te.width);
  double y0 = std::min(0.0, fe.ascent + te.y_bearing), y1 = std::max(fe.ascent + fe.descent, fe.ascent + te.y_bearing + te.height);
  double angle = -escapement_radians(run.font);
  double co = std::cos(angle), si = std::sin(angle);
  double lo_x = 1e18, lo_y = 1e18, hi_x = -1e18, hi_y = -1e18;
  for (double px : {x0, x1})
    for (double py : {y0, y1}) {
      double dx = run.x + px * co - py * si, dy = run.y + px * si + py * co;
      lo_x = std::min(lo_x, dx), hi_x = std::max(hi_x, dx), lo_y = std::min(lo_y, dy), hi_y = std::max(hi_y, dy);
    }
  double margin = 2 + std::abs(static_cast<double>(run.font.lfHeight)) / 4;
  auto clampl = [](double v) { return static_cast<LONG>(std::clamp(v, -1e9, 1e9)); };
  *out = RECTL{clampl(std::floor(lo_x - margin)), clampl(std::floor(lo_y - margin)), clampl(std::ceil(hi_x + margin)),
               clampl(std::ceil(hi_y + margin))};
  return true;
}

}  // namespace

FLONG font_technology(const LOGFONTW& font) {
  bool outline = true;
  match_font(font, {}, &outline);
  return outline ? FM_INFO_TECH_TRUETYPE : FM_INFO_TECH_BITMAP;
}

uint32_t draw_text(SURFOBJ* target, const TextRun& run, ULONG glyph_mode, const RECTL* clip) {
  if (!target || target->iBitmapFormat != BMF_24BPP || !target->pvScan0) return ERROR_INVALID_PARAMETER;
  if (!font_size_supported(run.font)) return ERROR_INVALID_PARAMETER;
  if (run.text.empty()) return ERROR_SUCCESS;
  std::string utf8 = k72::to_utf8(run.text);
  // The mask covers only what the run can touch, within the surface and clip.
  RECTL area;
  if (!run_bounds(run, utf8, &area)) return ERROR_INVALID_PARAMETER;
  area.left = std::max<LONG>(area.left, 0), area.top = std::max<LONG>(area.top, 0);
  area.right = std::min<LONG>(area.right, target->sizlBitmap.cx);
  area.bottom = std::min<LONG>(area.bottom, target->sizlBitmap.cy);
  if (clip) {
    area.left = std::max(area.left, clip->left), area.top = std::max(area.top, clip->top);
    area.right = std::min(area.right, clip->right), area.bottom = std::min(area.bottom, clip->bottom);
  }
  if (area.right <= area.left || area.bottom <= area.top) return ERROR_SUCCESS;
  POINTL at{area.left, area.top};
  Image mask(cairo_image_surface_create(CAIRO_FORMAT_A8, area.right - area.left, area.bottom - area.top));
  if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return ERROR_NOT_ENOUGH_MEMORY;
  Context cr(cairo_create(mask.get()));
  if (!set_font(cr.get(), run.font, glyph_mode != FO_GLYPHBITS, run.text)) return ERROR_INVALID_PARAMETER;
  cairo_translate(cr.get(), run.x - at.x, run.y - at.y);
  cairo_rotate(cr.get(), -escapement_radians(run.font));
  cairo_font_extents_t fe;
  cairo_font_extents(cr.get(), &fe);
  if (run.bk_mode == OPAQUE) {
    cairo_text_extents_t te;
    cairo_text_extents(cr.get(), utf8.c_str(), &te);
    cairo_save(cr.get());
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr.get(), 0, 0, te.x_advance, fe.ascent + fe.descent);
    cairo_fill(cr.get());
    cairo_restore(cr.get());
    composite(target, mask.get(), at, area, run.bk_color);
    cairo_save(cr.get());
    cairo_identity_matrix(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr.get());
    cairo_restore(cr.get());
  }
  cairo_move_to(cr.get(), 0, fe.ascent);
  cairo_show_text(cr.get(), utf8.c_str());
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return ERROR_INVALID_PARAMETER;
  composite(target, mask.get(), at, area, run.color);
  return ERROR_SUCCESS;
}

FontMetrics font_metrics(const LOGFONTW& font) {
  Image scratch(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
  Context cr(cairo_create(scratch.get()));
  if (!set_font(cr.get(), font, true)) return FontMetrics{};
  cairo_font_extents_t fe;
  cairo_font_extents(cr.get(), &fe);
  FontMetrics m;
  m.ascent = std::lround(fe.ascent);
  m.descent = std::lround(fe.descent);
  m.height = std::lround(fe.ascent + fe.descent);
  m.average_width = font.lfWidth > 0 ? font.lfWidth : std::lround(natural_average_width(cr.get()));
  return m;
}

POINT aligned_text_origin(const LOGFONTW& font, const std::u16string& text, int32_t x, int32_t y, uint32_t align) {
  double along = 0, down = 0;
  if ((align & TA_CENTER) == TA_CENTER || (align & TA_CENTER) == TA_RIGHT) {
    SIZE extent = text_extent(font, text);
    along = (align & TA_CENTER) == TA_CENTER ? -extent.cx / 2.0 : -static_cast<double>(extent.cx);
  }
  if ((align & TA_BASELINE) == TA_BASELINE) down = -static_cast<double>(font_metrics(font).ascent);
  else if ((align & TA_BASELINE) == TA_BOTTOM) down = -static_cast<double>(font_metrics(font).height);
  if (along == 0 && down == 0) return POINT{x, y};
  // Along the text and down its cell, both turned by the escapement.
  double angle = escapement_radians(font);
  double dx = along * std::cos(angle) + down * std::sin(angle);
  double dy = -along * std::sin(angle) + down * std::cos(angle);
  return POINT{static_cast<LONG>(std::lround(x + dx)), static_cast<LONG>(std::lround(y + dy))};
}

SIZE text_extent(const LOGFONTW& font, const std::u16string& text) {
  Image scratch(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
  Context cr(cairo_create(scratch.get()));
  if (!set_font(cr.get(), font, true, text)) return SIZE{0, 0};
  std::string utf8 = k72::to_utf8(text);
  cairo_text_extents_t te;
  cairo_text_extents(cr.get(), utf8.c_str(), &te);
  cairo_font_extents_t fe;
  cairo_font_extents(cr.get(), &fe);
  return SIZE{static_cast<LONG>(std::lround(te.x_advance)), static_cast<LONG>(std::lround(fe.ascent + fe.descent))};
}

void release_font_caches() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace k72::gdi

extern "C" IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* pfo) {
  return pfo ? static_cast<IFIMETRICS*>(pfo->pvProducer) : nullptr;
}
