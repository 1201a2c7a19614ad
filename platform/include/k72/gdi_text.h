// Text in the engine: fonts found through fontconfig, drawn with cairo into
// 24-bit BGR bitmap surfaces.
#pragma once

#include <cstdint>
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

// Larger heights (in pixels, either sign) are refused.
inline constexpr int32_t kMaxFontHeight = 16384;

// What the driver is told about the font (IFIMETRICS flInfo):
// FM_INFO_TECH_BITMAP for a bitmap font, FM_INFO_TECH_TRUETYPE for an
// outline font.
FLONG font_technology(const LOGFONTW& font);

// glyph_mode as DrvGetGlyphMode answered: FO_GLYPHBITS draws one-bit glyph
// bitmaps (every pixel is either the text colour or left alone), FO_PATHOBJ
// fills the glyph outlines with antialiased edges.
uint32_t draw_text(SURFOBJ* target, const TextRun& run, ULONG glyph_mode);

// Advance width and cell height of the text in the font, in pixels.
SIZE text_extent(const LOGFONTW& font, const std::u16string& text);

// Frees the font libraries' process-wide caches (cairo's font cache and
// fontconfig's configuration), so that a leak checker run at exit sees
// only real leaks. Only for the end of a program that drew text.
void release_font_caches();

}  // namespace k72::gdi
