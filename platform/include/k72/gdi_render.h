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

}  // namespace k72::gdi
