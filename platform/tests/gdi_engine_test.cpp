// The engine's bitmaps, objects and drawing, without a driver or spooler.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <thread>
#include <vector>

#include "k72/gdi_render.h"
#include "k72/gdi_text.h"
#include "win/windows.h"

namespace {

// The layout fields other code reads by offset.
static_assert(offsetof(DEVMODEW, dmSize) == 68 && offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmCopies) == 86 && offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(GDIINFO, szlPhysSize) == 96 && offsetof(GDIINFO, ptlPhysOffset) == 88);
// 284 is a 4-byte flags field, three LOGFONTW of 92 bytes and a 4-byte font count: 4 + 276 + 4. It
// holds while LONG and ULONG are 32 bits wide; a 64-bit `long` behind them would move the field
// and stop the build here.
static_assert(offsetof(DEVINFO, iDitherFormat) == 284);

// Owns one 24-bit engine surface for the length of a scope. When creation is refused, hsurf and so
// stay null, so a test checks so before it touches pixels. Pass it by reference, as read_back
// does: a copy would delete the same surface a second time.
struct Bitmap {
  HSURF hsurf = nullptr;
  SURFOBJ* so = nullptr;
  Bitmap(LONG cx, LONG cy, FLONG fl = BMF_TOPDOWN, LONG stride = 0, void* bits = nullptr) {
    // Stride 0 picks tightly packed rows, 3 * cx bytes without rounding up to four: a width of 3
    // gives 9-byte rows, where a DIB of that width has 12.
    hsurf = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, stride ? stride : 3 * cx, BMF_24BPP, fl, bits));
    if (hsurf) so = EngLockSurface(hsurf);
  }
  ~Bitmap() {
    if (hsurf) EngDeleteSurface(hsurf);
  }
  // Starts at pvScan0, the top row, and steps by the signed lDelta, so y counts downwards in both
  // row orders. There is no bounds check; callers keep x and y inside sizlBitmap.
  const uint8_t* at(LONG x, LONG y) const { return static_cast<uint8_t*>(so->pvScan0) + y * so->lDelta + 3 * x; }
  // Packs the bytes in memory order with blue highest: pure blue reads 0xFF0000 and pure red
  // 0x0000FF, the reverse of what read_back returns.
  uint32_t bgr(LONG x, LONG y) const {
    const uint8_t* p = at(x, y);
    return p[0] << 16 | p[1] << 8 | p[2];
  }
  // Works from pvBits, the lowest address in either row order, and so covers padding as well. One
  // byte value for the three channels gives a grey; 0xFF is the white that tests use to mark
  // untouched pixels.
  void fill(uint8_t v) { std::memset(so->pvBits, v, so->cjBits); }
};

TEST(EngBitmap, StrideAndOrientationAsAsked) {
  struct Case {
    LONG cx, cy, stride;
    // Strides of 15 and 5670 are not multiples of four and must be kept as asked; 20 leaves five
    // spare bytes after the 15 that five pixels need.
    FLONG fl;
  } cases[] = {{5, 3, 15, BMF_TOPDOWN}, {5, 3, 15, 0}, {5, 3, 20, BMF_TOPDOWN | BMF_NOZEROINIT}, {1890, 2, 5670, 0}};
  for (const Case& c : cases) {
    Bitmap b(c.cx, c.cy, c.fl, c.stride);
    ASSERT_NE(b.so, nullptr) << c.cx << "x" << c.cy;
    auto* bits = static_cast<uint8_t*>(b.so->pvBits);
    EXPECT_EQ(b.so->sizlBitmap.cx, c.cx);
    EXPECT_EQ(b.so->cjBits, static_cast<ULONG>(c.stride * c.cy));
    EXPECT_EQ(b.so->iBitmapFormat, static_cast<ULONG>(BMF_24BPP));
    EXPECT_EQ(b.so->iType, STYPE_BITMAP);
    if (c.fl & BMF_TOPDOWN) {
      EXPECT_EQ(b.so->pvScan0, bits);
      EXPECT_EQ(b.so->lDelta, c.stride);
    } else {
      // A bottom-up surface keeps its top row last in memory: with 3 rows of 15 bytes pvScan0 is
      // bits + 30 and lDelta is -15.
      EXPECT_EQ(b.so->pvScan0, bits + c.stride * (c.cy - 1));
      EXPECT_EQ(b.so->lDelta, -c.stride);
    }
    // With BMF_NOZEROINIT the contents are unspecified, so there is nothing to compare.
    if (!(c.fl & BMF_NOZEROINIT)) {
      for (ULONG i = 0; i < b.so->cjBits; ++i) ASSERT_EQ(bits[i], 0) << i;
    }
  }
}

TEST(EngBitmap, CallerMemoryIsUsedAsIs) {
  // Declared before the Bitmap so that it is destroyed after it: the surface points into this
  // memory for its whole life.
  std::vector<uint8_t> mine(4 * 9, 0xAB);
  Bitmap b(3, 4, 0, 9, mine.data());
  ASSERT_NE(b.so, nullptr);
  EXPECT_EQ(b.so->pvBits, mine.data());
  // Flags of 0 mean bottom-up, so the top one of the four 9-byte rows begins at 3 * 9 = 27.
  EXPECT_EQ(b.so->pvScan0, mine.data() + 27);
  EXPECT_EQ(mine[0], 0xAB);  // not cleared
  EXPECT_TRUE(b.so->fjBitmap & BMF_USERMEM);
}

TEST(EngBitmap, RefusedRequestsFailCleanly) {
  // A stride of 11 is one byte short of four 3-byte pixels. The 70000-row case needs
  // 14,700,000,000 bytes, which cut to 32 bits would look like a possible 1.8 GB; the size has to
  // be worked out in 64 bits to be refused.
  struct Case {
    LONG cx, cy, stride;
    ULONG format;
    DWORD error;
  } cases[] = {{4, 4, 12, BMF_32BPP, ERROR_INVALID_PARAMETER},
               {4, 4, 11, BMF_24BPP, ERROR_INVALID_PARAMETER},
               {0, 4, 12, BMF_24BPP, ERROR_INVALID_PARAMETER},
               {4, -1, 12, BMF_24BPP, ERROR_INVALID_PARAMETER},
               {70000, 70000, 210000, BMF_24BPP, ERROR_NOT_ENOUGH_MEMORY}};
  for (const Case& c : cases) {
    // Cleared before the call so that an error left by the previous case cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(EngCreateBitmap(SIZEL{c.cx, c.cy}, c.stride, c.format, BMF_TOPDOWN, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), c.error) << c.cx << "x" << c.cy;
  }
  // The allocation limit stands for memory running out.
  ::setenv("K72_GDI_MAX_BITMAP_BYTES", "1000", 1);
  SetLastError(0);
  // 20 rows of 60 bytes are 1200, above the limit of 1000. EXPECT rather than ASSERT lets a
  // failing test carry on to the unsetenv, so the limit does not leak into later tests.
  EXPECT_EQ(EngCreateBitmap(SIZEL{20, 20}, 60, BMF_24BPP, BMF_TOPDOWN, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  ::unsetenv("K72_GDI_MAX_BITMAP_BYTES");
}

TEST(EngObjects, DeletedAndForeignHandlesAreRefused) {
  HSURF s = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{2, 2}, 6, BMF_24BPP, 0, nullptr));
  ASSERT_NE(s, nullptr);
  // The refused association must leave the surface intact: the deletion after it still succeeds.
  EXPECT_FALSE(EngAssociateSurface(s, reinterpret_cast<HDEV>(0x1234), 0));  // not a device of the engine
  EXPECT_TRUE(EngDeleteSurface(s));
  // The handle is stale from here on. Deleting or locking it again has to be answered with a
  // refusal, not by following the old pointer.
  EXPECT_FALSE(EngDeleteSurface(s));
  EXPECT_EQ(EngLockSurface(s), nullptr);
  // A SURFOBJ on the stack that the engine did not create; it must be turned down like the null
  // pointer, without reading engine state around it.
  SURFOBJ loose{};
  EXPECT_FALSE(EngCheckAbort(&loose));
  EXPECT_FALSE(EngCheckAbort(nullptr));

  ULONG colors[3] = {0xFFFFFF, 0, 0xFEFFFF};
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 3, colors, 0, 0, 0);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  ASSERT_NE(indexed, nullptr);
  ASSERT_NE(bgr, nullptr);
  // An indexed palette needs at least one colour, whereas PAL_BGR above is made with none because
  // its colours come from the pixel itself.
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_TRUE(EngDeletePalette(indexed));
  EXPECT_FALSE(EngDeletePalette(indexed));
  EXPECT_TRUE(EngDeletePalette(bgr));
}

TEST(EngObjects, SemaphoreIsRecursiveAndExcludesOtherThreads) {
  HSEMAPHORE sem = EngCreateSemaphore();
  ASSERT_NE(sem, nullptr);
  EngAcquireSemaphore(sem);
  // The second acquire on the same thread would deadlock if the semaphore were not recursive. Two
  // releases are then needed before another thread gets in.
  EngAcquireSemaphore(sem);
  std::atomic<bool> got{false};
  std::thread other([&] {
    EngAcquireSemaphore(sem);
    got = true;
    EngReleaseSemaphore(sem);
  });
  EngReleaseSemaphore(sem);
  // Gives the other thread time to reach its acquire. A working semaphore passes whatever the
  // timing, since this thread still holds it; the wait just makes a broken one likely to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got);  // still held once
  EngReleaseSemaphore(sem);
  other.join();
  EXPECT_TRUE(got);
  // Comes after the join because the other thread uses the semaphore until its own release.
  EngDeleteSemaphore(sem);
}

// A source bitmap of BGR pixels given top row first, stored in the asked
// row order and depth.
struct Dib {
  BITMAPINFOHEADER h{};
  std::vector<uint8_t> bits;
  Dib(int w, int rows, std::vector<uint32_t> rgb_top_first, int bpp, bool bottom_up) {
    h.biSize = sizeof h;
    h.biWidth = w;
    // A negative biHeight marks a top-down DIB, as in the Windows format.
    h.biHeight = bottom_up ? rows : -rows;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bpp);
    size_t stride = k72::gdi::dib_stride(h);
    // The filler stays in the row padding and in the fourth byte of 32-bit pixels, so code that
    // takes either for colour produces a visible 0x5A.
    bits.assign(stride * rows, 0x5A);
    for (int y = 0; y < rows; ++y) {
      // y counts from the top of the picture, row from the start of memory: in a bottom-up DIB of
      // 2 rows, picture row 0 goes to memory row 1.
      int row = bottom_up ? rows - 1 - y : y;
      for (int x = 0; x < w; ++x) {
        uint32_t c = rgb_top_first[y * w + x];
        uint8_t* p = &bits[row * stride + x * (bpp / 8)];
        p[0] = c & 0xFF;  // blue
        p[1] = (c >> 8) & 0xFF;
        p[2] = (c >> 16) & 0xFF;
      }
    }
  }
  // The result points at this object's header and bits, so the Dib has to outlive it. A negative
  // width or height mirrors; for a bottom-up source ys counts from the bottom row.
  k72::gdi::StretchDib op(int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, int mode = 0) const {
    k72::gdi::StretchDib o;
    o.x_dest = xd, o.y_dest = yd, o.w_dest = wd, o.h_dest = hd;
    o.x_src = xs, o.y_src = ys, o.w_src = ws, o.h_src = hs;
    o.mode = mode;
    o.header = &h;
    o.bits = bits.data();
    // The real size of the buffer lets stretch_dib turn down a header that claims more rows than
    // are there, which UndrawableSourcesAreRefused relies on.
    o.bits_size = bits.size();
    return o;
  }
};

// Pixels as 0xRRGGBB, read back in the same order.
std::vector<uint32_t> read_back(const Bitmap& b) {
  std::vector<uint32_t> out;
  for (LONG y = 0; y < b.so->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < b.so->sizlBitmap.cx; ++x) {
      const uint8_t* p = b.at(x, y);
      out.push_back(p[2] << 16 | p[1] << 8 | p[0]);
    }
  return out;
}

// In the 0xRRGGBB order of Dib and read_back, not in the order of Bitmap::bgr or of a COLORREF.
constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, K = 0x000000, W = 0xFFFFFF, Y = 0x808000;

TEST(StretchDib, NearestScalingFromEitherDepthAndRowOrder) {
  // 3 x 2 source (3 columns make the 24-bit rows padded).
  std::vector<uint32_t> src = {R, G, B, K, W, Y};
  // Both axes double, so a source pixel becomes a 2 x 2 block. Destination column 3 has its centre
  // at 3.5 * 3 / 6 = 1.75 and takes source column 1, G.
  std::vector<uint32_t> want = {R, R, G, G, B, B, R, R, G, G, B, B, K, K, W, W, Y, Y, K, K, W, W, Y, Y};
  for (int bpp : {24, 32})
    for (bool bottom_up : {false, true}) {
      Dib dib(3, 2, src, bpp, bottom_up);
      Bitmap target(6, 4, bottom_up ? 0 : BMF_TOPDOWN);  // the surface's own order must not matter
      ASSERT_EQ(k72::gdi::stretch_dib(target.so, dib.op(0, 0, 6, 4, 0, 0, 3, 2)), 0u);
      EXPECT_EQ(read_back(target), want) << bpp << " bits, bottom-up " << bottom_up;
    }
}

TEST(StretchDib, ShrinkMirrorSubRectangleAndClip) {
  // 4 x 4 source: row y, column x has colour (x << 16 | y << 8).
  std::vector<uint32_t> src;
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) src.push_back(x << 16 | y << 8);
  // A pixel's colour is its own source position, so a wrong result tells which column and row were
  // sampled instead.
  auto px = [](uint32_t x, uint32_t y) { return x << 16 | y << 8; };
  struct Case {
    const char* what;
    bool bottom_up;
    // Halving samples at 0.5 * 4 / 2 = 1 and 1.5 * 4 / 2 = 3, hence columns 1 and 3. An extent of
    // -2 from 2 covers pixels 1 and 0 in that order. For the bottom-up case, ys 0 with hs 2 of 4
    // rows is 4 - 0 - 2 = 2, so picture rows 2 and 3 are read.
    int xd, yd, wd, hd, xs, ys, ws, hs;
    std::vector<uint32_t> want;  // 2 x 2 target, white where untouched
  } cases[] = {
      {"halve: centres of each 2x2 block", false, 0, 0, 2, 2, 0, 0, 4, 4, {px(1, 1), px(3, 1), px(1, 3), px(3, 3)}},
      {"mirrored both ways", false, 2, 2, -2, -2, 0, 0, 4, 4, {px(3, 3), px(1, 3), px(3, 1), px(1, 1)}},
      {"top-down sub-rectangle from the top", false, 0, 0, 2, 2, 1, 1, 2, 2, {px(1, 1), px(2, 1), px(1, 2), px(2, 2)}},
      {"bottom-up sub-rectangle from the bottom", true, 0, 0, 2, 2, 1, 0, 2, 2, {px(1, 2), px(2, 2), px(1, 3), px(2, 3)}},
      {"clipped at the surface edge", false, 1, 1, 2, 2, 0, 0, 2, 2, {W, W, W, px(0, 0)}},
      {"source beyond the bitmap is skipped", false, 0, 0, 2, 2, 3, 3, 2, 2, {px(3, 3), W, W, W}},
  };
  for (const Case& c : cases) {
    Dib dib(4, 4, src, 24, c.bottom_up);
    Bitmap target(2, 2);
    target.fill(0xFF);
    ASSERT_EQ(k72::gdi::stretch_dib(target.so, dib.op(c.xd, c.yd, c.wd, c.hd, c.xs, c.ys, c.ws, c.hs)), 0u);
    EXPECT_EQ(read_back(target), c.want) << c.what;
  }
}

// Rectangles of 2^31 pixels: the sample positions need more than 64 bits on
// the way, and a bottom-up source's rows more than 32.
TEST(StretchDib, ExtentsOfTheFullCoordinateRangeSampleExactly) {
  constexpr int32_t kMax = INT32_MAX;
  struct Case {
    const char* what;
    bool bottom_up;
    // For bottom-up rows the first source row from the top is height - ys - hs. With ys = 1 - kMax
    // and hs = -2 that is kMax + 2, just past 32 bits; with both at kMax it is 1 - 2 * kMax, about
    // -2^32. Neither may wrap round to a row that exists.
    int xd, wd, xs, ws, ys, hs;
    std::vector<uint32_t> want;  // 2 x 1 target, white where untouched
  } cases[] = {
      // Destination pixel d samples x_src + kMax - d - 1/2: columns 1, then 0.
      {"mirrored across the whole range", false, kMax, -kMax, 2 - kMax, kMax, 0, 1, {G, R}},
      {"the same source beyond the bitmap", false, kMax, -kMax, 3, kMax, 0, 1, {W, W}},
      {"bottom-up rows far below the bitmap", true, 0, 2, 0, 2, 1 - kMax, -2, {W, W}},
      {"bottom-up rows far above the bitmap", true, 0, 2, 0, 2, kMax, kMax, {W, W}},
  };
  for (const Case& c : cases) {
    Dib dib(4, 1, {R, G, B, K}, 24, c.bottom_up);
    Bitmap target(2, 1);
    target.fill(0xFF);
    ASSERT_EQ(k72::gdi::stretch_dib(target.so, dib.op(c.xd, 0, c.wd, 1, c.xs, c.ys, c.ws, c.hs)), 0u) << c.what;
    EXPECT_EQ(read_back(target), c.want) << c.what;
  }
}

TEST(StretchDib, HalftoneBlendsBetweenPixelCentres) {
  Dib dib(2, 1, {0x000000, 0xFF0000}, 24, false);
  Bitmap target(4, 1);
  ASSERT_EQ(k72::gdi::stretch_dib(target.so, dib.op(0, 0, 4, 1, 0, 0, 2, 1, HALFTONE)), 0u);
  // Pixel 1 lies a quarter of the way between the source centres at 0.5 and 1.5: 255 / 4 = 63.75
  // rounds to 64, 0x40. Pixel 2 gives 191.25, which rounds to 191, 0xBF.
  std::vector<uint32_t> got = read_back(target);
  // Centres at 0.25, 0.75, 1.25, 1.75 source pixels: clamped, 1/4, 3/4, clamped.
  EXPECT_EQ(got, (std::vector<uint32_t>{0x000000, 0x400000, 0xBF0000, 0xFF0000}));
}

// The scaling rule pixel by pixel, as the documentation of stretch_dib
// states it: the destination pixel's centre mapped into the source in
// 16.16 fixed point; nearest takes the pixel under it (skipped outside the
// bitmap), HALFTONE the bilinear blend of the four around it with
// coordinates clamped to the source rectangle, rounded from 32 bits.
void reference_stretch(SURFOBJ* so, const k72::gdi::StretchDib& op) {
  const BITMAPINFOHEADER& h = *op.header;
  const size_t stride = k72::gdi::dib_stride(h);
  const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
  const int bpp = h.biBitCount / 8;
  const bool bottom_up = h.biHeight > 0;
  // Takes the row counted from the top of the picture and turns it into the row in memory; the
  // coordinates must already lie inside the bitmap.
  auto pixel = [&](int64_t x, int64_t top_row) {
    int64_t row = bottom_up ? height - 1 - top_row : top_row;
    return op.bits + static_cast<size_t>(row) * stride + static_cast<size_t>(x) * bpp;
  };
  // C++ division rounds towards zero, which would pull positions just below 0 into pixel 0: -1 / 2
  // gives 0 where the floor is -1.
  auto floor_div = [](int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0) && ((a < 0) != (b < 0)) ? q - 1 : q;
  };
  // One direction of the mapping: fp holds the 16.16 source position for destination pixels lo to
  // hi - 1, already clipped to the surface. clamp_lo and clamp_hi are the first and last source
  // pixels, both included, that lie in the source rectangle and in the bitmap.
  struct Axis {
    std::vector<int64_t> fp;
    int64_t lo, hi, clamp_lo, clamp_hi;
  };
  auto axis = [&](int64_t ds, int64_t de, int64_t size, int64_t ss, int64_t se, int64_t src_size) {
    Axis a;
    a.lo = std::max<int64_t>(std::min(ds, ds + de), 0);
    a.hi = std::min<int64_t>(std::max(ds, ds + de), size);
    const int64_t e = de > 0 ? de : -de;
    for (int64_t d = a.lo; d < a.hi; ++d) {
      // A mirrored rectangle is walked from its far end: with ds = 70 and de = -90 it covers
      // pixels -20 to 69, and pixel 69 has index 0.
      int64_t i = de > 0 ? d - ds : ds - 1 - d;
      // The centre i + 1/2 scaled by se / e, doubled above and below to stay in integers. For i =
      // 0, se = 4 and e = 2 it is (4 << 16) / 4 = 0x10000, source column 1. The product fits 64
      // bits for the sizes tested against this function, but not for extents near 2^31, which is
      // why those have hand-written results.
      a.fp.push_back((ss << 16) + floor_div(((2 * i + 1) * se) << 16, 2 * e));
    }
    a.clamp_lo = std::max<int64_t>(std::min(ss, ss + se), 0);
    a.clamp_hi = std::min<int64_t>(std::max(ss, ss + se) - 1, src_size - 1);
    return a;
  };
  // Rows are handled from the top here, so a bottom-up rectangle is turned over: 40 rows starting
  // 3 above the bottom of 50 begin at 50 - 3 - 40 = 7.
  const int64_t y_src = bottom_up ? height - op.y_src - op.h_src : op.y_src;
  Axis ax = axis(op.x_dest, op.w_dest, so->sizlBitmap.cx, op.x_src, op.w_src, h.biWidth);
  Axis ay = axis(op.y_dest, op.h_dest, so->sizlBitmap.cy, y_src, op.h_src, height);
  // The source rectangle misses the bitmap, so there is nothing to draw. Leaving now also keeps
  // std::clamp from getting a lower bound above its upper one, which is undefined.
  if (ax.clamp_lo > ax.clamp_hi || ay.clamp_lo > ay.clamp_hi) return;
  for (int64_t y = ay.lo; y < ay.hi; ++y) {
    uint8_t* out = static_cast<uint8_t*>(so->pvScan0) + y * so->lDelta;
    int64_t vfp = ay.fp[y - ay.lo];
    for (int64_t x = ax.lo; x < ax.hi; ++x) {
      int64_t ufp = ax.fp[x - ax.lo];
      if (op.mode != HALFTONE) {
        int64_t row = vfp >> 16, col = ufp >> 16;
        // A position outside the bitmap leaves the destination pixel as it was, instead of
        // repeating the edge as HALFTONE does.
        if (row >= 0 && row < height && col >= 0 && col < h.biWidth) std::memcpy(out + x * 3, pixel(col, row), 3);
        continue;
      }
      // Pixel centres sit at halves, so taking off 0x8000 makes the whole part the pixel whose
      // centre is at or before the position, and the low 16 bits the weight of the next one.
      // Position 0.75 becomes 0x4000: pixels 0 and 1 with weight 1/4 on pixel 1.
      int64_t v = vfp - 0x8000, u = ufp - 0x8000;
      int64_t r0 = std::clamp(v >> 16, ay.clamp_lo, ay.clamp_hi), r1 = std::clamp((v >> 16) + 1, ay.clamp_lo, ay.clamp_hi);
      int64_t c0 = std::clamp(u >> 16, ax.clamp_lo, ax.clamp_hi), c1 = std::clamp((u >> 16) + 1, ax.clamp_lo, ax.clamp_hi);
      // Before the first centre r0 and r1 clamp to the same row, so the weight does not change the
      // result there; it is set to 0 for definiteness.
      uint64_t fy = (v >> 16) < ay.clamp_lo ? 0 : static_cast<uint64_t>(v & 0xFFFF);
      uint64_t fx = (u >> 16) < ax.clamp_lo ? 0 : static_cast<uint64_t>(u & 0xFFFF);
      for (int k = 0; k < 3; ++k) {
        uint64_t top = pixel(c0, r0)[k] * (0x10000 - fx) + pixel(c1, r0)[k] * fx;
        uint64_t bottom = pixel(c0, r1)[k] * (0x10000 - fx) + pixel(c1, r1)[k] * fx;
        // The two weights multiply to a total of 2^32, so the sum is the colour scaled by 2^32.
        // Adding 2^31 before the shift rounds to nearest, and 255 cannot spill over into 256.
        out[x * 3 + k] = static_cast<uint8_t>((top * (0x10000 - fy) + bottom * fy + (uint64_t{1} << 31)) >> 32);
      }
    }
  }
}

TEST(StretchDib, EveryPixelAsTheRuleGivesIt) {
  struct Case {
    const char* what;
    int src_w, src_h, bpp;
    bool bottom_up;
    int target_w, target_h;
    int xd, yd, wd, hd, xs, ys, ws, hs;
  } cases[] = {
      {"the page's shrink, a tenth", 204, 205, 24, false, 189, 189, 0, 0, 189, 189, 0, 0, 204, 205},
      {"enlarged, odd sizes", 37, 23, 24, false, 120, 90, 3, 2, 111, 83, 0, 0, 37, 23},
      {"32 bits bottom-up, sub-rectangle", 60, 50, 32, true, 80, 80, 5, 5, 70, 66, 7, 3, 41, 40},
      {"mirrored both ways and clipped", 50, 40, 24, false, 64, 48, 70, 60, -90, -70, 0, 0, 50, 40},
      {"source rectangle past the bitmap", 30, 30, 24, false, 40, 40, -5, -3, 48, 47, 20, 18, 25, 25},
      {"one row and one column", 1, 1, 24, false, 9, 7, 0, 0, 9, 7, 0, 0, 1, 1},
      // Large enough to be drawn in bands of rows on several threads.
      {"bands of a shrink", 700, 650, 24, false, 640, 600, 0, 0, 640, 600, 0, 0, 700, 650},
      {"bands, mirrored bottom-up enlargement", 300, 200, 32, true, 700, 500, 690, 495, -680, -490, 10, 5, 280, 190},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> src(static_cast<size_t>(c.src_w) * c.src_h);
    uint32_t seed = 12345;
    // A generator with a fixed start gives the same noise in each run, so a failure can be
    // repeated. The shift binds before the mask and drops the low 8 bits, leaving 24 bits of
    // colour.
    for (uint32_t& v : src) v = (seed = seed * 1103515245 + 12345) >> 8 & 0xFFFFFF;
    Dib dib(c.src_w, c.src_h, src, c.bpp, c.bottom_up);
    for (int mode : {0, static_cast<int>(HALFTONE)}) {
      Bitmap got(c.target_w, c.target_h), want(c.target_w, c.target_h);
      // Both targets begin with the same grey, so the comparison also catches a pixel drawn
      // outside the rectangle or one skipped by mistake.
      got.fill(0x77);
      want.fill(0x77);
      auto op = dib.op(c.xd, c.yd, c.wd, c.hd, c.xs, c.ys, c.ws, c.hs, mode);
      ASSERT_EQ(k72::gdi::stretch_dib(got.so, op), 0u) << c.what;
      reference_stretch(want.so, op);
      EXPECT_EQ(read_back(got), read_back(want)) << c.what << (mode ? ", halftone" : ", nearest");
    }
  }
}

TEST(StretchDib, UndrawableSourcesAreRefused) {
  Dib good(2, 2, {R, G, B, K}, 24, false);
  Bitmap target(2, 2);
  auto op = good.op(0, 0, 2, 2, 0, 0, 2, 2);
  BITMAPINFOHEADER h = good.h;
  // Points the operation at the local copy, so changes made to h below reach stretch_dib while the
  // pixels stay those of good.
  op.header = &h;
  struct Mutation {
    const char* what;
    void (*apply)(BITMAPINFOHEADER&);
  } mutations[] = {
      {"8 bits", [](BITMAPINFOHEADER& x) { x.biBitCount = 8; }},
      {"compressed", [](BITMAPINFOHEADER& x) { x.biCompression = BI_RLE8; }},
      {"zero width", [](BITMAPINFOHEADER& x) { x.biWidth = 0; }},
      {"two planes", [](BITMAPINFOHEADER& x) { x.biPlanes = 2; }},
      {"more rows than bits", [](BITMAPINFOHEADER& x) { x.biHeight = -3; }},
  };
  for (const Mutation& m : mutations) {
    // Restored before each mutation, so that a refusal can be put down to that one change.
    h = good.h;
    m.apply(h);
    EXPECT_EQ(k72::gdi::stretch_dib(target.so, op), static_cast<uint32_t>(ERROR_INVALID_PARAMETER)) << m.what;
  }
}

TEST(FillRect, ClippedToTheSurface) {
  Bitmap target(3, 2);
  target.fill(0xFF);
  // Right and bottom are exclusive: of columns -5 to 1 and rows 1 to 8, the 3 x 2 surface keeps
  // columns 0 and 1 of row 1. Three different channel values show up a swap of red and blue,
  // because a COLORREF has red in its low byte.
  ASSERT_EQ(k72::gdi::fill_rect(target.so, RECTL{-5, 1, 2, 9}, RGB(0x11, 0x22, 0x33)), 0u);
  EXPECT_EQ(read_back(target), (std::vector<uint32_t>{W, W, W, 0x112233, 0x112233, W}));
}

}  // namespace

namespace {

TEST(Text, OpaqueCellAndExtents) {
  LOGFONTW lf{};
  lf.lfHeight = -16;
  Bitmap target(60, 30);
  target.fill(0xFF);
  k72::gdi::TextRun run;
  run.x = 2, run.y = 2, run.font = lf, run.text = u"i", run.bk_mode = OPAQUE, run.bk_color = RGB(0, 0, 255);
  run.color = RGB(255, 0, 0);
  ASSERT_EQ(k72::gdi::draw_text(target.so, run, FO_GLYPHBITS), 0u);
  SIZE one = k72::gdi::text_extent(lf, u"i"), two = k72::gdi::text_extent(lf, u"ii");
  ASSERT_GT(one.cx, 0);
  // One pixel of tolerance allows for rounding of the advance widths.
  EXPECT_NEAR(two.cx, 2 * one.cx, 1);
  // The cell is blue where no glyph covers it, white outside, red on the stem.
  EXPECT_EQ(target.bgr(2, 2), 0xFF0000u);
  // Two pixels past the last column of the cell, which leaves one column for rounding. The target
  // must be larger than the cell by this margin, since bgr does not check its coordinates.
  EXPECT_EQ(target.bgr(2 + one.cx + 1, 2), 0xFFFFFFu);
  EXPECT_EQ(target.bgr(2, 2 + one.cy + 1), 0xFFFFFFu);
  bool red = false;
  for (LONG y = 2; y < 2 + one.cy; ++y)
    for (LONG x = 2; x < 2 + one.cx; ++x) red = red || target.bgr(x, y) == 0x0000FFu;
  EXPECT_TRUE(red);
}

// Any recorded escapement is an angle: the extremes of the field draw as the
// angle they come to within one turn (the most negative one overflowed when
// negated).
TEST(Text, EscapementsOfTheFullRangeDrawAsTheirAngle) {
  struct Case {
    // Tenths of a degree, reduced to one turn of 3600. 2147483648 is 596523 turns and 848 left
    // over, so INT32_MIN comes to 3600 - 848 = 2752 and INT32_MAX to 847; -18900 plus six turns is
    // 2700.
    LONG escapement, same_as;
  } cases[] = {{INT32_MIN, 2752}, {INT32_MAX, 847}, {-3600 * 5 - 900, 2700}};
  auto draw = [](LONG escapement) {
    LOGFONTW lf{};
    lf.lfHeight = -16;
    lf.lfEscapement = escapement;
    Bitmap target(48, 48);
    target.fill(0xFF);
    k72::gdi::TextRun run;
    // Anchored in the middle of the target so that text at any angle leaves ink on it.
    run.x = 24, run.y = 24, run.font = lf, run.text = u"Hg";
    EXPECT_EQ(k72::gdi::draw_text(target.so, run, FO_GLYPHBITS), 0u) << escapement;
    return read_back(target);
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> drawn = draw(c.escapement);
    // Two blank images would be equal as well, so first make sure that something was drawn.
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), W), static_cast<std::ptrdiff_t>(drawn.size())) << c.escapement;
    EXPECT_EQ(drawn, draw(c.same_as)) << c.escapement;
  }
}

// Sizes beyond the limits are refused by every text call before the font
// libraries make a font of them (cairo loses the memory of a font too wide
// for FreeType: a recorded text record of width 16777216 leaked 1.2 KB).
TEST(Text, SizesBeyondTheLimitsAreRefused) {
  using k72::gdi::kMaxFontHeight;
  using k72::gdi::kMaxFontWidth;
  struct Case {
    const char* what;
    // A negative height asks for an em size and a positive one for a cell height; the limit
    // applies to both. Width 0 leaves the width to the font.
    LONG height, width;
    bool drawn;
  } cases[] = {
      {"the widest width", -16, kMaxFontWidth, true},
      {"the tallest em", -kMaxFontHeight, 0, true},
      {"wider", -16, kMaxFontWidth + 1, false},
      {"too wide for the font library", -67, 40000, false},
      {"as recorded by a broken application", -67, 16777216, false},
      {"a taller em", -(kMaxFontHeight + 1), 0, false},
      {"a taller cell", kMaxFontHeight + 1, 0, false},
  };
  for (const Case& c : cases) {
    LOGFONTW lf{};
    lf.lfHeight = c.height;
    lf.lfWidth = c.width;
    Bitmap target(8, 8);
    k72::gdi::TextRun run;
    run.font = lf, run.text = u"Hg";
    uint32_t result = k72::gdi::draw_text(target.so, run, FO_PATHOBJ);
    EXPECT_EQ(result, c.drawn ? 0u : static_cast<uint32_t>(ERROR_INVALID_PARAMETER)) << c.what;
    // text_extent and font_metrics have no error code to return: a refused size shows as zero
    // here. The three calls must agree on what is too large, or a caller could measure text that
    // it cannot draw.
    EXPECT_EQ(k72::gdi::text_extent(lf, u"Hg").cx > 0, c.drawn) << c.what;
    EXPECT_EQ(k72::gdi::font_metrics(lf).height > 0, c.drawn) << c.what;
  }
}

}  // namespace

// Drawing text fills the font libraries' caches; they are emptied at the
// end so that leak checking sees only leaks of this code.
namespace {
class FontCaches : public ::testing::Environment {
 public:
  // Runs once after the last test, when no test uses a font any more.
  void TearDown() override { k72::gdi::release_font_caches(); }
};
// Registered during static initialisation, before the tests are run. GoogleTest takes ownership of
// the object and deletes it, so nothing here may do so; the variable exists to make the call
// happen.
const auto* const font_caches = ::testing::AddGlobalTestEnvironment(new FontCaches);
}  // namespace
