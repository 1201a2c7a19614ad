/*
 * Fits an image into a page with integer arithmetic only, comparing the two scales by
 * cross-multiplication.
 */
#include "placement.h"

#include <algorithm>

namespace k72print {

Rect place_image(int32_t image_width, int32_t image_height, int32_t page_width, int32_t page_height,
                 bool keep_aspect) {
  if (!keep_aspect || image_width <= 0 || image_height <= 0) return Rect{0, 0, page_width, page_height};
  // Compare page_width / image_width with page_height / image_height exactly.
  const int64_t wide = int64_t{page_width} * image_height;
  const int64_t tall = int64_t{page_height} * image_width;
  Rect r;
  if (wide <= tall) {  // the width is the limit
    r.width = page_width;
    r.height = static_cast<int32_t>((int64_t{page_width} * image_height + image_width / 2) / image_width);
  } else {
    r.height = page_height;
    r.width = static_cast<int32_t>((int64_t{page_height} * image_width + image_height / 2) / image_height);
  }
  // A 10000 x 1 image would round to height 0.
  r.width = std::clamp(r.width, 1, std::max(page_width, 1));
  r.height = std::clamp(r.height, 1, std::max(page_height, 1));
  r.x = (page_width - r.width) / 2;
  r.y = (page_height - r.height) / 2;
  return r;
}

}  // namespace k72print
