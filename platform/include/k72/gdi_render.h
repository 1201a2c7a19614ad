// The engine's drawing into 24-bit BGR bitmap surfaces (EngCreateBitmap),
// as the recorded pages of a print job are played into a driver's surface.
// Tests use the same calls to know what a page must look like.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/winddi.h"

namespace k72::gdi {

// StretchDIBits: the source rectangle (x_src, y_src, w_src, h_src of the
// bitmap; for a bottom-up bitmap y_src counts from its bottom row) is
// scaled into the destination rectangle of the surface; negative extents
// mirror. Each destination pixel takes the source pixel under its centre
// (nearest neighbour); with stretch mode HALFTONE it takes the bilinear
// blend of the four source pixels around that point instead, with
// coordinates clamped to the source rectangle. Destination pixels outside
// the surface or whose source lies outside the bitmap are left alone.
// Sources: BI_RGB (or BI_BITFIELDS with the standard masks) at 24 or 32
// bits per pixel, either row order.
struct StretchDib {
  int32_t x_dest = 0, y_dest = 0, w_dest = 0, h_dest = 0;
  int32_t x_src = 0, y_src = 0, w_src = 0, h_src = 0;
  int32_t mode = 0;  // stretch mode; HALFTONE blends
  const BITMAPINFOHEADER* header = nullptr;
  const uint8_t* bits = nullptr;
  size_t bits_size = 0;
};

// Bytes of one row of the bitmap (rows are padded to 4 bytes), 0 when the
// header is not a drawable source.
size_t dib_stride(const BITMAPINFOHEADER& header);
// 0, or ERROR_INVALID_PARAMETER for a source that cannot be drawn (format,
// sizes, too few bits) or a surface that is not a 24-bit bitmap.
uint32_t stretch_dib(SURFOBJ* target, const StretchDib& op);

// Fills left <= x < right, top <= y < bottom (clipped to the surface) with
// a COLORREF colour (0x00BBGGRR).
uint32_t fill_rect(SURFOBJ* target, RECTL rect, COLORREF color);

// Shapes, without antialiasing. The pen (null: no outline) is `pen_width`
// pixels wide and centred on the figure's edge; the brush (null: no
// inside) fills what lies inside the outline.
struct ShapePaint {
  const COLORREF* pen = nullptr;
  LONG pen_width = 1;
  const COLORREF* brush = nullptr;
};

// The ellipse inscribed in box.left..box.right - 1, box.top..box.bottom - 1
// (pixel centres): centre c and semi-axes a, b. A pixel whose centre lies
// within the ellipse of semi-axes a + w/2, b + w/2 and not strictly within
// a - w/2, b - w/2 takes the pen; one strictly within the smaller takes the
// brush (without a pen: within a, b).
uint32_t draw_ellipse(SURFOBJ* target, RECTL box, const ShapePaint& paint);
// The rectangle's edges are the pixel rows top and bottom - 1 and columns
// left and right - 1; a pen of width w covers w pixels across each edge
// (w/2 outside, the rest inside); the brush fills what is inside the pen's
// band (without a pen: left <= x < right, top <= y < bottom).
uint32_t draw_rectangle(SURFOBJ* target, RECTL box, const ShapePaint& paint);

}  // namespace k72::gdi
