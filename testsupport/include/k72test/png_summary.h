// What a test checks of a saved picture: its size and how many colours it
// has.
#pragma once

#include <cstddef>
#include <filesystem>

namespace k72test {

struct PngSummary {
  int width = 0, height = 0;  // 0 x 0 when the file does not decode
  std::size_t colours = 0;
  double mean[3] = {0, 0, 0};  // average red, green and blue, 0..255
};

PngSummary read_png(const std::filesystem::path& file);

}  // namespace k72test
