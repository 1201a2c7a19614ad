// The shared pattern bitmap, its geometry and the busy flag.
#include "pattern_image.h"

#include <cstring>

PatternImage g_pattern{};

namespace {

// Pixels per metre at a resolution: dpi x 39.37007874015748, rounded.
LONG pels_per_meter(int dpi) { return static_cast<LONG>(dpi * 39.37007874015748 + 0.5); }

// Geometry in hundredths of a millimetre, origin at the disc centre, y up.
struct Mm100Point {
  LONG x, y;
};
POINT to_pixels(Mm100Point p) { return POINT{mm100_to_dots(p.x), -mm100_to_dots(p.y)}; }
RECT to_pixels(Mm100Point a, Mm100Point b) {
  POINT p = to_pixels(a), q = to_pixels(b);
  return RECT{p.x, p.y, q.x, q.y};
}

void convert_geometry(PatternGeometry* g) {
  g->square = to_pixels({-6000, 6000}, {6000, -6000});
  g->circle21 = to_pixels({-1050, 1050}, {1050, -1050});
  g->circle15 = to_pixels({-750, 750}, {750, -750});
  g->cross[0] = to_pixels({-400, 0}), g->cross[1] = to_pixels({400, 0});
  g->cross[2] = to_pixels({0, 400}), g->cross[3] = to_pixels({0, -400});
  g->figure[0] = to_pixels({-325, 1400}), g->figure[1] = to_pixels({-325, 563}), g->figure[2] = to_pixels({-1400, 563});
  g->bar[0] = to_pixels({650, 0}), g->bar[1] = to_pixels({1400, 0});
  g->figure_thickness = mm100_to_dots(200);
  g->block_left = to_pixels({-4600, 3990}, {-2000, 5700});
  g->block_right = to_pixels({2000, 5700}, {4600, 3990});
  g->text_position = to_pixels({2000, 3800}, {6000, 1300});
  g->text_cmyk = to_pixels({-3000, 5200}, {3000, 3000});
  g->text_aspect = to_pixels({-3000, 4000}, {3000, 0});
  g->aspect_top[0] = to_pixels({-5500, 5500}), g->aspect_top[1] = to_pixels({5500, 5500});
  g->aspect_bottom[0] = to_pixels({-5500, -5500}), g->aspect_bottom[1] = to_pixels({5500, -5500});
  g->aspect_tick = mm100_to_dots(1000);
  g->anchor_40 = mm100_to_dots(4000), g->anchor_14 = mm100_to_dots(1400), g->anchor_56 = mm100_to_dots(5640);
  g->tick_8 = mm100_to_dots(800), g->tick_5 = mm100_to_dots(500), g->tick_1 = mm100_to_dots(100);
  g->cmyk_anchor[0] = to_pixels({-4000, 0});
  g->cmyk_anchor[1] = to_pixels({-800, -3500});
  g->cmyk_anchor[2] = to_pixels({2400, 0});
  g->cmyk_tick = mm100_to_dots(1200);
  g->cmyk_half_range = mm100_to_dots(2300);
}

}  // namespace

LONG mm100_to_dots(LONG v) {
  // In 64 bits: 400 v overflows 32 bits for lengths beyond 53 m.
  int64_t scaled = int64_t{400} * v;
  return static_cast<LONG>(v >= 0 ? (scaled + 2539) / 2540 : (scaled - 2539) / 2540);
}

HBITMAP create_pattern_bitmap(int width, int height, int bitsPerPixel, int dpi, BITMAPINFO* info, BYTE** bits) {
  if (width <= 0 || height <= 0 || bitsPerPixel < 8 || bitsPerPixel > 32 || !info || !bits) return nullptr;
  std::memset(info, 0, sizeof *info);
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;  // bottom-up rows
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bitsPerPixel);
  h.biCompression = BI_RGB;
  h.biXPelsPerMeter = h.biYPelsPerMeter = pels_per_meter(dpi);
  DWORD stride = (static_cast<DWORD>(width) * bitsPerPixel + 31) / 32 * 4;
  h.biSizeImage = stride * static_cast<DWORD>(height);
  void* p = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &p, nullptr, 0);
  if (!bm || !p) {
    if (bm) DeleteObject(bm);
    return nullptr;
  }
  std::memset(p, 0xFF, h.biSizeImage);
  *bits = static_cast<BYTE*>(p);
  return bm;
}

int init_pattern_image() {
  std::memset(&g_pattern, 0, sizeof g_pattern);
  convert_geometry(&g_pattern.geo);
  g_pattern.bitmap = create_pattern_bitmap(PATTERN_SIZE, PATTERN_SIZE, 24, PATTERN_DPI, &g_pattern.info, &g_pattern.bits);
  if (!g_pattern.bitmap) {
    std::memset(&g_pattern, 0, sizeof g_pattern);
    return 0;
  }
  return 1;
}

void free_pattern_image() {
  if (g_pattern.bitmap) DeleteObject(g_pattern.bitmap);
  std::memset(&g_pattern, 0, sizeof g_pattern);
}

int pattern_busy_take() {
  if (!hPatternSemaphore) return 0;
  WaitForSingleObject(hPatternSemaphore, INFINITE);
  int taken = !g_pattern.busy;
  if (taken) g_pattern.busy = 1;
  ReleaseSemaphore(hPatternSemaphore, 1, nullptr);
  return taken;
}

void pattern_busy_release() {
  if (!hPatternSemaphore) return;
  WaitForSingleObject(hPatternSemaphore, INFINITE);
  g_pattern.busy = 0;
  ReleaseSemaphore(hPatternSemaphore, 1, nullptr);
}
