// Drawing into 24-bit BGR bitmap surfaces: scaled device-independent
// bitmaps and solid rectangles.
#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "k72/gdi_render.h"
#include "k72/workers.h"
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

// Nearest neighbour: each destination pixel copies the source pixel under
// its centre. The columns' source offsets are worked out once per call.
constexpr ptrdiff_t kSkip = -1;

std::vector<ptrdiff_t> nearest_columns(const Source& src, const Axis& ax) {
  std::vector<ptrdiff_t> col_offset(ax.fp.size());
  for (size_t k = 0; k < ax.fp.size(); ++k) {
    int64_t col = ax.fp[k] >> 16;
    col_offset[k] = col < 0 || col >= src.width ? kSkip : static_cast<ptrdiff_t>(col) * src.bytes_per_pixel;
  }
  return col_offset;
}

// Destination rows y0 <= y < y1.
void nearest_rows(SURFOBJ* target, const Source& src, const std::vector<ptrdiff_t>& col_offset, const Axis& ax,
                  const Axis& ay, int64_t y0, int64_t y1) {
  for (int64_t y = y0; y < y1; ++y) {
    int64_t row = ay.fp[static_cast<size_t>(y - ay.lo)] >> 16;
    if (row < 0 || row >= src.height) continue;
    const uint8_t* in = src.pixel(0, row);
    uint8_t* out = row_of(target, static_cast<int32_t>(y)) + ax.lo * 3;
    for (size_t k = 0; k < col_offset.size(); ++k) {
      if (col_offset[k] == kSkip) continue;
      const uint8_t* p = in + col_offset[k];
      out[3 * k] = p[0];
      out[3 * k + 1] = p[1];
      out[3 * k + 2] = p[2];
    }
  }
}

// Where one destination column blends from: the byte offsets of its two
// source columns and the weight of the second, 0 to 0x10000.
struct BlendColumn {
  size_t left, right;
  uint32_t weight;
};

// The horizontal blend of one source row for every destination column,
// per channel: left * (0x10000 - w) + right * w (at most 255 << 16).
void blend_across(const uint8_t* in, const std::vector<BlendColumn>& cols, uint32_t* out) {
  for (size_t k = 0; k < cols.size(); ++k) {
    const uint8_t* a = in + cols[k].left;
    const uint8_t* b = in + cols[k].right;
    const uint32_t w = cols[k].weight, v = 0x10000 - w;
    out[3 * k] = a[0] * v + b[0] * w;
    out[3 * k + 1] = a[1] * v + b[1] * w;
    out[3 * k + 2] = a[2] * v + b[2] * w;
  }
}

// HALFTONE: the bilinear blend of the four source pixels around each
// destination pixel's centre, rounded from 32 fractional bits. The blend
// is separable and exact in integers, so the horizontal blend of a source
// row is made once and kept while the next destination rows use it.
std::vector<BlendColumn> blend_columns(const Source& src, const Axis& ax) {
  std::vector<BlendColumn> cols(ax.fp.size());
  for (size_t k = 0; k < ax.fp.size(); ++k) {
    int64_t u = ax.fp[k] - 0x8000;
    int64_t c0 = std::clamp<int64_t>(u >> 16, ax.clamp_lo, ax.clamp_hi);
    int64_t c1 = std::clamp<int64_t>((u >> 16) + 1, ax.clamp_lo, ax.clamp_hi);
    uint32_t fx = (u >> 16) < ax.clamp_lo ? 0 : static_cast<uint32_t>(u & 0xFFFF);
    cols[k] = {static_cast<size_t>(c0) * src.bytes_per_pixel, static_cast<size_t>(c1) * src.bytes_per_pixel, fx};
  }
  return cols;
}

// Destination rows y0 <= y < y1.
void blend_rows(SURFOBJ* target, const Source& src, const std::vector<BlendColumn>& cols, const Axis& ax,
                const Axis& ay, int64_t y0, int64_t y1) {
  const size_t n = 3 * cols.size();
  std::vector<uint32_t> upper(n), lower(n);
  int64_t upper_row = -1, lower_row = -1;  // the source rows the two hold
  for (int64_t y = y0; y < y1; ++y) {
    int64_t v = ay.fp[static_cast<size_t>(y - ay.lo)] - 0x8000;
    int64_t r0 = std::clamp<int64_t>(v >> 16, ay.clamp_lo, ay.clamp_hi);
    int64_t r1 = std::clamp<int64_t>((v >> 16) + 1, ay.clamp_lo, ay.clamp_hi);
    uint64_t fy = (v >> 16) < ay.clamp_lo ? 0 : static_cast<uint64_t>(v & 0xFFFF);
    if (r0 != upper_row) {
      if (r0 == lower_row) {
        std::swap(upper, lower);
        std::swap(upper_row, lower_row);
      } else {
        blend_across(src.pixel(0, r0), cols, upper.data());
        upper_row = r0;
      }
    }
    if (r1 != lower_row) {
      blend_across(src.pixel(0, r1), cols, lower.data());
      lower_row = r1;
    }
    uint8_t* out = row_of(target, static_cast<int32_t>(y)) + ax.lo * 3;
    const uint64_t wy = fy, vy = 0x10000 - fy;
    for (size_t i = 0; i < n; ++i) {
      uint64_t value = upper[i] * vy + lower[i] * wy;
      out[i] = static_cast<uint8_t>((value + (uint64_t{1} << 31)) >> 32);
    }
  }
}

// Runs rows(y0, y1) over [lo, hi) in bands on a few of the process's worker
// threads when the area is large enough to gain from it; every band writes
// only its own rows, so the pixels do not depend on how many bands ran.
template <typename Rows>
void in_bands(int64_t lo, int64_t hi, int64_t width, const Rows& rows) {
  constexpr int64_t kMinPixelsPerBand = 128 * 1024;
  constexpr unsigned kMaxBands = 8;
  const int64_t pixels = (hi - lo) * width;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int64_t bands = std::clamp<int64_t>(pixels / kMinPixelsPerBand, 1, std::min(cores, kMaxBands));
  if (bands <= 1) {
    rows(lo, hi);
    return;
  }
  k72::workers::run_parts(static_cast<int>(bands), [&](int part, int parts) {
    rows(lo + (hi - lo) * part / parts, lo + (hi - lo) * (part + 1) / parts);
  });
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
  const int64_t width = ax.hi - ax.lo;
  if (blend) {
    const auto cols = blend_columns(src, ax);
    in_bands(ay.lo, ay.hi, width, [&](int64_t y0, int64_t y1) { blend_rows(target, src, cols, ax, ay, y0, y1); });
  } else {
    const auto cols = nearest_columns(src, ax);
    in_bands(ay.lo, ay.hi, width, [&](int64_t y0, int64_t y1) { nearest_rows(target, src, cols, ax, ay, y0, y1); });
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
