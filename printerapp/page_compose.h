// Pages of the driver's size made from pictures of any size: the picture
// fitted into the square page (or an area of it) and centred on white (its proportions
// kept), optionally turned into grey.
#pragma once

#include "image_file.h"

namespace k72app {

// A white 24-bit page.
k72print::Image blank_page(int width, int height);

// The picture scaled (bilinear) into the largest rectangle of its
// proportions that the area holds (area_width x area_height, at most the
// page, centred on it; a card on the disc page), centred; white around it.
k72print::Image fit_onto_page(const k72print::Image& picture, int width, int height, int area_width,
                              int area_height);
// The same with the whole page as the area.
inline k72print::Image fit_onto_page(const k72print::Image& picture, int width, int height) {
  return fit_onto_page(picture, width, height, width, height);
}

// Every pixel turned into its grey (ITU-R BT.601 weights).
void make_grey(k72print::Image& page);

}  // namespace k72app
