/*
 * Encodes raw 8-bit blue-green-red pixels, with optional alpha for PNG, into image files, and
 * makes repeatable pseudo-random pixels to fill them. The buffer pattern_bgr returns has the
 * layout that write_jpeg, and write_png without alpha, take: width * height * 3 bytes with no
 * padding between rows. The writers keep no state between calls and report success as a bool.
 */
#include "test_images.h"

#include <png.h>
#include <cstdio>
#include <jpeglib.h>

#include <cstring>

namespace k72print_test {

bool write_png(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& pixels,
               bool alpha) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  // The stride 0 tells libpng that the rows are tightly packed and top-down.
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

bool write_jpeg(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& bgr,
                int quality) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // The row start is computed in size_t, not int: row 2 of a 5 pixel wide image begins at byte 2
    // * 5 * 3 = 30.
    JSAMPROW row = const_cast<uint8_t*>(bgr.data()) + static_cast<size_t>(cinfo.next_scanline) * width * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(f) == 0;
}

std::vector<uint8_t> pattern_bgr(int width, int height, uint32_t seed) {
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 3);
  uint32_t s = seed * 2654435761u + 1;
  for (auto& b : px) {
    s = s * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short cycles, so bits 16 to 23 are taken.
    b = static_cast<uint8_t>(s >> 16);
  }
  return px;
}

}  // namespace k72print_test
