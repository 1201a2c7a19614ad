// Writes small PNG and JPEG fixtures for the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace k72print_test {

// Pixels top-down, tightly packed: 3 bytes (B, G, R) or with alpha 4 (B, G, R, A).
bool write_png(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& pixels,
               bool alpha = false);
bool write_jpeg(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& bgr,
                int quality = 95);
// A pattern where every pixel differs from its neighbours.
std::vector<uint8_t> pattern_bgr(int width, int height, uint32_t seed = 1);

}  // namespace k72print_test
