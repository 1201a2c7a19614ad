// Text in the engine: fonts found through fontconfig, drawn with cairo into
// 24-bit BGR bitmap surfaces.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "win/winddi.h"

namespace k72::gdi {

// A text call as recorded: the reference point is the top left of the
// text's cell (ascent above the baseline), turned by lfEscapement tenths of
// a degree about that point. lfHeight < 0 is the em size in pixels, > 0
// the cell height; 0 has been resolved by the device context.
struct TextRun {
  int32_t x = 0, y = 0;
  COLORREF color = 0;
  int32_t bk_mode = TRANSPARENT;  // OPAQUE fills the cell with bk_color first
  COLORREF bk_color = RGB(255, 255, 255);
  LOGFONTW font{};
  std::u16string text;
};

// Larger heights and average widths (in pixels, either sign) are refused.
inline constexpr int32_t kMaxFontHeight = 16384;
inline constexpr int32_t kMaxFontWidth = 16384;
inline bool font_size_supported(const LOGFONTW& font) {
  return std::abs(int64_t{font.lfHeight}) <= kMaxFontHeight && std::abs(int64_t{font.lfWidth}) <= kMaxFontWidth;
}

// What the driver is told about the font (IFIMETRICS flInfo):
// FM_INFO_TECH_BITMAP for a bitmap font, FM_INFO_TECH_TRUETYPE for an
// outline font.
FLONG font_technology(const LOGFONTW& font);

// glyph_mode as DrvGetGlyphMode answered: FO_GLYPHBITS draws one-bit glyph
// bitmaps (every pixel is either the text colour or left alone), FO_PATHOBJ
// fills the glyph outlines with antialiased edges.
// clip (device pixels, may be null) limits the pixels written.
uint32_t draw_text(SURFOBJ* target, const TextRun& run, ULONG glyph_mode, const RECTL* clip = nullptr);

// Metrics of the font in pixels: ascent, descent, cell height, average
// character width (lfWidth when it is set).
struct FontMetrics {
  LONG ascent = 0, descent = 0, height = 0, average_width = 0;
};
FontMetrics font_metrics(const LOGFONTW& font);

// The top left of the text's cell for a TextOutW point and alignment (TA_*
// bits): centred or right-aligned along the text, baseline or bottom, both
// turned by the escapement; rounded to the nearest pixel.
POINT aligned_text_origin(const LOGFONTW& font, const std::u16string& text, int32_t x, int32_t y, uint32_t align);

// Advance width and cell height of the text in the font, in pixels.
SIZE text_extent(const LOGFONTW& font, const std::u16string& text);

// Frees the font libraries' process-wide caches (cairo's font cache and
// fontconfig's configuration), so that a leak checker run at exit sees
// only real leaks. Only for the end of a program that drew text.
void release_font_caches();

}  // namespace k72::gdi
