// Text: fonts matched through fontconfig, glyphs rendered by cairo into an
// alpha mask that is laid onto the BGR surface in the text colour.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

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
  return name.empty() ? std::string("sans-serif") : k72::to_utf8(name);
}

// The installed font closest to the request; outline tells its kind.
Face match_font(const LOGFONTW& font, bool* outline) {
  Pattern want(FcPatternCreate());
  if (!want) return nullptr;
  std::string family = face_name(font);
  FcPatternAddString(want.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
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

// Sets the font on a context at the size the request means.
bool set_font(cairo_t* cr, const LOGFONTW& font, bool antialias) {
  Face face = match_font(font, nullptr);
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
  }
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

// Lays colour onto the surface through an A8 mask of the same size.
void composite(SURFOBJ* target, cairo_surface_t* mask, COLORREF color) {
  cairo_surface_flush(mask);
  const uint8_t* alpha = cairo_image_surface_get_data(mask);
  int stride = cairo_image_surface_get_stride(mask);
  const int c[3] = {static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                    static_cast<int>(color & 0xFF)};
  for (LONG y = 0; y < target->sizlBitmap.cy; ++y) {
    const uint8_t* a = alpha + static_cast<ptrdiff_t>(y) * stride;
    uint8_t* out = static_cast<uint8_t*>(target->pvScan0) + static_cast<ptrdiff_t>(y) * target->lDelta;
    for (LONG x = 0; x < target->sizlBitmap.cx; ++x) {
      int v = a[x];
      if (!v) continue;
      for (int k = 0; k < 3; ++k)
        out[3 * x + k] = static_cast<uint8_t>((c[k] * v + out[3 * x + k] * (255 - v) + 127) / 255);
    }
  }
}

}  // namespace

FLONG font_technology(const LOGFONTW& font) {
  bool outline = true;
  match_font(font, &outline);
  return outline ? FM_INFO_TECH_TRUETYPE : FM_INFO_TECH_BITMAP;
}

uint32_t draw_text(SURFOBJ* target, const TextRun& run, ULONG glyph_mode) {
  if (!target || target->iBitmapFormat != BMF_24BPP || !target->pvScan0) return ERROR_INVALID_PARAMETER;
  if (std::abs(static_cast<int64_t>(run.font.lfHeight)) > kMaxFontHeight) return ERROR_INVALID_PARAMETER;
  if (run.text.empty()) return ERROR_SUCCESS;
  Image mask(cairo_image_surface_create(CAIRO_FORMAT_A8, target->sizlBitmap.cx, target->sizlBitmap.cy));
  if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return ERROR_NOT_ENOUGH_MEMORY;
  Context cr(cairo_create(mask.get()));
  if (!set_font(cr.get(), run.font, glyph_mode != FO_GLYPHBITS)) return ERROR_INVALID_PARAMETER;
  cairo_translate(cr.get(), run.x, run.y);
  cairo_rotate(cr.get(), -run.font.lfEscapement * std::numbers::pi / 1800.0);
  std::string utf8 = k72::to_utf8(run.text);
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
    composite(target, mask.get(), run.bk_color);
    cairo_save(cr.get());
    cairo_identity_matrix(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr.get());
    cairo_restore(cr.get());
  }
  cairo_move_to(cr.get(), 0, fe.ascent);
  cairo_show_text(cr.get(), utf8.c_str());
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return ERROR_INVALID_PARAMETER;
  composite(target, mask.get(), run.color);
  return ERROR_SUCCESS;
}

SIZE text_extent(const LOGFONTW& font, const std::u16string& text) {
  Image scratch(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
  Context cr(cairo_create(scratch.get()));
  if (!set_font(cr.get(), font, true)) return SIZE{0, 0};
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
