// What a test checks of a saved picture: its size, how many colours it
// has, its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace k72test {

struct PngSummary {
  int width = 0, height = 0;  // 0 x 0 when the file does not decode
  std::size_t colours = 0;
  double mean[3] = {0, 0, 0};  // average red, green and blue, 0..255
  std::vector<std::uint8_t> rgb;  // the pixels, red, green, blue, row after row from the top
};

PngSummary read_png(const std::filesystem::path& file);

}  // namespace k72test
