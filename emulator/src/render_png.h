// Pictures of what the printer put on a disc.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "events.h"

namespace k72emu {

inline constexpr int kRasterWidth = 2040;
inline constexpr int kRasterHeight = 2048;

// The planes composited as ink on a white disc (outline and centre hole
// drawn, the area off the disc grey), 8-bit RGB, row after row.
std::vector<uint8_t> composite_print(const PrintedImage& image);
bool write_print_png(const std::filesystem::path& file, const PrintedImage& image, std::string* error);

}  // namespace k72emu
