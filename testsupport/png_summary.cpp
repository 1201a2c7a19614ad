/*
 * Decodes a PNG to 8-bit RGB through libpng's simplified API and reduces it to size, channel means
 * and a count of distinct colours; when decoding fails the caller gets the default-built summary.
 */
#include "k72test/png_summary.h"

#include <png.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace k72test {

PngSummary read_png(const std::filesystem::path& file) {
  PngSummary out;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, file.c_str())) return out;
  img.format = PNG_FORMAT_RGB;
  std::vector<png_byte> px(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return out;
  out.width = static_cast<int>(img.width);
  out.height = static_cast<int>(img.height);
  std::set<uint32_t> seen;
  double sum[3] = {0, 0, 0};
  for (size_t i = 0; i + 2 < px.size(); i += 3) {
    // Packs a pixel into one key: red 1, green 2, blue 3 becomes 0x010203, so repeats collapse in
    // the set.
    seen.insert(uint32_t{px[i]} << 16 | px[i + 1] << 8 | px[i + 2]);
    for (int c = 0; c < 3; ++c) sum[c] += px[i + c];
  }
  const double pixels = static_cast<double>(px.size() / 3);
  if (pixels > 0)
    for (int c = 0; c < 3; ++c) out.mean[c] = sum[c] / pixels;
  out.colours = seen.size();
  out.rgb = std::move(px);
  return out;
}

}  // namespace k72test
