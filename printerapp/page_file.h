// The file of finished pages the document renderer (k72-render) hands to
// the printer application: each page "K72P", width and height (u32
// little-endian), then its 24-bit rows as StretchDIBits takes them.
#pragma once

#include <cstdio>
#include <string>

#include "image_file.h"

namespace k72app {

bool write_page(std::FILE* file, const k72print::Image& page);

// The next page, which must be width x height. False at the end of the
// file (error empty) or for a damaged file (error says why).
bool read_page(std::FILE* file, int width, int height, k72print::Image* page, std::string* error);

}  // namespace k72app
