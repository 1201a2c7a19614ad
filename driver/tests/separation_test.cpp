// Separation of the raster into masked ink planes, checked against a
// reference written here from the geometry (squared distances, no square
// roots) and the per-pixel rules, plus hand-worked pixels and spans.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "page_image.h"
#include "settings_store.h"

namespace {

// Four exactly sized planes, so that a write past a plane is caught by the
// sanitizer build.
struct Planes {
  // Indexed yellow, magenta, cyan, black; at(), the reference and the expected values all keep
  // this order.
  std::vector<BYTE> p[4];
  // Holds raw pointers into the vectors of p, so a copied Planes would still write to the
  // original's buffers, and resizing a vector would leave its pointer dangling.
  PlaneSet set{};
  Planes() {
    for (int k = 0; k < 4; ++k) {
      // The filler is no background value used here, so a pixel that separation leaves unwritten
      // does not pass for a blank one.
      p[k].assign(PLANE_SIZE, 0xA5);
      set.plane[k] = p[k].data();
    }
  }
  // Takes the column first and then the row, while the tables of hand-worked spans list the row
  // first.
  std::array<BYTE, 4> at(int x, int j) const {
    const size_t i = static_cast<size_t>(j) * PLANE_WIDTH + x;
    return {p[0][i], p[1][i], p[2][i], p[3][i]};
  }
};

// A gamma table whose curves differ and keep 0 and 255.
std::vector<BYTE> test_gamma() {
  // Four curves of 256 entries lie end to end, with curve c starting at 256 * c. At 200 the first
  // gives 400 % 251 = 149 and the second 600 % 251 = 98, so reading the wrong curve changes the
  // result. Inputs from 251 up all become 255, which makes full ink frequent enough to exercise
  // the strong black rules.
  std::vector<BYTE> g(1024);
  for (int c = 0; c < 4; ++c)
    for (int v = 0; v < 256; ++v) g[256 * c + v] = static_cast<BYTE>(v > 250 ? 255 : (v * (c + 2)) % 251);
  return g;
}

std::vector<BYTE> identity_gamma() {
  std::vector<BYTE> g(1024);
  // The mask restarts the count at each multiple of 256, so each of the four curves maps a value
  // to itself.
  for (int i = 0; i < 1024; ++i) g[i] = static_cast<BYTE>(i & 255);
  return g;
}

// A raster of 3 or 4 bytes a pixel: half special colours (black, white,
// greys, primaries, full CMYK), half pseudo-random.
std::vector<BYTE> test_raster(int bytesPerPixel) {
  // Rows are in raster byte order: blue, green, red for 3-byte pixels, with the fourth column read
  // only for 4-byte pixels. Both 255, 255, 255 rows are therefore plain white in a 3-byte raster.
  static const BYTE special[][4] = {{0, 0, 0, 0},       {255, 255, 255, 255}, {128, 128, 128, 0}, {7, 7, 7, 7},
                                    {0, 0, 255, 0},     {0, 255, 0, 0},       {255, 0, 0, 0},     {255, 255, 255, 0},
                                    {33, 66, 99, 132},  {15, 14, 13, 12},     {8, 8, 8, 8},       {250, 251, 252, 253}};
  std::vector<BYTE> r(static_cast<size_t>(PLANE_SIZE) * bytesPerPixel);
  uint32_t s = 12345;
  for (size_t i = 0; i < PLANE_SIZE; ++i) {
    // The unsigned arithmetic wraps modulo 2^32 by definition, so the sequence, and with it any
    // failing pixel, is the same on every run.
    s = s * 1103515245u + 12345u;
    // The lowest bits of such a generator repeat after very few steps, so they are dropped. This
    // leaves 24 bits: bit 0 chooses special or random, and the bits above it give the table row or
    // the bytes. The random fourth byte starts at bit 19 and so stays within 0 to 31.
    const uint32_t h = s >> 8;
    for (int b = 0; b < bytesPerPixel; ++b)
      r[i * bytesPerPixel + b] = (h & 1) ? special[(h >> 1) % 12][b] : static_cast<BYTE>(h >> (4 + 5 * b));
  }
  return r;
}

// ---- Reference -------------------------------------------------------------
BYTE ref_balance(int v, int p) {
  // Zero is returned before the shift, so a balance above 100 cannot put ink on a blank pixel.
  if (v == 0) return 0;
  double x = v * 0.00392156862745098;
  // The balance adds an offset and does not scale: 110 adds 0.1 of full range, so 200 becomes
  // 0.8843 * 255 = 225.5, cut to 225. Percent 0 is treated like 100.
  if (p != 100 && p != 0) x += (p - 100) * 0.01;
  // Truncating is part of the expected result: 33 at 100 percent lands just under 33 in double
  // arithmetic and comes out as 32. Rounding here would break the agreement on such values.
  double r = std::trunc(x * 255);
  return static_cast<BYTE>(r < 0 ? 0 : r > 255 ? 255 : r);
}

// A failed comparison prints the region as its number, counted from 0 for OUTSIDE to 4 for HOLE.
enum Region { OUTSIDE, MARGIN, RIM, RING, HOLE };

// The edge itself counts as inside. Since d is at least 1, a radius of 0 contains no pixel, which
// is how a page without a hole is expressed.
bool inside(long d, long y, long r) { return d * d + y * y <= r * r; }

Region region(int x, int j, const MaskGeometry& g) {
  // Rows run from y = 1024 at the top to -1023 at the bottom, so the shape is not centred evenly
  // between the first and last row.
  const long y = 1024 - j, ay = std::labs(y);
  // Columns 1019 and 1020 both get distance 1 and none gets 0, which keeps left and right
  // symmetric. The outline's limit of 972 thus falls on columns 48 and 1991.
  const long d = x < 1020 ? 1020 - x : x - 1019;  // 1 for the columns next to the centre
  // The outline is a rectangle with rounded corners: 814 + 158 = 972 across and 866 + 158 = 1024
  // down. In row 0 the corner arc has shrunk to nothing, leaving d <= 814, which starts at column
  // 206.
  const bool inOutline =
      ay <= 866 ? d <= 972 : (d <= 814 || (d - 814) * (d - 814) + (ay - 866) * (ay - 866) <= 158 * 158);
  if (!inOutline) return OUTSIDE;
  // A card has no discs, so everything within the outline is picture; the outline test must come
  // first to keep the corners blank.
  if (g.card) return RING;
  // The circles are nested, so the smallest is tested first. Testing the rim first would claim the
  // ring and the hole as well.
  if (inside(d, y, g.r2)) return HOLE;
  if (inside(d, y, g.r1)) return RING;
  if (inside(d, y, 972)) return RIM;
  return MARGIN;
}

std::array<BYTE, 4> ref_strong_black(std::array<BYTE, 4> v, int mode) {
  // Only full ink in all three colours counts; 255, 254, 255 is not black enough. Mode 2 moves
  // such a pixel wholly onto the black plane, while a mode above 2 leaves the pixel as it came.
  const bool full = v[0] == 255 && v[1] == 255 && v[2] == 255;
  if (mode == 0) v[3] = 0;
  if (mode == 1) v[3] = full ? 255 : 0;
  if (mode == 2) {
    v[3] = full ? 255 : 0;
    if (full) v[0] = v[1] = v[2] = 0;
  }
  return v;
}

// Works out one picture pixel as yellow, magenta, cyan, black. The input is blue, green, red for
// the mono and direct methods, and cyan, magenta, yellow, black for the profile method, which is
// why the plane indices run opposite to the input indices.
std::array<BYTE, 4> ref_pixel(const SeparationParams& p, const BYTE* in) {
  const BYTE* g = p.gamma;
  std::array<BYTE, 4> v{0, 0, 0, 0};
  if (p.kind == SEPARATE_MONO) {
    const int b = in[0], gr = in[1], r = in[2];
    if (p.testPattern == 1) {
      // Only exact greys print, as the inverse of their level; a coloured pixel stays blank.
      // Neither the curve nor the balance is applied to the two test patterns here.
      v[3] = (r == gr && gr == b) ? 255 - b : 0;
    } else if (p.testPattern == 2) {
      v[3] = (b & 8) ? 255 : 0;
    } else {
      const double l = (0.298912 * r + 0.586611 * gr + 0.114478 * b) * 0.00392156862745098;
      // Luminance is raised to the gamma, inverted and rounded by the added half. Black gives
      // 255.5, clamped to 255, and white gives 0, since the weights sum to very slightly more than
      // 1.
      double t = (1 - std::pow(l, p.monoGamma * 0.01)) * 255 + 0.5;
      t = t < 0 ? 0 : t > 255 ? 255 : t;
      v[3] = ref_balance(g[768 + static_cast<int>(t)], p.adjustBlack);
    }
  } else if (p.kind == SEPARATE_PROFILE) {
    v[2] = ref_balance(g[in[0]], p.adjustCyan);
    v[1] = ref_balance(g[256 + in[1]], p.adjustMagenta);
    v[0] = ref_balance(g[512 + in[2]], p.adjustYellow);
    if (p.ribbon == 0) v = ref_strong_black(v, p.strongBlack);
    // The black channel passes through its own curve with a neutral balance, so adjustBlack has no
    // effect on this path.
    if (p.ribbon == 1) v[3] = ref_balance(g[768 + in[3]], 100);
  } else {
    const int b = in[0], gr = in[1], r = in[2];
    v[2] = ref_balance(g[255 - r], p.adjustCyan);
    v[1] = ref_balance(g[256 + 255 - gr], p.adjustMagenta);
    v[0] = ref_balance(g[512 + 255 - b], p.adjustYellow);
    if (p.testPattern == 1) {
      // Equality is tested on the inks after curve and balance, not on the input, so with
      // differing curves or balances a grey input need not count as grey here.
      if (v[0] == v[1] && v[1] == v[2]) {
        if (p.ribbon == 1) v = {0, 0, 0, v[0]};
        else if (p.ribbon == 0 || p.ribbon == 3) v = {0, 0, 0, 0};
      }
    } else if (p.testPattern == 2) {
      // The low four bits of blue switch the planes: bit 0 cyan, bit 1 magenta, bit 2 yellow, bit
      // 3 black. A blue of 33 has only bit 0 among them and prints cyan alone.
      v = {static_cast<BYTE>(b & 4 ? 255 : 0), static_cast<BYTE>(b & 2 ? 255 : 0), static_cast<BYTE>(b & 1 ? 255 : 0),
           static_cast<BYTE>(b & 8 ? 255 : 0)};
    } else if (p.ribbon == 0) {
      v = ref_strong_black(v, p.strongBlack);
    } else if (p.ribbon == 1) {
      v[3] = (v[0] == 255 && v[1] == 255 && v[2] == 255) ? 255 : 0;
    }
  }
  // Comes last because the primer level replaces whatever the branches above left in the fourth
  // plane.
  if (p.ribbon == 3) v[3] = p.primerFill;
  return v;
}

std::array<BYTE, 4> expected(const SeparationParams& p, const BYTE* raster, int x, int j) {
  const int bpp = p.kind == SEPARATE_PROFILE ? 4 : 3;
  // The preheat level replaces the margin's colour fill in the rows above preheatLine only, so
  // with 32 row 31 is the last to get it. Rim and hole keep their own fills in those rows.
  const BYTE colours = j < p.preheatLine ? p.preheatPower : p.fill[2];
  switch (region(x, j, p.mask)) {
    case OUTSIDE: return {0, 0, 0, 0};
    case MARGIN: return {colours, colours, colours, p.fill[4]};
    case RIM: return {p.fill[1], p.fill[1], p.fill[1], p.fill[4]};
    case HOLE: return {p.fill[0], p.fill[0], p.fill[0], 0};
    default: return ref_pixel(p, raster + (static_cast<size_t>(j) * PLANE_WIDTH + x) * bpp);
  }
}

::testing::AssertionResult matches_reference(const SeparationParams& p, const std::vector<BYTE>& raster,
                                             const Planes& planes) {
  for (int j = 0; j < static_cast<int>(PLANE_HEIGHT); ++j)
    for (int x = 0; x < static_cast<int>(PLANE_WIDTH); ++x) {
      // Comparing values and returning at the first difference gives one message for the topmost,
      // leftmost bad pixel instead of possibly millions.
      const auto want = expected(p, raster.data(), x, j), got = planes.at(x, j);
      if (want != got)
        return ::testing::AssertionFailure()
               << "pixel x=" << x << " row=" << j << " region " << region(x, j, p.mask) << ": got " << int(got[0])
               << "," << int(got[1]) << "," << int(got[2]) << "," << int(got[3]) << " want " << int(want[0]) << ","
               << int(want[1]) << "," << int(want[2]) << "," << int(want[3]);
    }
  return ::testing::AssertionSuccess();
}

SeparationParams base_params(const std::vector<BYTE>& gamma) {
  SeparationParams p{};
  // The parameters borrow the table, so the vector passed in must outlive them.
  p.gamma = gamma.data();
  p.adjustYellow = 110;
  p.adjustMagenta = 95;
  p.adjustCyan = 100;
  p.adjustBlack = 120;
  // The fills all differ, so a region filled with another's level is noticed. The reference uses
  // entry 0 for the hole, 1 for the rim, 2 for the margin and 4 for the black plane of rim and
  // margin.
  const BYTE fills[5] = {11, 22, 33, 44, 55};
  std::memcpy(p.fill, fills, 5);
  p.preheatPower = 99;
  p.preheatLine = 32;
  p.primerFill = 77;
  p.monoGamma = 100;
  return p;
}

}  // namespace

TEST(Separation, BalanceArithmetic) {
  struct Case {
    int v, percent, want;
  } cases[] = {
      {200, 110, 225}, {0, 150, 0},     {250, 120, 255},  // clamped
      {33, 100, 32},   {255, 100, 255}, {132, 0, 131},    // 0 counts as neutral
      {10, 50, 0},                                        // below zero
  };
  for (const Case& c : cases)
    EXPECT_EQ(apply_balance(static_cast<BYTE>(c.v), static_cast<DWORD>(c.percent)), c.want) << c.v << "@" << c.percent;
}

TEST(Separation, StrongBlackModes) {
  struct Case {
    BYTE in[4];
    DWORD mode;
    BYTE want[4];
  } cases[] = {
      {{255, 255, 255, 9}, 0, {255, 255, 255, 0}}, {{255, 255, 255, 9}, 1, {255, 255, 255, 255}},
      {{255, 254, 255, 9}, 1, {255, 254, 255, 0}}, {{255, 255, 255, 9}, 2, {0, 0, 0, 255}},
      {{255, 255, 0, 9}, 2, {255, 255, 0, 0}},     {{255, 255, 255, 9}, 3, {255, 255, 255, 9}},
  };
  for (const Case& c : cases) {
    BYTE px[4][3] = {};
    PlaneSet ps{{px[0], px[1], px[2], px[3]}};
    // Only the middle pixel of each three-pixel plane is set, so a write one place off shows up in
    // the zeroed neighbours. The incoming black of 9 tells a cleared value from one left alone.
    for (int k = 0; k < 4; ++k) px[k][1] = c.in[k];
    apply_strong_black(&ps, 1, c.mode);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(px[k][1], c.want[k]) << "mode " << c.mode << " plane " << k;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(px[k][0] | px[k][2], 0) << "neighbours untouched";
  }
}

TEST(Separation, MaskGeometryOfDiscsAndTestPatterns) {
  MaskGeometry g = page_mask_geometry(1890, 331, 0, 0);
  // The radius is half the diameter, rounded down: 1890 gives 945 and 331 gives 165.
  EXPECT_EQ(g.r1, 945);
  EXPECT_EQ(g.r2, 165);
  g = page_mask_geometry(2000, 0, 0, 0);  // capped at the print radius
  EXPECT_EQ(g.r1, 972);
  EXPECT_EQ(g.r2, 0);
  // In maintenance the sizes passed in are ignored: 1260 and 400 would give 630 and 200, but the
  // 12 cm radii are expected.
  g = page_mask_geometry(1260, 400, 0, NCA_BD_MAINTENANCE);
  EXPECT_EQ(g.r1, 945);
  EXPECT_EQ(g.r2, 165);
}

// Span boundaries worked out by hand for the 12 cm disc (r1 945, r2 165).
TEST(Separation, HandWorkedSpansOfTheTwelveCentimetreDisc) {
  const auto gamma = test_gamma();
  SeparationParams p = base_params(gamma);
  p.kind = SEPARATE_DIRECT;
  p.ribbon = RIBBON_COLOR;
  p.mask = page_mask_geometry(1890, 331, 0, 0);
  std::vector<BYTE> white(static_cast<size_t>(PLANE_SIZE) * 3, 0xFF);
  Planes planes;
  ASSERT_EQ(separate_planes(&p, white.data(), &planes.set), PLANE_SIZE);
  // White in the ring: the curves' value at 0 through the balance, no black.
  const std::array<BYTE, 4> ring{0, 0, 0, 0}, rim{22, 22, 22, 55}, hole{11, 11, 11, 0}, outside{0, 0, 0, 0},
      preheat{99, 99, 99, 55}, margin{33, 33, 33, 55};
  // Row 100 shows how the columns arise: y is 924 and 945^2 - 924^2 = 39249, whose root is 198.1,
  // so the ring starts at 1020 - 198 = 822. The rim has 972^2 - 924^2 = 91008, root 301.7, and
  // starts at 719.
  struct Case {
    int row, x;
    std::array<BYTE, 4> want;
  } cases[] = {
      {1024, 47, outside}, {1024, 48, rim},     {1024, 74, rim},      {1024, 75, ring},     {1024, 854, ring},
      {1024, 855, hole},   {1024, 1184, hole},  {1024, 1185, ring},   {1024, 1964, ring},   {1024, 1965, rim},
      {1024, 1991, rim},   {1024, 1992, outside}, {0, 205, outside},  {0, 206, preheat},    {0, 1833, preheat},
      {0, 1834, outside},  {31, 113, preheat},  {32, 110, outside},   {32, 111, margin},    {100, 59, outside},
      {100, 60, margin},   {100, 718, margin},  {100, 719, rim},      {100, 822, ring},     {100, 1020, ring},
      {100, 1218, rim},    {100, 1321, margin}, {100, 1979, margin},  {100, 1980, outside},
  };
  for (const Case& c : cases) EXPECT_EQ(planes.at(c.x, c.row), c.want) << "row " << c.row << " x " << c.x;
}

// Every pixel of the raster against the reference, for each method over the
// three mask layouts; the cases run on 1, 5 and 16 imaging threads in turn,
// so each method's rows are also split into chunks taken by several threads.
TEST(Separation, WholeRasterMatchesReference) {
  const auto gamma = test_gamma();
  const auto bgr = test_raster(3), cmyk = test_raster(4);
  struct Case {
    const char* name;
    int kind;
    DWORD ribbon, strongBlack, testPattern;
    int card;
    DWORD outside, inside;
    LONG monoGamma;
  } cases[] = {
      {"direct colour 12cm", SEPARATE_DIRECT, 1, 1, 0, 0, 1890, 331, 100},
      {"direct photo strong black 2, 8cm", SEPARATE_DIRECT, 0, 2, 0, 0, 1260, 331, 100},
      {"direct photo no black, no hole", SEPARATE_DIRECT, 0, 0, 0, 0, 1890, 0, 100},
      {"direct primer colour adjust", SEPARATE_DIRECT, 3, 1, 1, 0, 1260, 500, 100},
      {"direct colour colour adjust", SEPARATE_DIRECT, 1, 1, 1, 0, 1890, 331, 100},
      {"direct colour maintenance, card", SEPARATE_DIRECT, 1, 1, 2, 1, 1890, 331, 100},
      {"profile photo strong black 1, 12cm", SEPARATE_PROFILE, 0, 1, 0, 0, 1890, 331, 100},
      {"profile colour, card", SEPARATE_PROFILE, 1, 1, 0, 1, 1260, 331, 100},
      {"profile primer, 2000 wide no hole", SEPARATE_PROFILE, 3, 1, 0, 0, 2000, 0, 100},
      {"mono 8cm gamma 1.2", SEPARATE_MONO, 2, 0, 0, 0, 1260, 331, 120},
      {"mono colour adjust, card", SEPARATE_MONO, 2, 0, 1, 1, 1890, 331, 100},
      {"mono maintenance", SEPARATE_MONO, 2, 0, 2, 0, 1890, 331, 100},
  };
  const char* threads[] = {"1", "5", "16"};
  int n = 0;
  for (const Case& c : cases) {
    // Must be set before the separation it applies to. The cases of each method stand together in
    // groups of at least three, so each method meets all three thread counts; keep that when
    // adding cases.
    setenv("K72_IMAGING_THREADS", threads[n++ % 3], 1);
    SeparationParams p = base_params(gamma);
    p.kind = c.kind;
    p.ribbon = c.ribbon;
    p.strongBlack = c.strongBlack;
    p.testPattern = c.testPattern;
    p.monoGamma = c.monoGamma;
    p.mask = page_mask_geometry(c.outside, c.inside, c.card, c.testPattern);
    const auto& raster = c.kind == SEPARATE_PROFILE ? cmyk : bgr;
    // Fresh planes for each case, so output of the case before cannot hide a missing write.
    Planes planes;
    ASSERT_EQ(separate_planes(&p, raster.data(), &planes.set), PLANE_SIZE) << c.name;
    EXPECT_TRUE(matches_reference(p, raster, planes)) << c.name << ", " << threads[(n - 1) % 3] << " threads";
  }
  unsetenv("K72_IMAGING_THREADS");
}

// A hole wider than the raster stays inside the rows.
TEST(Separation, OversizedHoleStaysInsideThePlanes) {
  const auto gamma = test_gamma();
  SeparationParams p = base_params(gamma);
  p.kind = SEPARATE_DIRECT;
  p.ribbon = RIBBON_COLOR;
  // Half of this diameter is 2147483640, far beyond the raster and with a square that does not fit
  // in 32 bits.
  p.mask = page_mask_geometry(1890, 0xFFFFFFF0u, 0, 0);
  std::vector<BYTE> white(static_cast<size_t>(PLANE_SIZE) * 3, 0xFF);
  Planes planes;
  ASSERT_EQ(separate_planes(&p, white.data(), &planes.set), PLANE_SIZE);
  // The hole takes over from the ring onwards, to the row's end.
  using P = std::array<BYTE, 4>;
  EXPECT_EQ(planes.at(48, 1024), (P{22, 22, 22, 55}));
  EXPECT_EQ(planes.at(75, 1024), (P{11, 11, 11, 0}));
  // Column 2039 lies past the outline, where region() answers OUTSIDE, so this layout is checked
  // by chosen pixels and not against the reference.
  EXPECT_EQ(planes.at(2039, 1024), (P{11, 11, 11, 0}));
  EXPECT_EQ(planes.at(188, 2047), (P{0, 0, 0, 0}));
  EXPECT_EQ(planes.at(2039, 2047), (P{11, 11, 11, 0}));
}

// A small page placed on the raster and separated: values worked by hand
// with identity curves and neutral balance.
TEST(Separation, SmallPagePlacedAndSeparated) {
  // 4 x 2 page, BGR, row stride 16 (padding 4 bytes): black, red, white,
  // grey 100 / blue, green, yellow, 33-grey.
  const BYTE page[2][16] = {{0, 0, 0, 0, 0, 255, 255, 255, 255, 100, 100, 100, 0xEE, 0xEE, 0xEE, 0xEE},
                            {255, 0, 0, 0, 255, 0, 0, 255, 255, 222, 222, 222, 0xEE, 0xEE, 0xEE, 0xEE}};
  std::vector<BYTE> raster(PAGE_BUFFER_SIZE, 0xFF);
  place_page_in_raster(&page[0][0], 16, 4, 2, raster.data());
  // Column (2040 - 4) / 2 = 1018, row (2048 - 2) / 2 = 1023.
  EXPECT_EQ(raster[1023 * RASTER_STRIDE + 1018 * 3 + 0], 0);
  // The neighbouring pixel keeps the white the buffer was filled with, so the copy did not start a
  // column early.
  EXPECT_EQ(raster[1023 * RASTER_STRIDE + 1017 * 3 + 2], 0xFF);
  EXPECT_EQ(raster[1024 * RASTER_STRIDE + 1021 * 3 + 2], 222);
  EXPECT_EQ(raster[1024 * RASTER_STRIDE + 1022 * 3], 0xFF) << "row padding is not copied";

  const auto gamma = identity_gamma();
  SeparationParams p = base_params(gamma);
  p.adjustYellow = p.adjustMagenta = p.adjustCyan = p.adjustBlack = 100;
  p.kind = SEPARATE_DIRECT;
  p.ribbon = RIBBON_COLOR;
  // The page sits at the disc's centre, so the hole must be absent; with an inner diameter of 331
  // these pixels would get the hole fill.
  p.mask = page_mask_geometry(1890, 0, 0, 0);
  Planes planes;
  separate_planes(&p, raster.data(), &planes.set);
  using P = std::array<BYTE, 4>;  // yellow, magenta, cyan, black
  EXPECT_EQ(planes.at(1018, 1023), (P{255, 255, 255, 255}));  // black: all inks and the black panel
  EXPECT_EQ(planes.at(1019, 1023), (P{255, 255, 0, 0}));      // red
  EXPECT_EQ(planes.at(1020, 1023), (P{0, 0, 0, 0}));          // white
  EXPECT_EQ(planes.at(1021, 1023), (P{155, 155, 155, 0}));    // 255 - 100 survives the balance
  EXPECT_EQ(planes.at(1018, 1024), (P{0, 255, 255, 0}));      // blue
  EXPECT_EQ(planes.at(1020, 1024), (P{255, 0, 0, 0}));        // yellow
  EXPECT_EQ(planes.at(1021, 1024), (P{32, 32, 32, 0}));       // 255 - 222 = 33 comes out as 32
  EXPECT_EQ(planes.at(1017, 1024), (P{0, 0, 0, 0}));          // the white raster around it

  // Photo ribbon, strong black 2: the black pixel moves onto the black panel.
  p.ribbon = RIBBON_PHOTO;
  p.strongBlack = STRONG_BLACK_K2;
  separate_planes(&p, raster.data(), &planes.set);
  EXPECT_EQ(planes.at(1018, 1023), (P{0, 0, 0, 255}));

  // Monochrome: black gives curve 3 at 255, white at 0, through the black balance.
  p.kind = SEPARATE_MONO;
  p.ribbon = RIBBON_MONO;
  p.strongBlack = 0;
  // A balance of 110 would lift 0 to 25 if zero were not exempt, so the white pixel below proves
  // the exemption; black is already at 255 and stays clamped there.
  p.adjustBlack = 110;
  separate_planes(&p, raster.data(), &planes.set);
  EXPECT_EQ(planes.at(1018, 1023), (P{0, 0, 0, 255}));
  EXPECT_EQ(planes.at(1020, 1023), (P{0, 0, 0, 0}));
}

// White around the page and the page placed give, over the raster, the bytes
// of a white buffer with the page placed, whatever the buffer held before.
TEST(Separation, WhiteAroundThePageIsTheWhiteBuffersRaster) {
  const struct {
    LONG width, height;
  } sizes[] = {{1890, 1890}, {1, 1}, {7, 2050}, {2044, 3}, {2040, 2048}, {2041, 5}, {0, 0}, {-3, 4}};
  // Only the raster's own bytes are compared; anything the buffer holds beyond them is left out.
  const size_t raster = static_cast<size_t>(RASTER_STRIDE) * PLANE_HEIGHT;
  for (const auto& size : sizes) {
    // Empty and negative sizes still get a one-pixel page, so the pointer is valid, while the
    // calls below receive the original size. For those the whole raster must come out white.
    const LONG w = size.width > 0 ? size.width : 1, h = size.height > 0 ? size.height : 1;
    const LONG stride = w * 3 + 1;
    std::vector<BYTE> page(static_cast<size_t>(stride) * h);
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<BYTE>(i * 7 + 1);
    // A byte that is neither whitened nor covered by the page keeps 0x5A and differs from the
    // white buffer.
    std::vector<BYTE> white(PAGE_BUFFER_SIZE, 0xFF), reused(PAGE_BUFFER_SIZE, 0x5A);
    place_page_in_raster(page.data(), stride, size.width, size.height, white.data());
    whiten_around_page(size.width, size.height, reused.data());
    place_page_in_raster(page.data(), stride, size.width, size.height, reused.data());
    EXPECT_TRUE(std::equal(white.begin(), white.begin() + raster, reused.begin()))
        << size.width << " x " << size.height;
  }
}

TEST(Separation, PagePlacement) {
  struct Case {
    LONG width, height;
    LONG firstColumn, firstRow, rowsCopied;
  } cases[] = {
      {1890, 1890, 75, 79, 1890},  // the 12 cm page lands with its centre on the disc centre
      {6, 2050, 1017, 0, 2048},    // a page taller than the raster keeps its first 2048 rows
      {2044, 3, 0, 1022, 3},       // a page wider than the raster keeps its middle 2040 columns
  };
  for (const Case& c : cases) {
    const LONG stride = c.width * 3 + 2;
    std::vector<BYTE> page(static_cast<size_t>(stride) * c.height);
    for (LONG y = 0; y < c.height; ++y)
      for (LONG x = 0; x < c.width; ++x) {
        // Each pixel records where it came from: its row in the first two bytes, low byte first,
        // and the low byte of its column in the third. The checks below can then tell which page
        // row and column landed at a raster position.
        BYTE* px = &page[static_cast<size_t>(y) * stride + 3 * x];
        px[0] = static_cast<BYTE>(y);
        px[1] = static_cast<BYTE>(y >> 8);
        px[2] = static_cast<BYTE>(x);
      }
    std::vector<BYTE> raster(PAGE_BUFFER_SIZE, 0xFF);
    place_page_in_raster(page.data(), stride, c.width, c.height, raster.data());
    // An overwide page loses the same amount on each side: 2044 columns give a skip of 2, so the
    // first pixel kept carries column 2.
    const LONG skip = c.width > 2040 ? (c.width - 2040) / 2 : 0;
    const BYTE* first = &raster[static_cast<size_t>(c.firstRow) * RASTER_STRIDE + 3 * c.firstColumn];
    EXPECT_EQ(first[0], 0) << c.width;
    EXPECT_EQ(first[2], static_cast<BYTE>(skip)) << c.width;
    const LONG lastRow = c.firstRow + c.rowsCopied - 1;
    const BYTE* last = &raster[static_cast<size_t>(lastRow) * RASTER_STRIDE + 3 * c.firstColumn];
    // The shift binds tighter than the or, so this rebuilds the row number. For 2050 rows the last
    // one copied is 2047, which shows that the surplus is cut at the bottom.
    EXPECT_EQ(last[0] | last[1] << 8, c.rowsCopied - 1) << c.width;
    // A page starting in column 0 has no pixel to its left in the same row, and one starting in
    // row 0 has nothing above it in the buffer, so both checks are conditional.
    if (c.firstColumn > 0) {
      EXPECT_EQ(first[-1], 0xFF) << "left of the page stays white";
    }
    if (c.firstRow > 0) {
      EXPECT_EQ(first[-static_cast<ptrdiff_t>(RASTER_STRIDE)], 0xFF);
    }
  }
  // Nothing to place: no page, an empty or negative size.
  std::vector<BYTE> raster(PAGE_BUFFER_SIZE, 0xFF);
  // None of these bytes is 0xFF, so copying even one of them would lower the count of white bytes.
  BYTE px[3] = {1, 2, 3};
  place_page_in_raster(nullptr, 3, 1, 1, raster.data());
  place_page_in_raster(px, 3, 1, -1, raster.data());
  place_page_in_raster(px, 3, 0, 1, raster.data());
  EXPECT_EQ(std::count(raster.begin(), raster.end(), 0xFF), static_cast<ptrdiff_t>(raster.size()));
}
