/*
 * Turns the ink planes of one print into an RGB picture and writes it as a PNG. composite_print
 * first sorts each dot by its position (off the medium, outline, printable area) and mixes inks
 * only for the last kind. encode_print_png calls it and hands the rows to libpng from top to
 * bottom. The functions share no state; the caller keeps ownership of the stream and must pass a
 * valid error string, which is written only on failure.
 */
#include "render_png.h"

#include <png.h>

#include <cstdio>

namespace k72emu {

namespace {

// The middle of the 2040 x 2048 raster. The sizes below are halves in dots: 120 / 25.4 x 400 / 2
// gives 945.
constexpr int kCentreX = 1020;
constexpr int kCentreY = 1024;
constexpr int kRadius12 = 945;  // 120 mm at 400 dpi
constexpr int kRadius8 = 630;   // 80 mm
constexpr int kHoleRadius = 118;  // 15 mm hole
constexpr int kCardHalfWidth = 661;   // 84 mm card, centred
constexpr int kCardHalfHeight = 465;  // 59 mm
constexpr int kLine = 3;
constexpr uint8_t kOffDisc = 150;
constexpr uint8_t kOutline = 40;

}  // namespace

std::vector<uint8_t> composite_print(const PrintedImage& img) {
  std::vector<uint8_t> rgb(static_cast<std::size_t>(kRasterWidth) * kRasterHeight * 3);
  const int outer = img.small_disc ? kRadius8 : kRadius12;
  // Squared radii spare a square root for each dot. On a 12 cm disc a dot 943 from the centre has
  // 889249, between 942 squared (887364) and 945 squared (893025), and so falls on the outline.
  const int64_t o2 = int64_t{outer} * outer, oi2 = int64_t{outer - kLine} * (outer - kLine);
  const int64_t h2 = int64_t{kHoleRadius} * kHoleRadius,
                ho2 = int64_t{kHoleRadius + kLine} * (kHoleRadius + kLine);
  // A plane that is null counts as no ink, so a print without that panel needs no special case.
  auto ink = [&](int plane, std::size_t i) -> int {
    return img.planes[plane] ? img.planes[plane][i] : 0;
  };
  for (int y = 0; y < kRasterHeight; ++y) {
    for (int x = 0; x < kRasterWidth; ++x) {
      std::size_t i = static_cast<std::size_t>(y) * kRasterWidth + x;
      uint8_t* px = &rgb[i * 3];
      int64_t dx = x - kCentreX, dy = y - kCentreY, d2 = dx * dx + dy * dy;
      if (img.card) {
        const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
        // This test must come before the outline test, whose condition also holds for every dot
        // beyond the card's edge.
        if (ax >= kCardHalfWidth || ay >= kCardHalfHeight) {
          px[0] = px[1] = px[2] = kOffDisc;
          continue;
        }
        if (ax >= kCardHalfWidth - kLine || ay >= kCardHalfHeight - kLine) {
          px[0] = px[1] = px[2] = kOutline;
          continue;
        }
      } else if (d2 >= o2 || d2 < h2) {
        px[0] = px[1] = px[2] = kOffDisc;
        continue;
      }
      if (!img.card && (d2 >= oi2 || d2 < ho2)) {
        px[0] = px[1] = px[2] = kOutline;
        continue;
      }
      // Subtractive inks on white; black darkens all three; the primer
      // panel shows as a faint warm tint.
      int k = 255 - ink(3, i);
      // Full primer takes off 255 / 8 = 31 here but 255 / 6 = 42 in the blue channel, so a bare
      // dot becomes 224, 224, 213.
      int p = 255 - ink(4, i) / 8;
      // Each product is divided by 255 at once, which keeps it in range and rounds down: ink 100
      // under black 51 gives 155 x 204 / 255 = 124.
      int c = (255 - ink(2, i)) * k / 255 * p / 255;
      int m = (255 - ink(1, i)) * k / 255 * p / 255;
      int ye = (255 - ink(0, i)) * k / 255 * (255 - ink(4, i) / 6) / 255;
      px[0] = static_cast<uint8_t>(c);
      px[1] = static_cast<uint8_t>(m);
      px[2] = static_cast<uint8_t>(ye);
    }
  }
  return rgb;
}

bool encode_print_png(std::FILE* f, const PrintedImage& image, std::string* error) {
  std::vector<uint8_t> rgb = composite_print(image);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    *error = "libpng could not start";
    return false;
  }
  // With no error handler given, libpng jumps back here on failure. The picture and both pointers
  // are set before this point and not changed later, so they are still valid; an object with a
  // destructor created after it would be skipped by the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = "libpng failed while writing";
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, kRasterWidth, kRasterHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kRasterHeight; ++y)
    png_write_row(png, &rgb[static_cast<std::size_t>(y) * kRasterWidth * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may meet a full disk only now, so success is not reported before the flush.
  if (std::fflush(f) != 0) {
    *error = "cannot write the file";
    return false;
  }
  return true;
}

}  // namespace k72emu
