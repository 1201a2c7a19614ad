// Memory device contexts: DIB sections, objects, shapes, text, the drawing
// origin, checked pixel by pixel on small bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "k72/gdi_fonts.h"
#include "k72/gdi_text.h"
#include "win/windows.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// The font libraries' caches go at the end of each test, so that the leak
// checker sees only real leaks.
class MemoryDC : public ::testing::Test {
  void TearDown() override { k72::gdi::release_font_caches(); }
};

// A memory context with a 24-bit DIB section of w x h selected, filled white.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  uint8_t* bits = nullptr;
  int w, h;
  size_t stride;
  bool bottom_up;
  Canvas(int width, int height, bool bottom_up_rows = true) : w(width), h(height), bottom_up(bottom_up_rows) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, bottom_up ? h : -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint8_t*>(p);
    stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bm);
    std::memset(bits, 0xFF, stride * static_cast<size_t>(h));
  }
  ~Canvas() {
    DeleteDC(dc);
    DeleteObject(bm);
  }
  // Device pixel (x, y), y from the top, as 0xRRGGBB.
  uint32_t at(int x, int y) const {
    const uint8_t* p = bits + (bottom_up ? h - 1 - y : y) * stride + 3 * static_cast<size_t>(x);
    return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
  }
  std::set<std::pair<int, int>> pixels_not(uint32_t rgb) const {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (at(x, y) != rgb) out.insert({x, y});
    return out;
  }
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(bits, bits + stride * static_cast<size_t>(h)); }
};

LOGFONTW font(const char16_t* face, LONG height, LONG width = 0, LONG escapement = 0,
              BYTE quality = NONANTIALIASED_QUALITY) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfWeight = FW_NORMAL;
  lf.lfQuality = quality;
  std::u16string name = face;
  std::copy(name.begin(), name.end(), lf.lfFaceName);
  return lf;
}

TEST_F(MemoryDC, DibSectionRowsAndObjectDescription) {
  Canvas c(5, 3);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectW(c.bm, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidth, 5);
  EXPECT_EQ(ds.dsBm.bmHeight, 3);
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);  // 15 bytes padded to 4
  EXPECT_EQ(ds.dsBm.bmBits, c.bits);
  EXPECT_EQ(ds.dsBmih.biHeight, 3);
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BITMAP), c.bm);
  // Bottom-up: the top row is the last in memory; blue comes first.
  EXPECT_EQ(SetPixel(c.dc, 1, 0, RGB(0x11, 0x22, 0x33)), RGB(0x11, 0x22, 0x33));
  const uint8_t* top = c.bits + 2 * 16 + 3;
  EXPECT_EQ(top[0], 0x33);
  EXPECT_EQ(top[1], 0x22);
  EXPECT_EQ(top[2], 0x11);
  EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(GetPixel(c.dc, 5, 0), CLR_INVALID);
  // A new section starts zeroed.
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP fresh = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(fresh, nullptr);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(static_cast<uint8_t*>(bits)[i], 0);
  DeleteObject(fresh);
  bi.bmiHeader.biBitCount = 16;
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(MemoryDC, BitmapStaysWhileSelectedAndPrinterOnlyCallsAreRefused) {
  Canvas c(4, 4);
  DeleteObject(c.bm);  // still selected: drawing keeps working
  RECT r{0, 0, 2, 2};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  EXPECT_EQ(FillRect(c.dc, &r, red), 1);
  EXPECT_EQ(c.at(1, 1), 0xFF0000u);
  DeleteObject(red);
  DOCINFOW di{sizeof di, u"x", nullptr, nullptr, 0};
  EXPECT_EQ(StartDocW(c.dc, &di), SP_ERROR);
  c.bm = nullptr;
}

TEST_F(MemoryDC, OriginMovesEveryCall) {
  Canvas c(8, 8);
  POINT old{};
  ASSERT_TRUE(SetViewportOrgEx(c.dc, 4, 3, &old));
  EXPECT_EQ(old.x, 0);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT r{-1, -2, 1, 0};
  FillRect(c.dc, &r, black);
  std::set<std::pair<int, int>> want{{3, 1}, {4, 1}, {3, 2}, {4, 2}};
  EXPECT_EQ(c.pixels_not(0xFFFFFF), want);
  EXPECT_EQ(GetPixel(c.dc, -4, -3), kWhite);
  SetPixel(c.dc, -4, -3, 0);
  EXPECT_EQ(c.at(0, 0), 0u);
}

TEST_F(MemoryDC, RectangleFrameAndInside) {
  struct Case {
    int pen_width;
    bool fill;
  } cases[] = {{1, false}, {3, false}, {3, true}, {2, false}};
  for (const Case& k : cases) {
    Canvas c(14, 14);
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 255), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, k.pen_width, &lb, 0, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    SelectObject(c.dc, pen);
    SelectObject(c.dc, k.fill ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(Rectangle(c.dc, 3, 4, 10, 11));
    // Edges on columns 3 and 9, rows 4 and 10; the pen covers w pixels
    // across each, w/2 of them outside.
    int out = k.pen_width / 2, in = k.pen_width - out;
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 14; ++x) {
        bool outer = x >= 3 - out && x <= 9 + out && y >= 4 - out && y <= 10 + out;
        bool inner = x >= 3 + in && x <= 9 - in && y >= 4 + in && y <= 10 - in;
        uint32_t want = inner ? (k.fill ? 0x00FF00u : 0xFFFFFFu) : outer ? 0x0000FFu : 0xFFFFFFu;
        ASSERT_EQ(c.at(x, y), want) << "pen " << k.pen_width << " at " << x << "," << y;
      }
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    DeleteObject(brush);
  }
}

TEST_F(MemoryDC, EllipseRingIsSymmetricAndAsWideAsThePen) {
  // A circle inscribed in 0..20: centre (10, 10), radius 10.
  for (int width : {1, 3}) {
    Canvas c(21, 21);
    HPEN pen = CreatePen(PS_SOLID, width, RGB(0, 0, 0));
    SelectObject(c.dc, pen);
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(Ellipse(c.dc, 0, 0, 21, 21));
    auto ring = c.pixels_not(0xFFFFFF);
    for (auto [x, y] : ring) {
      // Every pixel of the ring lies within half the pen of the circle.
      double d = std::hypot(x - 10.0, y - 10.0);
      EXPECT_LE(std::abs(d - 10.0), width / 2.0 + 1e-9) << x << "," << y;
      // The eight symmetries of a circle.
      for (auto [sx, sy] : {std::pair{20 - x, y}, {x, 20 - y}, {y, x}}) EXPECT_TRUE(ring.count({sx, sy}));
    }
    // Along the axes the ring is exactly `width` pixels deep (within the
    // bitmap) and the centre stays.
    int deep = 0;
    for (int x = 0; x <= 10; ++x) deep += c.at(x, 10) == 0;
    EXPECT_EQ(deep, width == 1 ? 1 : 2);  // the outer pixel of the 3-pixel pen falls off the bitmap
    EXPECT_EQ(c.at(10, 10), 0xFFFFFFu);
    EXPECT_EQ(c.at(10, 0), 0u);
    EXPECT_EQ(c.at(5, 5), 0xFFFFFFu);  // 7.1 from the centre: inside the ring
    EXPECT_EQ(c.at(3, 3), 0u);         // 9.9 from the centre: on it
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
  // A filled ellipse: the brush inside, the pen around it.
  Canvas c(21, 11);
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(c.dc, brush);
  Ellipse(c.dc, 0, 0, 21, 11);  // semi-axes 10 and 5
  EXPECT_EQ(c.at(10, 5), 0xFF0000u);
  EXPECT_EQ(c.at(0, 5), 0u);
  EXPECT_EQ(c.at(10, 0), 0u);
  EXPECT_EQ(c.at(0, 0), 0xFFFFFFu);
  DeleteObject(brush);
}

TEST_F(MemoryDC, TahomaIsWinesTahoma) {
  EXPECT_EQ(k72::gdi::installed_family(u"TAHOMA"), "Tahoma");
  EXPECT_EQ(k72::gdi::installed_family(u"MS Shell Dlg"), "DejaVu Sans");
  EXPECT_EQ(k72::gdi::installed_family(u""), "sans-serif");
  EXPECT_EQ(k72::gdi::installed_family(u"Unknown Face"), "Unknown Face");
  // The average width asked for is the one the text gets.
  Canvas c(4, 4);
  LOGFONTW narrow = font(u"Tahoma", 42, 14), wide = font(u"Tahoma", 42, 28);
  HFONT f1 = CreateFontIndirectW(&narrow), f2 = CreateFontIndirectW(&wide);
  SelectObject(c.dc, f1);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
  EXPECT_EQ(tm.tmHeight, 42);
  EXPECT_EQ(tm.tmAveCharWidth, 14);
  SIZE s1{}, s2{};
  GetTextExtentPoint32W(c.dc, u"0123456789", 10, &s1);
  SelectObject(c.dc, f2);
  GetTextExtentPoint32W(c.dc, u"0123456789", 10, &s2);
  EXPECT_NEAR(2.0 * s1.cx, s2.cx, 2);
  EXPECT_EQ(s1.cy, 42);
  SelectObject(c.dc, GetStockObject(DEFAULT_GUI_FONT));
  DeleteObject(f1);
  DeleteObject(f2);
}

// Text drawn into a fresh canvas with the given alignment.
std::vector<uint8_t> text_pixels(const LOGFONTW& lf, UINT align, int x, int y, const char16_t* text,
                                 COLORREF color = RGB(0, 0, 0), std::set<std::pair<int, int>>* changed = nullptr,
                                 std::set<uint32_t>* values = nullptr) {
  Canvas c(120, 120);
  HFONT f = CreateFontIndirectW(&lf);
  SelectObject(c.dc, f);
  SetBkMode(c.dc, TRANSPARENT);
  SetTextColor(c.dc, color);
  SetTextAlign(c.dc, align);
  EXPECT_TRUE(TextOutW(c.dc, x, y, text, static_cast<int>(std::u16string(text).size())));
  if (changed) *changed = c.pixels_not(0xFFFFFF);
  if (values)
    for (auto [px, py] : c.pixels_not(0xFFFFFF)) values->insert(c.at(px, py));
  SelectObject(c.dc, GetStockObject(DEFAULT_GUI_FONT));
  DeleteObject(f);
  return c.bytes();
}

TEST_F(MemoryDC, TransparentTextAlignmentAndDeterminism) {
  LOGFONTW lf = font(u"Tahoma", 20);
  std::set<std::pair<int, int>> ink;
  std::set<uint32_t> values;
  auto left = text_pixels(lf, TA_LEFT | TA_TOP, 10, 30, u"-24", RGB(0, 0, 8), &ink, &values);
  ASSERT_FALSE(ink.empty());
  EXPECT_EQ(values, std::set<uint32_t>{0x000008u});  // one-bit glyphs: text colour or untouched
  for (auto [x, y] : ink) {
    EXPECT_GE(y, 30);
    EXPECT_LT(y, 50);
    EXPECT_GE(x, 9);
  }
  EXPECT_EQ(text_pixels(lf, TA_LEFT | TA_TOP, 10, 30, u"-24", RGB(0, 0, 8)), left);  // the same every time
  // Centred, right-aligned and on the baseline: the same pixels moved by
  // the text's extent and ascent.
  Canvas probe(4, 4);
  HFONT f = CreateFontIndirectW(&lf);
  SelectObject(probe.dc, f);
  SIZE ext{};
  GetTextExtentPoint32W(probe.dc, u"-24", 3, &ext);
  TEXTMETRICW tm{};
  GetTextMetricsW(probe.dc, &tm);
  SelectObject(probe.dc, GetStockObject(DEFAULT_GUI_FONT));
  DeleteObject(f);
  ASSERT_EQ(ext.cx % 2, 0) << "pick a text of even width";
  EXPECT_EQ(text_pixels(lf, TA_CENTER | TA_TOP, 10 + ext.cx / 2, 30, u"-24", RGB(0, 0, 8)), left);
  EXPECT_EQ(text_pixels(lf, TA_RIGHT | TA_TOP, 10 + ext.cx, 30, u"-24", RGB(0, 0, 8)), left);
  EXPECT_EQ(text_pixels(lf, TA_LEFT | TA_BASELINE, 10, 30 + tm.tmAscent, u"-24", RGB(0, 0, 8)), left);
  EXPECT_EQ(text_pixels(lf, TA_LEFT | TA_BOTTOM, 10, 30 + tm.tmHeight, u"-24", RGB(0, 0, 8)), left);
}

TEST_F(MemoryDC, CharactersTheFaceLacksComeFromAFaceThatHasThem) {
  // Tahoma has no kana: the text still gets its glyphs, each distinct.
  LOGFONTW lf = font(u"Tahoma", 20);
  std::set<std::pair<int, int>> a, b;
  text_pixels(lf, TA_LEFT | TA_TOP, 5, 5, u"\u30C6\u30B9\u30C8", 0, &a);
  text_pixels(lf, TA_LEFT | TA_TOP, 5, 5, u"\u30C8\u30B9\u30C6", 0, &b);
  EXPECT_GT(a.size(), 30u);
  EXPECT_NE(a, b);
}

TEST_F(MemoryDC, QuarterTurnedTextRunsUpwardsRightOfItsPoint) {
  LOGFONTW flat = font(u"Tahoma", 20), turned = font(u"Tahoma", 20, 0, 900);
  std::set<std::pair<int, int>> a, b;
  text_pixels(flat, TA_LEFT | TA_TOP, 20, 20, u"168", 0, &a);
  text_pixels(turned, TA_LEFT | TA_TOP, 20, 100, u"168", 0, &b);
  auto box = [](const std::set<std::pair<int, int>>& s) {
    int x0 = 1000, y0 = 1000, x1 = -1, y1 = -1;
    for (auto [x, y] : s) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    return std::array<int, 4>{x0, y0, x1, y1};
  };
  auto fa = box(a), fb = box(b);
  // The turned ink lies right of x = 20 and above y = 100, its extent the
  // flat one's with width and height swapped (within a pixel of rounding).
  EXPECT_GE(fb[0], 20);
  EXPECT_LE(fb[3], 100);
  EXPECT_NEAR(fb[2] - fb[0], fa[3] - fa[1], 1);
  EXPECT_NEAR(fb[3] - fb[1], fa[2] - fa[0], 1);
  // The flat text's top gap (ascent above the ink) is the turned text's
  // gap from x = 20.
  EXPECT_NEAR(fb[0] - 20, fa[1] - 20, 1);
}

TEST_F(MemoryDC, DrawTextCentresEachLineAndClips) {
  LOGFONTW lf = font(u"Tahoma", 16);
  Canvas c(120, 60), ref(120, 60);
  HFONT f = CreateFontIndirectW(&lf);
  for (Canvas* k : {&c, &ref}) {
    SelectObject(k->dc, f);
    SetBkMode(k->dc, TRANSPARENT);
  }
  RECT r{10, 5, 110, 45};
  EXPECT_EQ(DrawTextW(c.dc, u"ab\r\nwider line", -1, &r, DT_CENTER), 32);
  SIZE e1{}, e2{};
  GetTextExtentPoint32W(ref.dc, u"ab", 2, &e1);
  GetTextExtentPoint32W(ref.dc, u"wider line", 10, &e2);
  TextOutW(ref.dc, 10 + (100 - e1.cx) / 2, 5, u"ab", 2);
  TextOutW(ref.dc, 10 + (100 - e2.cx) / 2, 21, u"wider line", 10);
  EXPECT_EQ(c.bytes(), ref.bytes());
  RECT calc{0, 0, 10, 0};
  EXPECT_EQ(DrawTextW(c.dc, u"ab\nwider line", -1, &calc, DT_CALCRECT), 32);
  EXPECT_EQ(calc.right, e2.cx);
  EXPECT_EQ(calc.bottom, 32);
  // Clipped to the rectangle unless DT_NOCLIP.
  Canvas clipped(120, 60), free(120, 60);
  for (Canvas* k : {&clipped, &free}) {
    SelectObject(k->dc, f);
    SetBkMode(k->dc, TRANSPARENT);
  }
  RECT small{10, 5, 30, 14};
  DrawTextW(clipped.dc, u"clipped text", -1, &small, DT_LEFT);
  DrawTextW(free.dc, u"clipped text", -1, &small, DT_LEFT | DT_NOCLIP);
  for (auto [x, y] : clipped.pixels_not(0xFFFFFF)) {
    EXPECT_TRUE(x >= 10 && x < 30 && y >= 5 && y < 14) << x << "," << y;
  }
  EXPECT_GT(free.pixels_not(0xFFFFFF).size(), clipped.pixels_not(0xFFFFFF).size());
  // Word breaks keep every line within the width where words allow.
  Canvas wrapped(120, 80);
  SelectObject(wrapped.dc, f);
  RECT narrow{0, 0, 60, 80};
  EXPECT_EQ(DrawTextW(wrapped.dc, u"one two three four", -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 48);
  for (Canvas* k : {&c, &ref, &clipped, &free, &wrapped}) SelectObject(k->dc, GetStockObject(DEFAULT_GUI_FONT));
  DeleteObject(f);
}

}  // namespace
