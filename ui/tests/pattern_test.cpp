// The test pattern images: the drawing primitives pixel by pixel on small
// bitmaps, and each pattern by its properties (mask bytes, tick positions,
// the symmetries the verniers are read by).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "k72/gdi_text.h"
#include "pattern_image.h"

namespace {

// A memory context on a w x h DIB section, every byte `fill`.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  BYTE* bits = nullptr;
  BITMAPINFO info{};
  int w, h;
  Canvas(int width, int height, BYTE fill) : w(width), h(height) {
    bm = create_pattern_bitmap(w, h, 24, PATTERN_DPI, &info, &bits);
    dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bm);
    std::memset(bits, fill, info.bmiHeader.biSizeImage);
  }
  ~Canvas() {
    DeleteDC(dc);
    DeleteObject(bm);
  }
  size_t stride() const { return (static_cast<size_t>(w) * 3 + 3) / 4 * 4; }
  BYTE* px(int x, int y) const { return bits + (h - 1 - y) * stride() + 3 * static_cast<size_t>(x); }
  // 0xRRGGBB of device pixel (x, y), y from the top.
  uint32_t at(int x, int y) const {
    const BYTE* p = px(x, y);
    return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
  }
  void set(int x, int y, uint32_t rgb) {
    BYTE* p = px(x, y);
    p[0] = rgb & 0xFF, p[1] = (rgb >> 8) & 0xFF, p[2] = (rgb >> 16) & 0xFF;
  }
  std::map<std::pair<int, int>, uint32_t> not_(uint32_t rgb) const {
    std::map<std::pair<int, int>, uint32_t> out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (at(x, y) != rgb) out[{x, y}] = at(x, y);
    return out;
  }
};

TEST(PatternUnits, Mm100ToDotsRoundsTheMagnitudeUp) {
  const std::pair<LONG, LONG> cases[] = {{0, 0},       {1, 1},       {-1, -1},   {635, 100}, {636, 101},
                                         {6000, 945},  {-6000, -945}, {4000, 630}, {1400, 221}, {5640, 889},
                                         {800, 126},   {500, 79},    {100, 16},  {2300, 363}, {1200, 189},
                                         {-3500, -552}, {200, 32},   {1000, 158}};
  for (auto [v, dots] : cases) EXPECT_EQ(mm100_to_dots(v), dots) << v;
}

TEST(PatternPrimitives, FillAndSegmentsByTheirHalfOpenRules) {
  Canvas c(8, 6, 0x01);
  SetViewportOrgEx(c.dc, 2, 1, nullptr);
  fill_rect_pixels(c.dc, 1, 2, -1, 0, 0x000080);  // corners in any order
  std::map<std::pair<int, int>, uint32_t> want;
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 3; ++x) want[{x, y}] = 0x800000;  // COLORREF red is its low byte
  EXPECT_EQ(c.not_(0x010101), want);

  // Thickness 2 (t/2 = 1) ORs the mask over min - 1 <= x < max + 1.
  Canvas s(10, 6, 0x01);
  POINT pts[3] = {{1, 1}, {4, 1}, {4, 3}};
  draw_thick_segments(s.dc, 3, 3, pts, MASK_COLOR(MASK_BLACK));
  want.clear();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) want[{x, y}] = 0x090909;
  for (int y = 0; y < 4; ++y)
    for (int x = 3; x < 5; ++x) want[{x, y}] = 0x090909;
  EXPECT_EQ(s.not_(0x010101), want);
}

TEST(PatternPrimitives, RecolourDiscAndStripes) {
  Canvas c(6, 4, 0x00);
  c.set(1, 1, 0x000005);
  c.set(2, 1, 0x030303);
  c.set(5, 3, 0x000007);  // outside the box
  recolor_nonzero(c.dc, RECT{0, 0, 4, 3}, 0x080808);
  std::map<std::pair<int, int>, uint32_t> want{{{1, 1}, 0x080808}, {{2, 1}, 0x080808}, {{5, 3}, 0x000007}};
  EXPECT_EQ(c.not_(0), want);

  // Radius 2 at (1, 1): half-widths round(sqrt(4 - k^2)) = 0, 2, 2, 2, 0 about column 3.
  Canvas d(8, 8, 0xFF);
  fill_disc_dot(d.dc, 1, 1, 2, 0x123456);
  want.clear();
  want[{3, 1}] = want[{3, 5}] = 0x563412;  // COLORREF red is the low byte
  for (int y = 2; y <= 4; ++y)
    for (int x = 1; x <= 5; ++x) want[{x, y}] = 0x563412;
  EXPECT_EQ(d.not_(0xFFFFFF), want);

  // One row of A in every three, counted by the bitmap's row number.
  Canvas e(4, 9, 0x00);
  fill_stripes(e.dc, 0, 3, 1, 7, 1, 3, RGB(255, 0, 0), RGB(0, 0, 255));
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 4; ++x) {
      uint32_t expect = (x == 3 || y < 1 || y >= 7) ? 0u : (y % 3 == 0 ? 0xFF0000u : 0x0000FFu);
      ASSERT_EQ(e.at(x, y), expect) << x << "," << y;
    }
}

TEST(PatternPrimitives, QuarterTurnClockwiseInPlace) {
  for (int n : {1, 3, 4, 7}) {
    Canvas c(n, n, 0);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) c.set(x, y, static_cast<uint32_t>(y * n + x + 1));
    rotate_quarter_turn(c.dc);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) ASSERT_EQ(c.at(x, y), static_cast<uint32_t>((n - 1 - x) * n + y + 1)) << n;
    // The old bottom-left corner is the new top-left.
    EXPECT_EQ(c.at(0, 0), static_cast<uint32_t>((n - 1) * n + 1));
  }
  Canvas odd(3, 2, 0x11);  // not square: left alone
  odd.set(0, 0, 5);
  rotate_quarter_turn(odd.dc);
  EXPECT_EQ(odd.at(0, 0), 5u);
}

class Pattern : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    hPatternSemaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    ASSERT_TRUE(init_pattern_image());
  }
  static void TearDownTestSuite() {
    free_pattern_image();
    CloseHandle(hPatternSemaphore);
    hPatternSemaphore = nullptr;
    k72::gdi::release_font_caches();
  }
  // Draws a maintenance pattern into the shared bitmap.
  void draw(int pattern, int ribbon) {
    dc_ = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(create_pattern_fonts(&flat_, &turned_));
    SelectObject(dc_, g_pattern.bitmap);
    ASSERT_TRUE(draw_maintenance_pattern(dc_, flat_, turned_, pattern, ribbon));
  }
  void TearDown() override {
    if (dc_) {
      SelectObject(dc_, GetStockObject(DEFAULT_GUI_FONT));
      DeleteDC(dc_);
      DeleteObject(flat_);
      DeleteObject(turned_);
    }
  }
  // The pixel at logical (x, y), origin at the disc centre.
  static uint32_t at(int x, int y) {
    if (x < -PATTERN_CENTRE || y < -PATTERN_CENTRE || x >= PATTERN_CENTRE || y >= PATTERN_CENTRE) return 0xFFFFFFFF;
    const BYTE* p = g_pattern.bits + (PATTERN_SIZE - 1 - (y + PATTERN_CENTRE)) * 5672 + 3 * (x + PATTERN_CENTRE);
    return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
  }
  // Starts of the runs of set pixels along a column (or row) between lo and hi.
  static std::vector<int> runs(bool column, int fixed, int lo, int hi, uint32_t value = 0) {
    std::vector<int> out;
    bool in = false;
    for (int v = lo; v <= hi; ++v) {
      uint32_t p = column ? at(fixed, v) : at(v, fixed);
      bool set = value ? p == value : p != 0;
      if (set && !in) out.push_back(v);
      in = set;
    }
    return out;
  }
  HDC dc_ = nullptr;
  HFONT flat_ = nullptr, turned_ = nullptr;
};

TEST_F(Pattern, EveryPixelIsAMaskOfInkPlanes) {
  struct Case {
    int pattern, ribbon;
    std::set<uint32_t> allowed;
  } cases[] = {
      {PATTERN_POSITIONING, RIBBON_PHOTO, {0, 0x080808}},
      {PATTERN_POSITIONING, RIBBON_COLOR_P, {0, 0x010101}},
      {PATTERN_ASPECT, RIBBON_MONO, {0, 0x080808}},
      {PATTERN_CMYK, RIBBON_COLOR, {0, 0x080808, 0x010101, 0x020202, 0x040404, 0x090909, 0x0A0A0A, 0x0C0C0C}},
      // Color(+P): the black ladders are drawn in the cyan mask.
      {PATTERN_CMYK, RIBBON_COLOR_P, {0, 0x010101, 0x020202, 0x040404, 0x030303, 0x050505}},
  };
  for (const Case& c : cases) {
    draw(c.pattern, c.ribbon);
    std::map<uint32_t, size_t> seen;
    for (int y = -PATTERN_CENTRE; y < PATTERN_CENTRE; ++y)
      for (int x = -PATTERN_CENTRE; x < PATTERN_CENTRE; ++x) ++seen[at(x, y)];
    for (auto [value, count] : seen) EXPECT_TRUE(c.allowed.count(value)) << std::hex << value << " in pattern " << c.pattern;
    EXPECT_GT(seen[c.ribbon == RIBBON_COLOR_P ? 0x010101u : 0x080808u], 10000u);
    TearDown();
    dc_ = nullptr;
  }
}

TEST_F(Pattern, PositioningVerniersMeetAtTheirAnchorsWhenTurnedHalfRound) {
  draw(PATTERN_POSITIONING, RIBBON_PHOTO);
  // Ticks are two pixels thick: a run starts one above the tick's y.
  auto centres = [](std::vector<int> starts) {
    for (int& s : starts) s += 1;
    return starts;
  };
  std::vector<int> upper_fine = centres(runs(true, -100, -900, -200));   // x -126..0
  std::vector<int> lower_fine = centres(runs(true, 50, 200, 900));       // x 16..79
  std::vector<int> upper_coarse = centres(runs(true, 60, -900, -300));   // x 0..126
  std::vector<int> lower_coarse = centres(runs(true, -50, 250, 900));    // x -79..-16
  auto expect_ticks = [](const std::vector<int>& got, int base, int pitch, int first, int last) {
    std::vector<int> want;
    for (int i = first; i <= last; ++i) want.push_back(base + pitch * i);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "pitch " << pitch;
  };
  expect_ticks(upper_fine, -630, -41, -9, 6);
  expect_ticks(lower_fine, 630, 43, -9, 6);
  expect_ticks(upper_coarse, -630, -36, -7, 5);
  expect_ticks(lower_coarse, 630, 48, -7, 5);
  // Turned 180 degrees, an upper scale lands on its lower twin: on the
  // fine scales the only tick that coincides is the anchor's (the label 0);
  // the coarse ones coincide at the anchor and every 144 pixels (4 x 36,
  // 3 x 48) from it.
  auto coincide = [](const std::vector<int>& upper, const std::vector<int>& lower) {
    std::vector<int> both;
    for (int y : upper)
      if (std::find(lower.begin(), lower.end(), -y) != lower.end()) both.push_back(-y);
    return both;
  };
  EXPECT_EQ(coincide(upper_fine, lower_fine), std::vector<int>{630});
  EXPECT_EQ(coincide(upper_coarse, lower_coarse), (std::vector<int>{774, 630, 486}));
  // The horizontal scales, read along rows.
  expect_ticks(centres(runs(false, 115, -900, -200)), -630, -43, -9, 6);   // left fine, y 0..126
  expect_ticks(centres(runs(false, -50, 200, 900)), 630, 41, -9, 6);       // right fine, y -79..-16
  // Labels stand beside the ticks: ink in the label boxes of the anchors.
  int ink = 0;
  for (int y = -650; y < -610; ++y)
    for (int x = -300; x < -230; ++x) ink += at(x, y) != 0;
  EXPECT_GT(ink, 50);  // "0" left of the upper fine scale
  // The positioning figure is mirrored about the horizontal axis (row y
  // on row -1 - y: the segments' pixels are half-open).
  for (int x = -221; x < -30; x += 7)  // clear of the horizontal scale's labels
    for (int y = 60; y < 240; ++y) ASSERT_EQ(at(x, y), at(x, -1 - y)) << x << "," << y;
}

TEST_F(Pattern, CmykLaddersCoincideOnlyAtTheirAnchors) {
  draw(PATTERN_CMYK, RIBBON_PHOTO);
  const POINT anchors[3] = {{-630, 0}, {-126, 552}, {378, 0}};
  const uint32_t combined[3] = {0x090909, 0x0A0A0A, 0x0C0C0C};
  for (int k = 0; k < 3; ++k) {
    // In the overlap of the two ladders, the rows where a coloured tick
    // lies on a black one: both rows of the anchor's tick, one row of each
    // neighbour (43 against 42 pixels apart).
    std::vector<int> rows;
    int x = anchors[k].x + 100;
    for (int y = anchors[k].y - 350; y <= anchors[k].y + 350; ++y)
      if (at(x, y) == combined[k]) rows.push_back(y - anchors[k].y);
    EXPECT_EQ(rows, (std::vector<int>{-43, -1, 0, 42})) << "anchor " << k;
    // The black ladder alone, left of the coloured one: 17 ticks 42 apart.
    std::vector<int> black = runs(true, anchors[k].x + 20, anchors[k].y - 350, anchors[k].y + 350, 0x080808);
    ASSERT_EQ(black.size(), 17u);
    for (size_t i = 1; i < black.size(); ++i) EXPECT_EQ(black[i] - black[i - 1], 42);
  }
}

TEST_F(Pattern, AspectTicksStepOneUnitAndLandOnTheLinesAQuarterTurnOn) {
  draw(PATTERN_ASPECT, RIBBON_PHOTO);
  // 21 ticks each side, 6 pixels apart, the longest at the line's end.
  std::vector<int> left = runs(false, 0, -930, -790), right = runs(false, 0, 790, 930);
  ASSERT_EQ(left.size(), 21u);
  ASSERT_EQ(right.size(), 21u);
  for (int k = 0; k <= 20; ++k) {  // x = -867 + 6n and 867 - 6n, n = -10..10, in order
    EXPECT_EQ(left[k], -927 + 6 * k - 1);
    EXPECT_EQ(right[k], 807 + 6 * k - 1);
  }
  EXPECT_NE(at(-867, 75), 0u);  // n = 0 reaches 79
  EXPECT_EQ(at(-861, 75), 0u);  // the others 39
  EXPECT_NE(at(-861, 38), 0u);
  // The aspect lines run from -867 to 867 at y = +-867.
  EXPECT_NE(at(-866, -867), 0u);
  EXPECT_NE(at(866, 867), 0u);
  // Turned a quarter, the left ticks lie across the top line: every
  // rotated tick crosses row -867, and the longest one crosses at x = 0.
  rotate_quarter_turn(dc_);
  for (int n = -10; n <= 10; ++n) EXPECT_NE(at(0, -867 + 6 * n), 0u) << n;
  EXPECT_NE(at(-75, -867), 0u);
  EXPECT_EQ(at(-75, -861), 0u);
}

TEST_F(Pattern, OutOfRangeRibbonDrawsNothing) {
  dc_ = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(create_pattern_fonts(&flat_, &turned_));
  SelectObject(dc_, g_pattern.bitmap);
  std::memset(g_pattern.bits, 0x77, 5672 * 10);
  EXPECT_FALSE(draw_maintenance_pattern(dc_, flat_, turned_, PATTERN_CMYK, RIBBON_UNKNOWN));
  EXPECT_EQ(g_pattern.bits[0], 0x77);
  EXPECT_FALSE(draw_color_chart(dc_, flat_, RIBBON_NONE, UID_GetNodeAddress(u"chart")));
  EXPECT_EQ(g_pattern.bits[0], 0x77);
}

TEST_F(Pattern, BusyFlagLetsOneDrawingAtATime) {
  ASSERT_TRUE(pattern_busy_take());
  EXPECT_FALSE(pattern_busy_take());
  // The chart takes the flag itself: a second request is dropped unseen.
  std::memset(g_pattern.bits, 0x33, 16);
  draw_color_adjust_image(RIBBON_PHOTO, UID_GetNodeAddress(u"busy"), u"no such printer");
  EXPECT_EQ(g_pattern.bits[0], 0x33);
  pattern_busy_release();
  EXPECT_TRUE(pattern_busy_take());
  pattern_busy_release();
}

}  // namespace
