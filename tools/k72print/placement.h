// Where an image goes on the square page.
#pragma once

#include <cstdint>

namespace k72print {

struct Rect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// The whole page, or with keep_aspect the largest rectangle of the image's
// proportions, centred (at least one pixel each way).
Rect place_image(int32_t image_width, int32_t image_height, int32_t page_width, int32_t page_height,
                 bool keep_aspect);

}  // namespace k72print
