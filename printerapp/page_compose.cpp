/*
 * Builds white pages, scales a picture onto them and greys them in place. fit_onto_page() starts
 * from blank_page(), so what the picture leaves uncovered stays white. Pixels are three bytes
 * wide, and rows are reached through each image's own stride.
 */
#include "page_compose.h"

#include <algorithm>
#include <cstring>

#include "placement.h"

namespace k72app {

using k72print::Image;

Image blank_page(int width, int height) {
  Image page;
  page.width = width;
  page.height = height;
  page.stride = k72print::dib_row_bytes(width);
  page.bits.assign(page.stride * static_cast<size_t>(height), 0xFF);
  return page;
}

Image fit_onto_page(const Image& picture, int width, int height, int area_width, int area_height) {
  Image page = blank_page(width, height);
  // The inner max keeps the upper bound at 1 or more, as std::clamp needs, even for a page of no
  // width.
  area_width = std::clamp(area_width, 1, std::max(width, 1));
  area_height = std::clamp(area_height, 1, std::max(height, 1));
  if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) return page;
  k72print::Rect r = k72print::place_image(picture.width, picture.height, area_width, area_height, true);
  r.x += (width - area_width) / 2;
  r.y += (height - area_height) / 2;
  // Source position of each target pixel centre, in 1/256 pixels.
  const int64_t sx = (int64_t{picture.width} << 8) / r.width;
  const int64_t sy = (int64_t{picture.height} << 8) / r.height;
  for (int y = 0; y < r.height; ++y) {
    // Pixel centres are matched, hence the half-pixel shift of 128. Halving a 200-pixel side gives
    // a step of 512, so target 0 lands at 128, midway between source pixels 0 and 1. Enlarging
    // makes the first value negative, which max() lifts to 0.
    int64_t fy = std::max<int64_t>(0, (2 * y + 1) * sy / 2 - 128);
    int y0 = static_cast<int>(fy >> 8), wy = static_cast<int>(fy & 255);
    // The last row has no neighbour below to blend with.
    if (y0 >= picture.height - 1) y0 = picture.height - 1, wy = 0;
    const int y1 = std::min(y0 + 1, picture.height - 1);
    const uint8_t* row0 = picture.bits.data() + picture.stride * y0;
    const uint8_t* row1 = picture.bits.data() + picture.stride * y1;
    uint8_t* out = page.bits.data() + page.stride * (r.y + y) + 3 * r.x;
    for (int x = 0; x < r.width; ++x) {
      int64_t fx = std::max<int64_t>(0, (2 * x + 1) * sx / 2 - 128);
      int x0 = static_cast<int>(fx >> 8), wx = static_cast<int>(fx & 255);
      if (x0 >= picture.width - 1) x0 = picture.width - 1, wx = 0;
      const int x1 = std::min(x0 + 1, picture.width - 1);
      for (int c = 0; c < 3; ++c) {
        const int top = row0[3 * x0 + c] * (256 - wx) + row0[3 * x1 + c] * wx;
        const int bottom = row1[3 * x0 + c] * (256 - wx) + row1[3 * x1 + c] * wx;
        // Both weight pairs sum to 256, so the total is scaled by 65536; 32768 rounds it.
        out[3 * x + c] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
      }
    }
  }
  return page;
}

// The weights sum to 256, so white stays 255.
void make_grey(Image& page) {
  for (int y = 0; y < page.height; ++y) {
    uint8_t* p = page.bits.data() + page.stride * y;
    for (int x = 0; x < page.width; ++x, p += 3) {
      // BGR order.
      const uint8_t g = static_cast<uint8_t>((p[0] * 29 + p[1] * 150 + p[2] * 77 + 128) >> 8);
      p[0] = p[1] = p[2] = g;
    }
  }
}

}  // namespace k72app
