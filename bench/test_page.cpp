/*
 * Computes a repeatable photo-like page and can save it as a TIFF. make_bgr_page works pixel by
 * pixel in coordinates from 0 to 1: sky or hills first, then discs, bars and grain on top, each
 * layer overwriting or adjusting the last. The texture comes from hashed coordinates and not a
 * random generator, so equal sizes give equal pages. write_rgb_tiff takes that blue-first buffer
 * and reorders it for the file.
 */
#include "test_page.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>

namespace bench {
namespace {

// Smooth value noise on a lattice, for texture that is neither flat nor random.
double lattice(std::uint32_t x, std::uint32_t y) {
  // Unsigned arithmetic wraps by definition, so the hash is the same on every run. Its low 16 bits
  // are scaled to 0..1.
  std::uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Blends the four lattice corners around the point. The weight t*t*(3-2t) is flat at both ends,
// which hides the cell edges: 0.25 becomes about 0.156. Coordinates must not be negative, as they
// are cast to unsigned.
double value_noise(double x, double y) {
  const double fx = std::floor(x), fy = std::floor(y);
  const double tx = x - fx, ty = y - fy;
  const auto ix = static_cast<std::uint32_t>(fx), iy = static_cast<std::uint32_t>(fy);
  const double a = lattice(ix, iy), b = lattice(ix + 1, iy), c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// The centre is a fraction of the page's width and height, the radius a fraction of the width, and
// the colours run from 0 to 255.
struct Disc {
  double cx, cy, r, red, green, blue;
};

constexpr Disc discs[] = {
    {0.30, 0.62, 0.12, 224, 172, 140},  // skin tone
    {0.68, 0.55, 0.09, 200, 30, 40},    // saturated red
    {0.52, 0.80, 0.07, 250, 210, 40},   // yellow
    {0.80, 0.78, 0.06, 30, 120, 60},    // dark green
};

// Clamping comes before the rounding half is added, so the largest value is 255.5, which truncates
// to 255.
std::uint8_t to_byte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); }

}  // namespace

std::vector<std::uint8_t> make_bgr_page(int width, int rows) {
  std::vector<std::uint8_t> page(static_cast<std::size_t>(width) * rows * 3);
  for (int y = 0; y < rows; ++y) {
    const double v = double(y) / rows;
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width;
      double r, g, b;
      // The two waves keep this between 0.36 and 0.54, so neither division below can reach zero.
      const double horizon = 0.45 + 0.06 * std::sin(u * 9.0) + 0.03 * std::sin(u * 23.0 + 1.0);
      if (v < horizon) {  // sky: deep blue to pale near the horizon, soft clouds
        const double t = v / horizon;
        // Noise up to 0.55 leaves clear sky; 0.75 gives a cloud strength of 0.4.
        const double cloud = std::max(0.0, value_noise(u * 12, v * 6) - 0.55) * 2.0;
        r = 40 + 150 * t + 120 * cloud;
        g = 90 + 120 * t + 110 * cloud;
        b = 190 + 50 * t + 60 * cloud;
      } else {  // hills: greens and browns with texture
        const double t = (v - horizon) / (1 - horizon);
        const double tex = value_noise(u * 180, v * 180) * 0.6 + value_noise(u * 40, v * 40) * 0.4;
        r = 60 + 90 * t + 50 * tex;
        g = 110 - 30 * t + 60 * tex;
        b = 40 + 20 * t + 20 * tex;
      }
      for (const Disc& d : discs) {
        // Scaling dy by rows / width measures both directions in page widths, so the discs stay
        // round on a page that is not square.
        const double dx = u - d.cx, dy = (v - d.cy) * rows / width;
        const double dist = std::sqrt(dx * dx + dy * dy) / d.r;
        if (dist < 1.0) {
          const double shade = 1.0 - 0.45 * dist * dist;  // lit from the front
          r = d.red * shade;
          g = d.green * shade;
          b = d.blue * shade;
        }
      }
      // A strip of hard black and white bars, like text on a label.
      if (v > 0.08 && v < 0.12 && u > 0.2 && u < 0.8 && (static_cast<int>(u * 200) % 3 == 0)) r = g = b = 10;
      // One value within 3 levels either way goes to all three channels, so it changes brightness
      // and not hue, and the black bars get it too.
      const double grain = (lattice(x, y) - 0.5) * 6.0;  // sensor grain
      std::uint8_t* px = &page[(static_cast<std::size_t>(y) * width + x) * 3];
      px[0] = to_byte(b + grain);
      px[1] = to_byte(g + grain);
      px[2] = to_byte(r + grain);
    }
  }
  return page;
}

bool write_rgb_tiff(const std::filesystem::path& path, const std::vector<std::uint8_t>& bgr, int width, int rows,
                    std::string& error) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) {
    error = "cannot create " + path.string();
    return false;
  }
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  bool ok = true;
  // Stops at the first row that fails, but the file is still closed below.
  for (int y = 0; y < rows && ok; ++y) {
    const std::uint8_t* src = &bgr[static_cast<std::size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x) {
      // Swaps blue and red, since the TIFF is declared as RGB.
      row[3 * x] = src[3 * x + 2];
      row[3 * x + 1] = src[3 * x + 1];
      row[3 * x + 2] = src[3 * x];
    }
    ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
  }
  TIFFClose(tif);
  if (!ok) error = "cannot write " + path.string();
  return ok;
}

}  // namespace bench
