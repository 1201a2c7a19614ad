// Drawing into 24-bit BGR bitmap surfaces: scaled device-independent
// bitmaps and solid rectangles.
#include <algorithm>
#include <cstring>
#include <vector>

#include "k72/gdi_render.h"
#include "win/winerror.h"

namespace k72::gdi {
namespace {

bool is_bgr_surface(const SURFOBJ* so) {
  return so && so->iBitmapFormat == BMF_24BPP && so->pvScan0 && so->sizlBitmap.cx > 0 && so->sizlBitmap.cy > 0;
}

uint8_t* row_of(SURFOBJ* so, int32_t y) {
  return static_cast<uint8_t*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
}

// The source coordinate (16.16 fixed point, in source pixels) under the
// centre of destination pixel i of an extent mapping src_extent source
// pixels from src_start onto dest_extent pixels. The product of two full
// 32-bit extents needs more than 64 bits; the quotient is below
// |src_extent| << 16.
int64_t source_fp(int64_t i, int64_t src_start, int64_t src_extent, int64_t dest_extent) {
  __int128 numerator = static_cast<__int128>(2 * i + 1) * src_extent * 65536, denominator = 2 * dest_extent;
  __int128 q = numerator / denominator;
  if (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) --q;
  return src_start * 65536 + static_cast<int64_t>(q);
}

// The destination span [lo, hi) of a start and signed extent, clipped to
// [0, size).
void span(int32_t start, int32_t extent, int32_t size, int64_t& lo, int64_t& hi) {
  int64_t a = start, b = static_cast<int64_t>(start) + extent;
  lo = std::max<int64_t>(std::min(a, b), 0);
  hi = std::min<int64_t>(std::max(a, b), size);
}

struct Source {
  const uint8_t* bits;
  size_t stride;
  int32_t width, height;
  bool bottom_up;
  int bytes_per_pixel;
  const uint8_t* pixel(int64_t x, int64_t top_row) const {
    int64_t row = bottom_up ? height - 1 - top_row : top_row;
    return bits + static_cast<size_t>(row) * stride + static_cast<size_t>(x) * bytes_per_pixel;
  }
};

// Sample positions along one axis for every destination pixel of a span.
struct Axis {
  std::vector<int64_t> fp;  // source position, 16.16, for dest index lo + k
  int64_t lo = 0, hi = 0;
  int64_t clamp_lo = 0, clamp_hi = 0;  // source pixels the blend may use
};

Axis make_axis(int32_t dest_start, int32_t dest_extent, int32_t dest_size, int64_t src_start, int32_t src_extent,
               int32_t src_size) {
  Axis a;
  span(dest_start, dest_extent, dest_size, a.lo, a.hi);
  // Index along the destination extent: mirrored extents count from the end.
  for (int64_t d = a.lo; d < a.hi; ++d) {
    int64_t i = dest_extent > 0 ? d - dest_start : dest_start - 1 - d;
    int64_t e = dest_extent > 0 ? dest_extent : -static_cast<int64_t>(dest_extent);
    a.fp.push_back(source_fp(i, src_start, src_extent, e));
  }
  int64_t s0 = std::min(src_start, src_start + src_extent);
  int64_t s1 = std::max(src_start, src_start + src_extent) - 1;
  a.clamp_lo = std::max<int64_t>(s0, 0);
  a.clamp_hi = std::min<int64_t>(s1, src_size - 1);
  return a;
}

}  // namespace

size_t dib_stride(const BITMAPINFOHEADER& h) {
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return 0;
  if (h.biBitCount != 24 && h.biBitCount != 32) return 0;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && h.biBitCount == 32)) return 0;
  if (h.biWidth > 65535 || h.biHeight > 65535 || h.biHeight < -65535) return 0;
  return ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
}

uint32_t stretch_dib(SURFOBJ* target, const StretchDib& op) {
  if (!is_bgr_surface(target) || !op.header || !op.bits) return ERROR_INVALID_PARAMETER;
  const BITMAPINFOHEADER& h = *op.header;
  size_t stride = dib_stride(h);
  if (!stride) return ERROR_INVALID_PARAMETER;
  int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (op.bits_size < stride * static_cast<size_t>(height)) return ERROR_INVALID_PARAMETER;
  if (op.w_dest == 0 || op.h_dest == 0 || op.w_src == 0 || op.h_src == 0) return ERROR_SUCCESS;
  Source src{op.bits, stride, h.biWidth, height, h.biHeight > 0, h.biBitCount / 8};
  // Source rows in top-down terms: a bottom-up bitmap's rectangle starts at
  // its bottom.
  int64_t y_src = src.bottom_up ? int64_t{height} - op.y_src - op.h_src : op.y_src;
  Axis ax = make_axis(op.x_dest, op.w_dest, target->sizlBitmap.cx, op.x_src, op.w_src, src.width);
  Axis ay = make_axis(op.y_dest, op.h_dest, target->sizlBitmap.cy, y_src, op.h_src, height);
  if (ax.clamp_lo > ax.clamp_hi || ay.clamp_lo > ay.clamp_hi) return ERROR_SUCCESS;
  const bool blend = op.mode == HALFTONE;

  for (int64_t y = ay.lo; y < ay.hi; ++y) {
    int64_t vfp = ay.fp[static_cast<size_t>(y - ay.lo)];
    uint8_t* out = row_of(target, static_cast<int32_t>(y));
    if (!blend) {
      int64_t row = vfp >> 16;
      if (row < 0 || row >= height) continue;
      for (int64_t x = ax.lo; x < ax.hi; ++x) {
        int64_t col = ax.fp[static_cast<size_t>(x - ax.lo)] >> 16;
        if (col < 0 || col >= src.width) continue;
        std::memcpy(out + x * 3, src.pixel(col, row), 3);
      }
      continue;
    }
    // Blend between the two pixel centres around the sample point.
    int64_t v = vfp - 0x8000;
    int64_t r0 = std::clamp<int64_t>(v >> 16, ay.clamp_lo, ay.clamp_hi);
    int64_t r1 = std::clamp<int64_t>((v >> 16) + 1, ay.clamp_lo, ay.clamp_hi);
    uint64_t fy = (v >> 16) < ay.clamp_lo ? 0 : static_cast<uint64_t>(v & 0xFFFF);
    for (int64_t x = ax.lo; x < ax.hi; ++x) {
      int64_t u = ax.fp[static_cast<size_t>(x - ax.lo)] - 0x8000;
      int64_t c0 = std::clamp<int64_t>(u >> 16, ax.clamp_lo, ax.clamp_hi);
      int64_t c1 = std::clamp<int64_t>((u >> 16) + 1, ax.clamp_lo, ax.clamp_hi);
      uint64_t fx = (u >> 16) < ax.clamp_lo ? 0 : static_cast<uint64_t>(u & 0xFFFF);
      const uint8_t* p00 = src.pixel(c0, r0);
      const uint8_t* p01 = src.pixel(c1, r0);
      const uint8_t* p10 = src.pixel(c0, r1);
      const uint8_t* p11 = src.pixel(c1, r1);
      for (int k = 0; k < 3; ++k) {
        uint64_t top = p00[k] * (0x10000 - fx) + p01[k] * fx;
        uint64_t bottom = p10[k] * (0x10000 - fx) + p11[k] * fx;
        uint64_t value = top * (0x10000 - fy) + bottom * fy;
        out[x * 3 + k] = static_cast<uint8_t>((value + (uint64_t{1} << 31)) >> 32);
      }
    }
  }
  return ERROR_SUCCESS;
}

uint32_t fill_rect(SURFOBJ* target, RECTL rect, COLORREF color) {
  if (!is_bgr_surface(target)) return ERROR_INVALID_PARAMETER;
  int64_t left = std::max<int64_t>(rect.left, 0), right = std::min<int64_t>(rect.right, target->sizlBitmap.cx);
  int64_t top = std::max<int64_t>(rect.top, 0), bottom = std::min<int64_t>(rect.bottom, target->sizlBitmap.cy);
  const uint8_t bgr[3] = {static_cast<uint8_t>((color >> 16) & 0xFF), static_cast<uint8_t>((color >> 8) & 0xFF),
                          static_cast<uint8_t>(color & 0xFF)};
  for (int64_t y = top; y < bottom; ++y) {
    uint8_t* out = row_of(target, static_cast<int32_t>(y));
    for (int64_t x = left; x < right; ++x) std::memcpy(out + x * 3, bgr, 3);
  }
  return ERROR_SUCCESS;
}

}  // namespace k72::gdi
