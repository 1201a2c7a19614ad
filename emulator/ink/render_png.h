// Pictures of what the printer put on a disc.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "events.h"

namespace k72emu {

inline constexpr int kRasterWidth = 2040;
inline constexpr int kRasterHeight = 2048;

// The planes composited as ink on a white disc (outline and centre hole
// drawn, the area off the disc grey), or on an 84 x 59 mm card centred on
// the raster (outline drawn, off the card grey), 8-bit RGB, row after row.
std::vector<uint8_t> composite_print(const PrintedImage& image);
// Encodes the picture into f (left open).
bool encode_print_png(std::FILE* f, const PrintedImage& image, std::string* error);

}  // namespace k72emu
